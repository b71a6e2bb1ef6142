// m.to_dict() / Method.from_dict(d) / m.stored_values(): a method's stored
// values through the library's walk over them (stored_values.h), in
// exactly the structure of `lcmethod show --json`, so that a dict, its JSON
// and a file are three forms of one method.
//
// The dict holds the six components under their stored names; each holds
// its fields under their stored names (code-page bytes as str:
// "Gradient\tA", "Wavelength 2 "); the timetable is {"Gradient Table":
// {"Gradient Array": [row, ...]}}. Ints are int; floats are the shortest
// decimal of the 32-bit value (what json.loads gives for the tool's text),
// and the non-finite ones the tool's texts "NaN", "Infinity", "-Infinity"
// or "NaN:0x7FC00001"; texts are str.
//
// Reading is strict, as the tool's import is: an unknown name, a value of
// the wrong type or one outside its field's type is a MethodDataError that
// names the stored path; a field the dict leaves out keeps its default.
#include <pybind11/pybind11.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/persistence/field_unit.h"
#include "host/persistence/stored_values.h"
#include "python/bindings.h"
#include "python/errors.h"
#include "python/method_state.h"
#include "python/values.h"
#include "host/text/value_text.h"

using velmaris::FindStoredValue;
using velmaris::FloatText;
using velmaris::MutableStoredValue;
using velmaris::MutableStoredValueVisitor;
using velmaris::ParseNonFiniteText;
using velmaris::StoredKind;
using velmaris::StoredPath;
using velmaris::StoredValue;
using velmaris::StoredValueVisitor;
using velmaris::UnitTextUtf8;
using velmaris::WalkStoredValues;

namespace py = pybind11;

namespace velmaris_python {

namespace {

py::object FloatValueObject(float value) {
  if (std::isfinite(value)) return FloatObject(value);
  return py::str(FloatText(value));
}

py::object LeafObject(const StoredValue& value) {
  if (const int* number = value.Int()) return py::int_(*number);
  if (const float* number = value.Float()) return FloatValueObject(*number);
  if (const std::string* text = value.Text()) return TextObject(*text);
  return py::none();
}

const char* KindName(StoredKind kind) {
  switch (kind) {
    case StoredKind::kInt32: return "int";
    case StoredKind::kFloat32: return "float";
    case StoredKind::kText: return "text";
    case StoredKind::kNumber4: return "number4";
    case StoredKind::kObject: return "object";
    case StoredKind::kList: return "list";
  }
  return "unknown";
}

class DictBuilder : public StoredValueVisitor {
 public:
  explicit DictBuilder(py::dict root) { m_Stack.push_back(std::move(root)); }

  bool Enter(const StoredPath& path, const StoredValue& group) override {
    py::object container = group.Kind() == StoredKind::kList
                               ? py::object(py::list())
                               : py::object(py::dict());
    Attach(path, container);
    m_Stack.push_back(container);
    return true;
  }
  void Leave(const StoredPath& /*path*/, const StoredValue& /*group*/) override {
    m_Stack.pop_back();
  }
  void Value(const StoredPath& path, const StoredValue& value) override {
    Attach(path, LeafObject(value));
  }

 private:
  void Attach(const StoredPath& path, const py::object& value) {
    py::object& parent = m_Stack.back();
    if (PyList_Check(parent.ptr())) {
      PyList_Append(parent.ptr(), value.ptr());
    } else {
      PyDict_SetItem(parent.ptr(), TextObject(path.Back()).ptr(), value.ptr());
    }
  }

  std::vector<py::object> m_Stack;
};

class ValueLister : public StoredValueVisitor {
 public:
  void Value(const StoredPath& path, const StoredValue& value) override {
    m_Out.append(py::make_tuple(TextObject(path.Text()),
                                KindName(value.Kind()),
                                py::str(UnitTextUtf8(value.Unit())),
                                LeafObject(value)));
  }
  py::list m_Out;
};

// One level of the dict being applied: its items by stored name (or, for
// a list, by index) and how many of them the walk met.
struct Level {
  bool m_Present = false;  // the dict has this group
  std::unordered_map<std::string, py::object> m_Members;
  std::vector<py::object> m_Items;
  bool m_IsList = false;
  std::size_t m_Met = 0;
};

class DictApplier : public MutableStoredValueVisitor {
 public:
  explicit DictApplier(py::handle root) {
    Level level;
    Fill(root, StoredPath(), &level, false);
    m_Levels.push_back(std::move(level));
  }

