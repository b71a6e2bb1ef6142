// Typed Python properties over the members of a library record, one call
// per member: the property's snake_case name, a function that reaches the
// member in a target, and a docstring. Values convert as values.h says.
//
// `Holder` is the Python-side object: a ComponentRef (a component reached
// in place through its method's shared state) or the record itself (a
// gradient entry, a plain value). Traits<Holder> says how to reach the
// record and which lock to hold meanwhile.
//
// The binder also gives the class a __repr__ of every property in order
// ("UVDetector(wavelength_1=254, ...)"), a tuple of the property names
// (`_fields`), and keyword construction (`UVDetector(wavelength_1=280)`).
#ifndef VELMARIS_PYTHON_MEMBER_BINDER_H_
#define VELMARIS_PYTHON_MEMBER_BINDER_H_

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "python/method_state.h"
#include "python/values.h"

namespace velmaris_python {

inline CVelMarisInitialConditions& Part(MethodState& state,
                                        CVelMarisInitialConditions*) {
  return state.InitialCons();
}
inline CVelMarisInitialEvents& Part(MethodState& state,
                                    CVelMarisInitialEvents*) {
  return state.InitialEvents();
}
inline CTavikAutoSamplerInitialCons& Part(MethodState& state,
                                          CTavikAutoSamplerInitialCons*) {
  return state.SamplerInitialCons();
}
inline CVelMarisUVDetectorMethod& Part(MethodState& state,
                                       CVelMarisUVDetectorMethod*) {
  return state.UVDetector();
}
inline CTavikAutoSamplerMethodConfig& Part(MethodState& state,
                                           CTavikAutoSamplerMethodConfig*) {
  return state.SamplerMethodConfig();
}

// A component of a method, reached in place: T is the component's class.
// Copies of a ref share the method.
template <typename T>
struct ComponentRef {
  MethodStatePtr m_State;
  T& Get() const { return Part(*m_State, static_cast<T*>(nullptr)); }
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

template <typename Holder, typename Class>
class MemberBinder {
 public:
  using Record = typename HolderTraits<Holder>::Record;

  explicit MemberBinder(Class& cls) : m_Class(cls) {}

  template <typename Reach>
  MemberBinder& Int(const char* name, Reach reach, const char* doc) {
    m_Names.push_back(name);
    m_Class.def_property(
        name,
        [reach](Holder& holder) {
          return HolderTraits<Holder>::With(
              holder, [&](Record& r) { return reach(r); });
        },
        [reach, name](Holder& holder, pybind11::handle value) {
          const int number = ToInt32(value, name);
          HolderTraits<Holder>::With(holder, [&](Record& r) {
            reach(r) = number;
            return 0;
          });
        },
        doc);
    return *this;
  }

  template <typename Reach>
  MemberBinder& Float(const char* name, Reach reach, const char* doc) {
    m_Names.push_back(name);
    m_Class.def_property(
        name,
        [reach](Holder& holder) {
          const float value = HolderTraits<Holder>::With(
              holder, [&](Record& r) { return reach(r); });
          return FloatObject(value);
        },
        [reach, name](Holder& holder, pybind11::handle value) {
          const float number = ToFloat32(value, name);
          HolderTraits<Holder>::With(holder, [&](Record& r) {
            reach(r) = number;
            return 0;
          });
        },
        doc);
    return *this;
  }

  template <typename Reach>
  MemberBinder& Text(const char* name, Reach reach, const char* doc) {
    m_Names.push_back(name);
    m_Class.def_property(
        name,
        [reach](Holder& holder) {
          const std::string value = HolderTraits<Holder>::With(
              holder, [&](Record& r) { return std::string(reach(r)); });
          return TextObject(value);
        },
        [reach, name](Holder& holder, pybind11::handle value) {
          std::string text = ToText(value, name);
          HolderTraits<Holder>::With(holder, [&](Record& r) {
            reach(r) = text;
            return 0;
          });
        },
        doc);
    return *this;
  }

  // __repr__ and _fields, once every property is defined.
  void Finish(const char* python_name) {
    auto names = std::make_shared<std::vector<std::string>>(m_Names);
    pybind11::tuple fields(names->size());
    for (std::size_t i = 0; i < names->size(); ++i) {
      fields[i] = pybind11::str((*names)[i]);
    }
    m_Class.attr("_fields") = fields;
    const std::string type = python_name;
    m_Class.def("__repr__", [names, type](pybind11::object self) {
      std::string text = type + "(";
      for (std::size_t i = 0; i < names->size(); ++i) {
        if (i != 0) text += ", ";
        text += (*names)[i] + "=" +
                std::string(pybind11::repr(self.attr((*names)[i].c_str())));
      }
      return text + ")";
    });
  }

  const std::vector<std::string>& Names() const { return m_Names; }

 private:
  Class& m_Class;
  std::vector<std::string> m_Names;
};

// Sets each keyword argument as the property of that name, refusing a
// name the class does not have.
void ApplyKeywords(pybind11::object self, const pybind11::kwargs& values);

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_MEMBER_BINDER_H_
