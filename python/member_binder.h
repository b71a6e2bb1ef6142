// Typed Python properties over a library record's stored values, taken
// from the library's walk over them (host/persistence/stored_values.h): one
// property per value the walk visits directly below the record, in stored
// order, typed by the value's kind, documented by its kind, unit and stored
// name. A stored field added to a component's field table appears here
// without a change in python/.
//
// Property names are the snake_case of the stored name ("FlowRate"
// flow_rate, "Wavelength 1" wavelength_1, "L.D Factor" ld_factor,
// "Gradient\tEventA" event_a once the record's common leading word is
// dropped). Where the Python name has always followed the C++ member
// rather than the stored key ("VialNumber" is vial_reference, "Wavelength
// 2" without its blank is dual_ratio), PythonNames gives it: stored keys
// cannot change without changing every file, and Python names cannot
// change without breaking their users. Two stored names that come out as
// one Python name, a value of a kind Python cannot hold as a property (a
// nested object, a list, four bytes of unknown kind) or a name PythonNames
// gives for a field the record does not store: each stops the import with
// an error that names the field, instead of leaving a stored value out.
//
// `Holder` is the Python-side object: a ComponentRef (a component reached
// in place through its method's shared state) or the record itself (a
// gradient entry, a plain value). HolderTraits<Holder> says how to reach
// the record and which lock to hold meanwhile. A property reaches its
// member at the place the walk found it in the prototype, a record of the
// class built by default: a member's place in its class is the same in
// every object of the class, and an access then costs what a hand-written
// one did.
//
// The binder also gives the class a __repr__ of every property in order
// ("UVDetector(wavelength_1=254, ...)"), a tuple of the property names
// (`_fields`), a tuple of their stored names as the tool writes them
// (`_stored_names`), and keyword construction (`UVDetector(wavelength_1=
// 280)`).
#ifndef VELMARIS_PYTHON_MEMBER_BINDER_H_
#define VELMARIS_PYTHON_MEMBER_BINDER_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/persistence/stored_values.h"
#include "python/method_state.h"
#include "python/values.h"

namespace velmaris_python {

// A component of a method, reached in place: T is the component's class.
// Copies of a ref share the method.
template <typename T>
struct ComponentRef {
  MethodStatePtr m_State;
  T& Get() const { return m_State->Component<T>(); }
};

template <typename Holder>
struct HolderTraits;

template <typename T>
struct HolderTraits<ComponentRef<T>> {
  using Record = T;
  template <typename Fn>
  static auto With(ComponentRef<T>& holder, Fn fn) {
    Access access(*holder.m_State);
    return fn(holder.Get());
  }
};

// A Python name that is not the snake_case of its stored name.
struct PythonName {
  const char* m_Stored;  // the stored name, exactly
  const char* m_Python;
};

// What a property's docstring says beyond its kind, unit and stored name.
struct PropertyNote {
  const char* m_Python;
  const char* m_Text;
};

// How one record class names its properties.
struct NameRules {
  // A leading word every stored name of the class repeats ("Gradient"),
  // left out of the Python names; null for none.
  const char* m_DroppedWord = nullptr;
  std::vector<PythonName> m_Names;
  // A field without a note is documented by its kind, unit and stored name
  // alone.
  std::vector<PropertyNote> m_Notes;
};

// One stored value of a record as Python sees it.
struct StoredField {
  std::string m_Stored;         // the stored name, exactly
  velmaris::StoredPath m_Path;  // the name as a path below the record
  velmaris::StoredKind m_Kind = velmaris::StoredKind::kInt32;
  std::size_t m_Offset = 0;  // of the member from the start of the record
  std::string m_Python;
  std::string m_Doc;
};

// The fields of `record`, a whole object of `size` bytes, in stored order,
// named by `rules`. Throws std::logic_error for what the header comment
// says stops the import, and for a member the walk finds outside the
// record.
std::vector<StoredField> StoredFields(const PersistentObject& record,
                                      std::size_t size, const NameRules& rules);

// The member of `field` in `record`, of type M.
template <typename M, typename Record>
M& MemberOf(Record& record, const StoredField& field) {
  return *reinterpret_cast<M*>(reinterpret_cast<unsigned char*>(&record) +
                               field.m_Offset);
}

// The stored name of the component of `method` for which `is` holds.
std::string StoredNameOf(const CVelMarisMethod& method,
                         bool (*is)(const PersistentObject&));
// The same for the component of class T.
template <typename T>
std::string StoredNameOf(const CVelMarisMethod& method) {
  return StoredNameOf(method, [](const PersistentObject& part) {
    return dynamic_cast<const T*>(&part) != nullptr;
  });
}

// Sets each keyword argument as the property of that name, refusing a
// name the class does not have.
void ApplyKeywords(pybind11::object self, const pybind11::kwargs& values);

// Defines every field of `prototype` (a record of the class, built by
// default) on `cls`, with __repr__, _fields and _stored_names.
template <typename Holder, typename Class>
void BindStoredFields(Class& cls, const char* python_name,
                      const typename HolderTraits<Holder>::Record& prototype,
                      const NameRules& rules) {
  using Record = typename HolderTraits<Holder>::Record;
  auto fields = std::make_shared<const std::vector<StoredField>>(
      StoredFields(prototype, sizeof(Record), rules));
  for (std::size_t i = 0; i < fields->size(); ++i) {
    const StoredField& field = (*fields)[i];
    auto get = [fields, i](Holder& holder) -> pybind11::object {
      const StoredField& f = (*fields)[i];
      return HolderTraits<Holder>::With(holder, [&](Record& record) {
        switch (f.m_Kind) {
          case velmaris::StoredKind::kInt32:
            return pybind11::object(pybind11::int_(MemberOf<int>(record, f)));
          case velmaris::StoredKind::kFloat32:
            return pybind11::object(FloatObject(MemberOf<float>(record, f)));
          default:
            return pybind11::object(
                TextObject(MemberOf<std::string>(record, f)));
        }
      });
    };
    auto set = [fields, i](Holder& holder, pybind11::handle given) {
      const StoredField& f = (*fields)[i];
      // The value is converted before the lock is taken, so that one that
      // cannot be stored raises without touching the method.
      auto store = [&](auto value) {
        HolderTraits<Holder>::With(holder, [&](Record& record) {
          MemberOf<decltype(value)>(record, f) = std::move(value);
          return 0;
        });
      };
      const char* name = f.m_Python.c_str();
      switch (f.m_Kind) {
        case velmaris::StoredKind::kInt32:
          store(ToInt32(given, name));
          break;
        case velmaris::StoredKind::kFloat32:
          store(ToFloat32(given, name));
          break;
        default:
          store(ToText(given, name));
          break;
      }
    };
    cls.def_property(field.m_Python.c_str(), get, set, field.m_Doc.c_str());
  }

  pybind11::tuple names(fields->size());
  pybind11::tuple stored(fields->size());
  for (std::size_t i = 0; i < fields->size(); ++i) {
    names[i] = pybind11::str((*fields)[i].m_Python);
    stored[i] = TextObject((*fields)[i].m_Path.Text());
  }
  cls.attr("_fields") = names;
  cls.attr("_stored_names") = stored;
  const std::string type = python_name;
  cls.def("__repr__", [fields, type](pybind11::object self) {
    std::string text = type + "(";
    for (std::size_t i = 0; i < fields->size(); ++i) {
      const std::string& name = (*fields)[i].m_Python;
      if (i != 0) text += ", ";
      text += name + "=" + std::string(pybind11::repr(self.attr(name.c_str())));
    }
    return text + ")";
  });
}

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_MEMBER_BINDER_H_