  bool Enter(const StoredPath& path,
             const MutableStoredValue& group) override {
    Level level;
    if (!Failed()) {
      py::object given = Take(path);
      if (given) {
        Fill(given, path, &level, group.Kind() == StoredKind::kList);
        if (level.m_IsList && level.m_Items.size() != group.Count()) {
          Fail(path, "the list has " + std::to_string(level.m_Items.size()) +
                         " items where " + std::to_string(group.Count()) +
                         " were made");
        }
      }
    }
    m_Levels.push_back(std::move(level));
    return !Failed();
  }

  void Leave(const StoredPath& path, const MutableStoredValue&) override {
    CheckAllMet(path, m_Levels.back());
    m_Levels.pop_back();
  }

  void Value(const StoredPath& path, const MutableStoredValue& value) override {
    if (Failed()) return;
    py::object given = Take(path);
    if (!given) return;
    const std::string name = path.Text();
    try {
      if (int* number = value.Int()) {
        *number = ToInt32(given, name.c_str());
      } else if (float* number = value.Float()) {
        float parsed = 0.0f;
        if (PyUnicode_Check(given.ptr()) &&
            ParseNonFiniteText(std::string(py::str(given)), &parsed)) {
          *number = parsed;
        } else {
          *number = ToFloat32(given, name.c_str());
        }
      } else if (std::string* text = value.Text()) {
        *text = ToText(given, name.c_str());
      } else {
        Fail(path, "a stored value of a kind that cannot be set");
      }
    } catch (py::error_already_set& error) {
      Fail(path, py::str(error.value()));
    } catch (py::builtin_exception& error) {
      Fail(path, error.what());
    }
  }

  // After the walk: names of the top level that no component has.
  void Finish() { CheckAllMet(StoredPath(), m_Levels.front()); }

  bool Failed() const { return !m_ErrorField.empty() || !m_ErrorMessage.empty(); }
  const std::string& ErrorField() const { return m_ErrorField; }
  const std::string& ErrorMessage() const { return m_ErrorMessage; }

 private:
  // The dict's value for the last segment of `path` in the current level,
  // or a null object.
  py::object Take(const StoredPath& path) {
    Level& level = m_Levels.back();
    if (!level.m_Present) return py::object();
    if (level.m_IsList) {
      const std::size_t index = std::stoul(path.Back());
      if (index >= level.m_Items.size()) return py::object();
      ++level.m_Met;
      return level.m_Items[index];
    }
    auto found = level.m_Members.find(path.Back());
    if (found == level.m_Members.end()) return py::object();
    ++level.m_Met;
    return found->second;
  }

  void Fill(py::handle given, const StoredPath& path, Level* level,
            bool is_list) {
    level->m_Present = true;
    level->m_IsList = is_list;
    if (is_list) {
      if (!PyList_Check(given.ptr()) && !PyTuple_Check(given.ptr())) {
        Fail(path, "a list of rows is expected, not " +
                       std::string(py::str(py::type::handle_of(given).attr("__name__"))));
        return;
      }
      for (py::handle item : given) {
        level->m_Items.push_back(py::reinterpret_borrow<py::object>(item));
      }
      return;
    }
    if (!PyDict_Check(given.ptr())) {
      Fail(path, "a dict is expected, not " +
                     std::string(py::str(py::type::handle_of(given).attr("__name__"))));
      return;
    }
    for (auto item : py::reinterpret_borrow<py::dict>(given)) {
      std::string name;
      try {
        name = ToText(item.first, "a name");
      } catch (py::error_already_set& error) {
        Fail(path, py::str(error.value()));
        return;
      } catch (py::builtin_exception& error) {
        Fail(path, error.what());
        return;
      }
      level->m_Members.emplace(std::move(name),
                               py::reinterpret_borrow<py::object>(item.second));
    }
  }

  void CheckAllMet(const StoredPath& path, const Level& level) {
    if (Failed() || !level.m_Present || level.m_IsList) return;
    if (level.m_Met == level.m_Members.size()) return;
    // Which names were not met: look each one up among the stored ones.
    for (const auto& member : level.m_Members) {
      StoredPath child = path;
      child.Push(member.first);
      if (!m_Known(child)) {
        Fail(child, "no stored value has this name");
        return;
      }
    }
    Fail(path, "a name is given that no stored value has");
  }

  void Fail(const StoredPath& path, const std::string& message) {
    if (Failed()) return;
    m_ErrorField = path.Text();
    m_ErrorMessage = message;
    if (m_ErrorField.empty() && m_ErrorMessage.empty()) m_ErrorMessage = "error";
  }

 public:
  std::function<bool(const StoredPath&)> m_Known;

