// The parts of the module `velmaris._velmaris`, each adding its classes and
// functions to the module object; module.cc calls them in this order.
#ifndef VELMARIS_PYTHON_BINDINGS_H_
#define VELMARIS_PYTHON_BINDINGS_H_

#include <pybind11/pybind11.h>

namespace velmaris_python {

void AddExceptions(pybind11::module_& module);    // errors.cc
void BindComponents(pybind11::module_& module);   // components.cc
void BindTable(pybind11::module_& module);        // table.cc
void BindMethod(pybind11::module_& module);       // method.cc
void BindConfiguration(pybind11::module_& module);  // configuration.cc
void BindExtras(pybind11::module_& module);       // extras.cc
void BindEdit(pybind11::module_& module);         // edit.cc
void BindMethodDict(pybind11::module_& module);   // method_dict.cc
void BindAudit(pybind11::module_& module);        // audit.cc
void BindTransfer(pybind11::module_& module);     // transfer.cc

}  // namespace velmaris_python

#endif  // VELMARIS_PYTHON_BINDINGS_H_
