// The Python classes of the method's components (InitialConditions,
// Gradient, InitialEvents, SamplerInitialConditions, UVDetector,
// SamplerMethodConfig) and of the timetable (GradientTable, GradientEntry).
//
// Views, not copies: a component or timetable object taken from a method
// (`m.detector`, `m.gradient.table`) reaches that method's values in place
// and holds a shared reference to the method, so it stays valid, and keeps
// the method alive, for as long as it exists. A component built on its own
// (`velmaris.UVDetector()`) or copied (`copy.copy(m.detector)`) belongs to a
// private method of its own. Timetable rows (GradientEntry) are plain
// values, as the library hands them out: changing a row object changes no
// table until it is added.
#ifndef VELMARIS_PYTHON_COMPONENTS_H_
#define VELMARIS_PYTHON_COMPONENTS_H_

#include <pybind11/pybind11.h>

#include <string>

#include "python/method_state.h"

namespace velmaris_python {

// The gradient program of a method, and its timetable, reached in place.
struct GradientRef {
  MethodStatePtr m_State;
};
struct TableRef {
  MethodStatePtr m_State;
};

// The state behind a Python object of the module: a method's own, or the
// one a view shares.
inline MethodState& StateOf(MethodState& method) { return method; }
template <typename View>
MethodState& StateOf(View& view) {
  return *view.m_State;
}

// Defines == on `cls`, whose objects are Self: NotImplemented for an object
// of another type, else `equal(self, other)` with both methods held; and
// no hash, as a mutable object must have none.
template <typename Self, typename Class, typename Equal>
void DefineEquality(Class& cls, Equal equal, const char* doc) {
  cls.def(
      "__eq__",
      [equal](Self& self, pybind11::object other) -> pybind11::object {
        if (!pybind11::isinstance<Self>(other)) {
          return pybind11::reinterpret_borrow<pybind11::object>(
              Py_NotImplemented);
        }
        Self& that = other.cast<Self&>();
        Access access(StateOf(self), StateOf(that));
        return pybind11::bool_(equal(self, that));
      },
      pybind11::is_operator(), doc);
  cls.attr("__hash__") = pybind11::none();
}

// The times of the first and the last row, "1.5 to 9.0 min" (rows in index
// order, not sorted first); "" for a table without rows. Call with the
// method's state held.
std::string TimeSpan(CVelMarisGradientTable& table);

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_COMPONENTS_H_