 private:
  std::vector<Level> m_Levels;
  std::string m_ErrorField;
  std::string m_ErrorMessage;
};

// Gives every list of the dict its length in the method, before the walk
// that fills the values (a walk may not resize a list it is inside).
void SizeLists(CVelMarisMethod& method, py::handle given, StoredPath* path) {
  if (!PyDict_Check(given.ptr())) return;
  for (auto item : py::reinterpret_borrow<py::dict>(given)) {
    if (!PyUnicode_Check(item.first.ptr()) && !PyBytes_Check(item.first.ptr())) {
      continue;  // the applier names it
    }
    std::string name;
    try {
      name = ToText(item.first, "a name");
    } catch (py::error_already_set&) {
      continue;
    } catch (py::builtin_exception&) {
      continue;
    }
    path->Push(name);
    if (PyDict_Check(item.second.ptr())) {
      SizeLists(method, item.second, path);
    } else if (PyList_Check(item.second.ptr()) ||
               PyTuple_Check(item.second.ptr())) {
      auto list = FindStoredValue(static_cast<PersistentObject&>(method), *path);
      if (list && list->Kind() == StoredKind::kList) {
        const std::size_t count =
            static_cast<std::size_t>(py::len(item.second));
        if (!list->Resize(count)) {
          RaiseDataError(path->Text(), "the list cannot hold " +
                                           std::to_string(count) + " items");
        }
        std::size_t index = 0;
        for (py::handle row : item.second) {
          path->Push(std::to_string(index++));
          SizeLists(method, row, path);
          path->Pop();
        }
      }
    }
    path->Pop();
  }
}

// Walks a copy: the walk makes Python objects, which may run code (a
// finalizer) that changes the method itself.
std::unique_ptr<CVelMarisMethod> Snapshot(MethodState& self) {
  Access access(self);
  return std::make_unique<CVelMarisMethod>(self.Read());
}

py::dict ToDict(MethodState& self) {
  const std::unique_ptr<CVelMarisMethod> method = Snapshot(self);
  py::dict root;
  DictBuilder builder(root);
  std::string error;
  if (!WalkStoredValues(static_cast<const PersistentObject&>(*method), builder,
                        &error)) {
    RaiseDataError(std::string(), error);
  }
  return root;
}

MethodStatePtr FromDict(py::handle given) {
  if (!PyDict_Check(given.ptr())) {
    throw py::type_error("from_dict() takes a dict");
  }
  auto state = std::make_shared<MethodState>();
  CVelMarisMethod& method = state->Write();
  StoredPath path;
  SizeLists(method, given, &path);
  DictApplier applier(given);
  applier.m_Known = [&method](const StoredPath& name) {
    return FindStoredValue(static_cast<const PersistentObject&>(method), name)
        .has_value();
  };
  std::string error;
  if (!WalkStoredValues(static_cast<PersistentObject&>(method), applier,
                        &error)) {
    RaiseDataError(std::string(), error);
  }
  applier.Finish();
  if (applier.Failed()) {
    RaiseDataError(applier.ErrorField(), applier.ErrorMessage());
  }
  return state;
}

py::list StoredValues(MethodState& self) {
  const std::unique_ptr<CVelMarisMethod> method = Snapshot(self);
  ValueLister lister;
  std::string error;
  if (!WalkStoredValues(static_cast<const PersistentObject&>(*method), lister,
                        &error)) {
    RaiseDataError(std::string(), error);
  }
  return lister.m_Out;
}

}  // namespace

void BindMethodDict(py::module_& module) {
  py::class_<MethodState, MethodStatePtr> method =
      py::reinterpret_borrow<py::class_<MethodState, MethodStatePtr>>(
          module.attr("Method"));
  method.def("to_dict", &ToDict,
             "Every stored value as nested dicts, exactly as `lcmethod show "
             "--json` gives them: components and fields under their stored "
             "names, the timetable as {'Gradient Table': {'Gradient Array': "
             "[row, ...]}}, floats as the shortest decimal of the 32-bit "
             "value and 'NaN'/'Infinity'/'-Infinity' as texts.");
  method.def_static("from_dict", &FromDict, py::arg("d"),
                    "A method from a dict of to_dict()'s form (or json.load "
                    "of `lcmethod show --json`). Fields left out keep their "
                    "defaults; an unknown name or a value of the wrong type "
                    "raises MethodDataError naming the stored path.");
  method.def("stored_values", &StoredValues,
             "Every stored value in stored order as (path, kind, unit, "
             "value): path as the tool writes it, kind 'int', 'float' or "
             "'text', unit in UTF-8 (e.g. 'ml/min'; '' for none).");
}

}  // namespace velmaris_python
