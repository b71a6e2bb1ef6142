/*
 * Puts the gradient timetable into Python as plain row values and as views that share a
 * MethodState with the method they belong to. An operation on a view takes Access on that state,
 * then asks for Table(false) to read or Table(true) to change the rows. Keys, counts and new rows
 * are turned into C++ values before the lock is taken, since converting them can run Python code
 * that comes back here. Rows leave as copies, so changing one leaves the method alone until it
 * goes back through add() or an assignment.
 */
#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/persistence/stored_values.h"
#include "python/components.h"
#include "python/member_binder.h"

namespace py = pybind11;

namespace velmaris_python {

// A row stands alone and belongs to no method, so fn gets the entry itself, with no state to lock.
template <>
struct HolderTraits<CVelMarisGradientEntry> {
  using Record = CVelMarisGradientEntry;
  template <typename Fn>
  static auto With(CVelMarisGradientEntry& entry, Fn fn) {
    return fn(entry);
  }
};

// Call with the table's state locked. It reports the first and last row by index, not the smallest
// and largest time: rows stored at 5 and 0 give "5.0 to 0.0 min". FloatObject keeps the text
// short, 0.1 instead of 0.10000000149011612.
std::string TimeSpan(CVelMarisGradientTable& table) {
  const int size = table.GetSize();
  if (size == 0) return std::string();
  CVelMarisGradientEntry first;
  CVelMarisGradientEntry last;
  table.GetTableEntry(0, first);
  table.GetTableEntry(size - 1, last);
  return std::string(py::repr(FloatObject(first.Time()))) + " to " +
         std::string(py::repr(FloatObject(last.Time()))) + " min";
}

namespace {

// A row's Python names: its stored names without the "Gradient" in front
// of each ("Gradient\tEventA" is event_a).
const NameRules& EntryNames() {
  // Built on the first call. BindStoredFields and Columns() both use it, so a row's attributes and
  // its numpy columns carry the same names.
  static const NameRules rules = {
      "Gradient",
      {},
      {{"time",
        "Time of the step from the start of the run; the table's "
        "sort and search key"},
       {"a",
        "Share of channel A. The printout shows the remainder to 100 "
        "instead"},
       {"b", "Share of channel B"},
       {"c", "Share of channel C"},
       {"d", "Share of channel D"},
       {"flow", "Flow rate at this step"},
       {"loading_flow", "Loading flow"},
       {"event_a", "State of event output A"},
       {"event_b", "State of event output B"},
       {"event_3", "State of event output 3"},
       {"event_6", "State of event output 6"},
       {"event_7", "State of event output 7"},
       {"event_8", "State of event output 8"}}};
  return rules;
}

// The columns of to_numpy(): a row's stored values in stored order.
const std::vector<StoredField>& Columns() {
  // Worked out once from a default entry. BindTable calls this while it composes a docstring, so a
  // field that cannot be a column stops the import and not a later to_numpy().
  static const std::vector<StoredField> columns = [] {
    std::vector<StoredField> fields = StoredFields(
        CVelMarisGradientEntry(), sizeof(CVelMarisGradientEntry), EntryNames());
    for (const StoredField& field : fields) {
      // TableRows copies exactly four bytes for each column, which a text field does not fit.
      if (field.m_Kind == velmaris::StoredKind::kText) {
        throw std::logic_error("'" + field.m_Path.Text() +
                               "' is a text, which a numpy row cannot hold");
      }
    }
    return fields;
  }();
  return columns;
}

// A position in the live table, not a snapshot. If row 0 is deleted after it was handed out,
// m_Next is 1 while the later rows have moved down, so the old row 1 is skipped.
struct TableIterator {
  TableRef m_Table;
  int m_Next = 0;
};

// An entry from keyword arguments: the library's defaults, then each
// keyword; without `a`, A is the remainder to 100 of B, C and D (as the
// tool's `gradient add` does), so `add(time=5, b=40)` is 60 % A.
CVelMarisGradientEntry EntryFromKeywords(const py::kwargs& values) {
  CVelMarisGradientEntry entry;
  // py::cast copies the entry into a Python object, and the keywords land in that copy. The result
  // must therefore be read back from holder; entry itself keeps the defaults.
  py::object holder = py::cast(entry);
  ApplyKeywords(holder, values);
  CVelMarisGradientEntry& result = holder.cast<CVelMarisGradientEntry&>();
  if (!values.contains("a")) {
    // The sum is done in 64 bits because the 32-bit shares can take it out of range: b=-2147483648
    // with c and d at 0 makes the remainder 2147483748, which ToInt32 turns into an OverflowError
    // for a.
    const std::int64_t remainder = std::int64_t{100} - result.PercentB() -
                                   result.PercentC() - result.PercentD();
    result.PercentA() = ToInt32(py::int_(remainder), "a");
  }
  return result;
}

// Call with the state locked, so that the checked index still fits when it is used. With 3 rows,
// -1 becomes 2, while -4 becomes -1 and raises IndexError, as 3 does.
int RowIndex(CVelMarisGradientTable& table, py::handle index) {
  const std::int64_t size = table.GetSize();
  std::int64_t i = ToInt32(index, "index");
  if (i < 0) i += size;
  if (i < 0 || i >= size) throw py::index_error("row index out of range");
  return static_cast<int>(i);
}

// numpy is optional; a Python without it learns what to install, with the
// import's own error as the cause.
py::module_ ImportNumpy() {
  try {
    return py::module_::import("numpy");
  } catch (py::error_already_set& error) {
    // Only a failed import gets the advice; an error of another kind raised while numpy loads goes
    // on unchanged.
    if (!error.matches(PyExc_ImportError)) throw;
    py::raise_from(error, PyExc_ImportError,
                   "to_numpy() needs numpy, which this Python cannot import: "
                   "install it with 'python3 -m pip install numpy' (Debian: "
                   "'apt-get install python3-numpy')");
    throw py::error_already_set();
  }
}

py::object TableRows(TableRef& self) {
  py::module_ numpy = ImportNumpy();
  const std::vector<StoredField>& columns = Columns();
  // Records are packed without padding, four bytes a column, so thirteen columns make 52 bytes.
  // The dtype is built from the same list, which keeps its fields in the order the bytes are
  // written.
  const std::size_t record_bytes = 4 * columns.size();
  py::list fields;
  for (const StoredField& column : columns) {
    const bool is_float = column.m_Kind == velmaris::StoredKind::kFloat32;
    fields.append(py::make_tuple(column.m_Python, is_float ? "<f4" : "<i4"));
  }
  py::object dtype = numpy.attr("dtype")(fields);
  // The records are made under the lock and the array after it: making a
  // Python object may run code that reaches this method.
  std::vector<unsigned char> records;
  {
    Access access(*self.m_State);
    CVelMarisGradientTable& table = self.m_State->Table(false);
    const int size = table.GetSize();
    records.resize(static_cast<std::size_t>(size) * record_bytes);
    CVelMarisGradientEntry entry;
    unsigned char* out = records.data();
    for (int i = 0; i < size; ++i) {
      table.GetTableEntry(i, entry);
      for (const StoredField& column : columns) {
        std::memcpy(out, &MemberOf<const unsigned char>(entry, column), 4);
        out += 4;
      }
    }
  }
  // numpy.empty leaves the memory unset, and the copy below fills all of it. Without rows the
  // array still has its columns, and the copy is skipped since records.data() may be null.
  py::array rows = numpy.attr("empty")(records.size() / record_bytes, dtype);
  if (!records.empty()) {
    std::memcpy(rows.mutable_data(), records.data(), records.size());
  }
  return std::move(rows);
}

// == of two views of a timetable (a GradientTable or a Gradient): the same
// rows in the same order.
template <typename Ref>
void DefineTableEquality(py::class_<Ref>& cls, const char* doc) {
  DefineEquality<Ref>(
      cls,
      [](Ref& self, Ref& other) {
        return self.m_State->Table(false) == other.m_State->Table(false);
      },
      doc);
}

// Call with the state locked. Gives "0 rows", or for rows at 0 and 15 "2 rows, 0.0 to 15.0 min".
std::string TableSummary(CVelMarisGradientTable& table) {
  const int size = table.GetSize();
  std::string text = std::to_string(size) + (size == 1 ? " row" : " rows");
  if (size > 0) text += ", " + TimeSpan(table);
  return text;
}

// A table is copied whole and keeps its row order; another source is rebuilt row by row. Either
// way the source is read in full before SetGradient replaces the old rows.
void AssignTable(TableRef& self, py::handle source) {
  if (py::isinstance<TableRef>(source)) {
    TableRef& other = source.cast<TableRef&>();
    Access access(*self.m_State, *other.m_State);
    // Copied before Write(), so the rows survive even when source and target are the same method.
    CVelMarisGradientTable copy = other.m_State->Table(false);
    self.m_State->Write().SetGradient(copy);
    return;
  }
  // Any iterable of rows, added one by one: sorted, equal times replaced.
  CVelMarisGradientTable table;
  // Filled outside the lock, as walking an iterable runs Python code, even a generator that reads
  // this same table. A wrong item raises before the method is touched. Times 5, 0, 5 end as two
  // rows, 0 and then the second 5.
  for (py::handle row : py::iter(source)) {
    if (!py::isinstance<CVelMarisGradientEntry>(row)) {
      throw py::type_error("a timetable is built from GradientEntry rows");
    }
    table.AddTableEntry(row.cast<CVelMarisGradientEntry&>());
  }
  Access access(*self.m_State);
  self.m_State->Write().SetGradient(table);
}

}  // namespace

// A class is registered before the functions that return it, so pybind11 can put its Python name
// into their signatures.
void BindTable(py::module_& module) {
  py::class_<CVelMarisGradientEntry> entry(
      module, "GradientEntry",
      "One row of the gradient timetable: at `time` minutes the solvent "
      "composition a to d (percent of channels A to D), the flow, the "
      "loading flow and six event outputs. A plain value: a row read from "
      "a table is a copy, and changes reach a table only through "
      "table.add(row), which replaces the row of equal time.");
  BindStoredFields<CVelMarisGradientEntry>(
      entry, "GradientEntry", CVelMarisGradientEntry(), EntryNames());
  entry.def(py::init([](const py::kwargs& values) {
              return EntryFromKeywords(values);
            }),
            "A row with the library's defaults (time 0.0, A 100, flows 0.3, "
            "events 0); keyword arguments set members by name. Without `a`, "
            "A is 100 - b - c - d.");
  entry.def(
      "__eq__",
      [](CVelMarisGradientEntry& self, py::object other) -> py::object {
        if (!py::isinstance<CVelMarisGradientEntry>(other)) {
          // NotImplemented lets Python ask the other operand and then fall back to identity, so
          // row == 5 is False and not a TypeError.
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        }
        return py::bool_(self == other.cast<CVelMarisGradientEntry&>());
      },
      py::is_operator(), "Equal in all thirteen members (floats exactly).");
  // Rows compare by value and can change, so a hash could go stale inside a set or dict; hash(row)
  // raises TypeError.
  entry.attr("__hash__") = py::none();
  // A row holds plain values, so shallow and deep copy are the same and __deepcopy__ ignores its
  // memo argument.
  auto copy_entry = [](const CVelMarisGradientEntry& self) {
    return CVelMarisGradientEntry(self);
  };
  entry.def("copy", copy_entry, "A copy of the row.");
  entry.def("__copy__", copy_entry);
  entry.def("__deepcopy__", [copy_entry](const CVelMarisGradientEntry& self,
                                         py::object) { return copy_entry(self); });

  py::class_<TableIterator>(module, "_GradientTableIterator")
      .def("__iter__", [](TableIterator& self) -> TableIterator& { return self; })
      .def("__next__", [](TableIterator& self) {
        Access access(*self.m_Table.m_State);
        CVelMarisGradientEntry row;
        // A return of 0 means there is no row at m_Next. The position is not moved then, so an
        // iterator that has ended goes on if rows are later appended.
        if (self.m_Table.m_State->Table(false).GetTableEntry(self.m_Next, row) == 0) {
          throw py::stop_iteration();
        }
        ++self.m_Next;
        return row;
      });

  py::class_<TableRef> table(
      module, "GradientTable",
      "The gradient timetable of a method (m.gradient.table), a sequence "
      "of GradientEntry rows in index order, reached in place: changes "
      "change the method. Rows come out as copies. add() sorts and "
      "replaces a row of equal time, as the library does; a loaded table "
      "keeps its stored order until it is sorted (printing sorts it).");
  table.def(py::init([]() { return TableRef{std::make_shared<MethodState>()}; }),
            "An empty timetable of a method of its own.");
  table.def(
      "__len__",
      [](TableRef& self) {
        Access access(*self.m_State);
        return self.m_State->Table(false).GetSize();
      },
      "The number of rows.");
  table.def(
      "__getitem__",
      [](TableRef& self, py::object index) -> py::object {
        Access access(*self.m_State);
        CVelMarisGradientTable& rows = self.m_State->Table(false);
        if (py::isinstance<py::slice>(index)) {
          std::size_t start = 0, stop = 0, step = 0, count = 0;
          if (!index.cast<py::slice>().compute(
                  static_cast<std::size_t>(rows.GetSize()), &start, &stop,
                  &step, &count)) {
            throw py::error_already_set();
          }
          py::list out;
          for (std::size_t k = 0; k < count; ++k) {
            CVelMarisGradientEntry row;
            // A negative step arrives as a huge unsigned number, and the sum wraps back into
            // range: for [::-1] on 3 rows, start is 2 and step is 2^64 - 1 with a 64-bit size_t,
            // so k = 1 gives row 1.
            rows.GetTableEntry(static_cast<int>(start + k * step), row);
            out.append(py::cast(row));
          }
          return std::move(out);
        }
        CVelMarisGradientEntry row;
        rows.GetTableEntry(RowIndex(rows, index), row);
        return py::cast(row);
      },
      py::arg("index"), "A copy of the row at `index` (negative from the end), or a list for a slice.");
  table.def(
      "__delitem__",
      [](TableRef& self, py::handle index) {
        Access access(*self.m_State);
        CVelMarisGradientTable& rows = self.m_State->Table(true);
        // The int picks the overload that deletes by index; delete() passes a float and gets the
        // one that deletes by time.
        rows.DeleteTableEntry(RowIndex(rows, index));
      },
      py::arg("index"), "Removes the row at `index`; later rows move down.");
  table.def("__iter__", [](TableRef& self) { return TableIterator{self, 0}; },
            "The rows in index order, each a copy.");
  table.def(
      "add",
      [](TableRef& self, py::object row, const py::kwargs& values) {
        // The row is complete and checked before the lock is taken. Called with neither row nor
        // keywords, add() takes the default row at time 0.0 and so replaces a row already there.
        CVelMarisGradientEntry entry;
        if (!row.is_none()) {
          if (values.size() != 0) {
            throw py::type_error("add() takes a row or keyword arguments, not both");
          }
          if (!py::isinstance<CVelMarisGradientEntry>(row)) {
            throw py::type_error("add() takes a GradientEntry");
          }
          entry = row.cast<CVelMarisGradientEntry&>();
        } else {
          entry = EntryFromKeywords(values);
        }
        // As the tool's add: a row that can never be found again by its
        // time would be stored and lost to every later add and delete.
        if (!std::isfinite(entry.Time())) {
          throw py::value_error("a row's time must be a finite number of minutes");
        }
        Access access(*self.m_State);
        return self.m_State->Table(true).AddTableEntry(entry);
      },
      py::arg("row") = py::none(),
      "Adds a row (a GradientEntry, or keyword arguments as GradientEntry "
      "takes them: time=, a=, b=, c=, d=, flow=, ...): a row of equal time is "
      "replaced, otherwise the row is appended; then the table is sorted. "
      "Returns the row's index. A time that is not a finite number raises "
      "ValueError, as the tool refuses it.");
  table.def(
      "delete",
      [](TableRef& self, py::handle time) {
        // Rounded to 32 bits like the stored times, or 0.1 as a double would never equal a row
        // stored as 0.1.
        const float key = ToFloat32(time, "time");
        Access access(*self.m_State);
        return self.m_State->Table(true).DeleteTableEntry(key) == 1;
      },
      py::arg("time"),
      "Removes the first row whose time equals `time` exactly (as a 32-bit "
      "float); True when one was removed.");
  table.def(
      "find",
      [](TableRef& self, py::handle time) {
        const float key = ToFloat32(time, "time");
        Access access(*self.m_State);
        return self.m_State->Table(false).FindTableEntry(key);
      },
      py::arg("time"),
      "Index of the first row whose time equals `time` exactly, or -1.");
  table.def(
      "sort",
      [](TableRef& self) {
        Access access(*self.m_State);
        self.m_State->Table(true).Sort();
      },
      "Sorts the rows by time, stably (rows of equal time keep their order).");
  table.def(
      "clear",
      [](TableRef& self) {
        Access access(*self.m_State);
        self.m_State->Table(true).DeleteAll();
      },
      "Removes every row.");
  table.def(
      "resize",
      [](TableRef& self, py::handle count) {
        // 0 empties the table. Growing 2 rows at 0 and 15 to 3 puts a row of time 0.0 last, out of
        // order until sort() or add() runs.
        const int n = ToInt32(count, "count");
        if (n < 0) throw py::value_error("count must not be negative");
        Access access(*self.m_State);
        self.m_State->Table(true).SetSize(n);
      },
      py::arg("count"),
      "Keeps the first `count` rows, or appends default rows (time 0.0) "
      "behind the others; never sorts.");
  std::string numpy_doc =
      "The rows as a numpy structured array (a copy), with the columns";
  for (const StoredField& column : Columns()) {
    numpy_doc += (&column == &Columns().front() ? " " : ", ") + column.m_Python;
  }
  numpy_doc += " (float32 and int32), GradientEntry's fields. Needs numpy.";
  // pybind11 copies the docstring during def(), so the local string may end with this function.
  table.def("to_numpy", &TableRows, numpy_doc.c_str());
  DefineTableEquality(table, "Equal rows in the same order.");
  // Only the timetable goes into the new method; its other settings stay at their defaults. Later
  // changes on either side do not reach the other.
  auto copy_table = [](TableRef& self) {
    TableRef copy{std::make_shared<MethodState>()};
    Access access(*self.m_State, *copy.m_State);
    CVelMarisGradientTable rows = self.m_State->Table(false);
    copy.m_State->Write().SetGradient(rows);
    return copy;
  };
  table.def("copy", copy_table, "A copy that belongs to a method of its own.");
  table.def("__copy__", copy_table);
  table.def("__deepcopy__",
            [copy_table](TableRef& self, py::object) { return copy_table(self); });
  table.def("__repr__", [](TableRef& self) {
    Access access(*self.m_State);
    return "<GradientTable: " + TableSummary(self.m_State->Table(false)) + ">";
  });

  py::class_<GradientRef> gradient(
      module, "Gradient",
      "The pump's gradient program (m.gradient): its timetable, reached in "
      "place. Stored as 'VelMarisPumpGradient'.");
  gradient.def(py::init([]() { return GradientRef{std::make_shared<MethodState>()}; }),
               "An empty gradient program of a method of its own.");
  gradient.def_property(
      "table", [](GradientRef& self) { return TableRef{self.m_State}; },
      [](GradientRef& self, py::handle source) {
        TableRef target{self.m_State};
        AssignTable(target, source);
      },
      "The timetable (a view). Assigning a GradientTable copies its rows in "
      "their order; assigning an iterable of GradientEntry adds them one by "
      "one (sorted, equal times replaced).");
  gradient.attr("_fields") = py::make_tuple("table");
  // Read from a throwaway default method at import; no one else can reach it, so no lock is taken.
  gradient.attr("_stored_name") =
      TextObject(StoredNameOf<CVelMarisGradient>(MethodState().Read()));
  DefineTableEquality(gradient, "Equal timetables.");
  auto copy_gradient = [copy_table](GradientRef& self) {
    TableRef source{self.m_State};
    return GradientRef{copy_table(source).m_State};
  };
  gradient.def("copy", copy_gradient, "A copy that belongs to a method of its own.");
  gradient.def("__copy__", copy_gradient);
  gradient.def("__deepcopy__", [copy_gradient](GradientRef& self, py::object) {
    return copy_gradient(self);
  });
  gradient.def("__repr__", [](GradientRef& self) {
    Access access(*self.m_State);
    return "<Gradient: " + TableSummary(self.m_State->Table(false)) + ">";
  });
}

}  // namespace velmaris_python
