#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "python/components.h"
#include "python/member_binder.h"

namespace py = pybind11;

namespace velmaris_python {

template <>
struct HolderTraits<CVelMarisGradientEntry> {
  using Record = CVelMarisGradientEntry;
  template <typename Fn>
  static auto With(CVelMarisGradientEntry& entry, Fn fn) {
    return fn(entry);
  }
};

namespace {

#define VM_ACCESSOR(op) [](auto& entry) -> auto& { return entry.op(); }

struct TableIterator {
  TableRef m_Table;
  int m_Next = 0;
};

// An entry from keyword arguments: the library's defaults, then each
// keyword; without `a`, A is the remainder to 100 of B, C and D (as the
// tool's `gradient add` does), so `add(time=5, b=40)` is 60 % A.
CVelMarisGradientEntry EntryFromKeywords(const py::kwargs& values) {
  CVelMarisGradientEntry entry;
  py::object holder = py::cast(entry);
  ApplyKeywords(holder, values);
  CVelMarisGradientEntry& result = holder.cast<CVelMarisGradientEntry&>();
  if (!values.contains("a")) {
    const std::int64_t remainder = std::int64_t{100} - result.PercentB() -
                                   result.PercentC() - result.PercentD();
    result.PercentA() = ToInt32(py::int_(remainder), "a");
  }
  return result;
}

int RowIndex(CVelMarisGradientTable& table, py::handle index) {
  const std::int64_t size = table.GetSize();
  std::int64_t i = ToInt32(index, "index");
  if (i < 0) i += size;
  if (i < 0 || i >= size) throw py::index_error("row index out of range");
  return static_cast<int>(i);
}

constexpr std::size_t kRecordBytes = 52;

const char* const kColumns[] = {"time",    "a",       "b",          "c",
                                "d",       "flow",    "loading_flow", "event_a",
                                "event_b", "event_3", "event_6",    "event_7",
                                "event_8"};

py::object TableRows(TableRef& self) {
  py::module_ numpy = py::module_::import("numpy");
  py::list fields;
  for (const char* column : kColumns) {
    const std::string name = column;
    const bool is_float =
        name == "time" || name == "flow" || name == "loading_flow";
    fields.append(py::make_tuple(name, is_float ? "<f4" : "<i4"));
  }
  py::object dtype = numpy.attr("dtype")(fields);
  // The records are made under the lock and the array after it: making a
  // Python object may run code that reaches this method.
  std::vector<unsigned char> records;
  {
    Access access(*self.m_State);
    CVelMarisGradientTable& table = self.m_State->Table(false);
    const int size = table.GetSize();
    records.resize(static_cast<std::size_t>(size) * kRecordBytes);
    CVelMarisGradientEntry entry;
    for (int i = 0; i < size; ++i) {
      table.GetTableEntry(i, entry);
      const float floats[3] = {entry.Time(), entry.Flow(), entry.LoadingFlow()};
      const std::int32_t ints[10] = {entry.PercentA(), entry.PercentB(),
                                     entry.PercentC(), entry.PercentD(),
                                     entry.EventA(),   entry.EventB(),
                                     entry.Event3(),   entry.Event6(),
                                     entry.Event7(),   entry.Event8()};
      // Record layout: time, a-d, flow, loading flow, events.
      unsigned char* row = records.data() + static_cast<std::size_t>(i) * kRecordBytes;
      std::memcpy(row, &floats[0], 4);
      std::memcpy(row + 4, &ints[0], 16);
      std::memcpy(row + 20, &floats[1], 8);
      std::memcpy(row + 28, &ints[4], 24);
    }
  }
  py::array rows = numpy.attr("empty")(records.size() / kRecordBytes, dtype);
  if (!records.empty()) {
    std::memcpy(rows.mutable_data(), records.data(), records.size());
  }
  return std::move(rows);
}

std::string TableSummary(CVelMarisGradientTable& table) {
  const int size = table.GetSize();
  std::string text = std::to_string(size) + (size == 1 ? " row" : " rows");
  if (size > 0) {
    CVelMarisGradientEntry first;
    CVelMarisGradientEntry last;
    table.GetTableEntry(0, first);
    table.GetTableEntry(size - 1, last);
    text += ", " + std::string(py::repr(FloatObject(first.Time()))) + " to " +
            std::string(py::repr(FloatObject(last.Time()))) + " min";
  }
  return text;
}

void AssignTable(TableRef& self, py::handle source) {
  if (py::isinstance<TableRef>(source)) {
    TableRef& other = source.cast<TableRef&>();
    Access access(*self.m_State, *other.m_State);
    CVelMarisGradientTable copy = other.m_State->Table(false);
    self.m_State->Write().SetGradient(copy);
    return;
  }
  // Any iterable of rows, added one by one: sorted, equal times replaced.
  CVelMarisGradientTable table;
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

void BindTable(py::module_& module) {
  py::class_<CVelMarisGradientEntry> entry(
      module, "GradientEntry",
      "One row of the gradient timetable: at `time` minutes the solvent "
      "composition a to d (percent of channels A to D), the flow, the "
      "loading flow and six event outputs. A plain value: a row read from "
      "a table is a copy, and changes reach a table only through "
      "table.add(row), which replaces the row of equal time.");
  MemberBinder<CVelMarisGradientEntry, decltype(entry)> b(entry);
  b.Float("time", VM_ACCESSOR(Time),
          "Time of the step from the start of the run, minutes (float32; "
          "'Gradient Time'). The table's sort and search key.")
      .Int("a", VM_ACCESSOR(PercentA),
           "Share of channel A, percent (int32; 'Gradient\\tA'). The "
           "printout shows the remainder to 100 instead.")
      .Int("b", VM_ACCESSOR(PercentB),
           "Share of channel B, percent (int32; 'Gradient\\tB').")
      .Int("c", VM_ACCESSOR(PercentC),
           "Share of channel C, percent (int32; 'Gradient\\tC').")
      .Int("d", VM_ACCESSOR(PercentD),
           "Share of channel D, percent (int32; 'Gradient\\tD').")
      .Float("flow", VM_ACCESSOR(Flow),
             "Flow rate at this step, ml/min (float32; 'Gradient Flow').")
      .Float("loading_flow", VM_ACCESSOR(LoadingFlow),
             "Loading flow (float32; 'Gradient  Loading Flow').")
      .Int("event_a", VM_ACCESSOR(EventA),
           "State of event output A (int32; 'Gradient\\tEventA').")
      .Int("event_b", VM_ACCESSOR(EventB),
           "State of event output B (int32; 'Gradient\\tEventB').")
      .Int("event_3", VM_ACCESSOR(Event3),
           "State of event output 3 (int32; 'Gradient\\tEvent3').")
      .Int("event_6", VM_ACCESSOR(Event6),
           "State of event output 6 (int32; 'Gradient\\tEvent6').")
      .Int("event_7", VM_ACCESSOR(Event7),
           "State of event output 7 (int32; 'Gradient\\tEvent7').")
      .Int("event_8", VM_ACCESSOR(Event8),
           "State of event output 8 (int32; 'Gradient\\tEvent8').");
  b.Finish("GradientEntry");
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
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        }
        return py::bool_(self == other.cast<CVelMarisGradientEntry&>());
      },
      py::is_operator(), "Equal in all thirteen members (floats exactly).");
  entry.attr("__hash__") = py::none();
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
        rows.DeleteTableEntry(RowIndex(rows, index));
      },
      py::arg("index"), "Removes the row at `index`; later rows move down.");
  table.def("__iter__", [](TableRef& self) { return TableIterator{self, 0}; },
            "The rows in index order, each a copy.");
  table.def(
      "add",
      [](TableRef& self, py::object row, const py::kwargs& values) {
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
        Access access(*self.m_State);
        return self.m_State->Table(true).AddTableEntry(entry);
      },
      py::arg("row") = py::none(),
      "Adds a row (a GradientEntry, or keyword arguments as GradientEntry "
      "takes them: time=, a=, b=, c=, d=, flow=, ...): a row of equal time is "
      "replaced, otherwise the row is appended; then the table is sorted. "
      "Returns the row's index (-1 for a NaN time, which is never found).");
  table.def(
      "delete",
      [](TableRef& self, py::handle time) {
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
        const int n = ToInt32(count, "count");
        if (n < 0) throw py::value_error("count must not be negative");
        Access access(*self.m_State);
        self.m_State->Table(true).SetSize(n);
      },
      py::arg("count"),
      "Keeps the first `count` rows, or appends default rows (time 0.0) "
      "behind the others; never sorts.");
  table.def("to_numpy", &TableRows,
            "The rows as a numpy structured array (a copy), with the "
            "columns time, a, b, c, d, flow, loading_flow, event_a, event_b, "
            "event_3, event_6, event_7, event_8 (float32 and int32). Needs "
            "numpy.");
  table.def(
      "__eq__",
      [](TableRef& self, py::object other) -> py::object {
        if (!py::isinstance<TableRef>(other)) {
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        }
        TableRef& that = other.cast<TableRef&>();
        Access access(*self.m_State, *that.m_State);
        return py::bool_(self.m_State->Table(false) ==
                         that.m_State->Table(false));
      },
      py::is_operator(), "Equal rows in the same order.");
  table.attr("__hash__") = py::none();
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
  gradient.def(
      "__eq__",
      [](GradientRef& self, py::object other) -> py::object {
        if (!py::isinstance<GradientRef>(other)) {
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        }
        GradientRef& that = other.cast<GradientRef&>();
        Access access(*self.m_State, *that.m_State);
        return py::bool_(self.m_State->Table(false) ==
                         that.m_State->Table(false));
      },
      py::is_operator(), "Equal timetables.");
  gradient.attr("__hash__") = py::none();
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
