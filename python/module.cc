/*
 * Fills the Python extension module through a run of binders, which share it and can build on what
 * earlier ones registered.
 */
#include <pybind11/pybind11.h>

#include "python/bindings.h"

PYBIND11_MODULE(_velmaris, module) {
  module.doc() =
      "The instrument method of one liquid-chromatography line (VelMaris "
      "pump, Tavik autosampler, VelMaris UV detector), from the method "
      "library itself.";
  velmaris_python::AddExceptions(module);
  velmaris_python::BindComponents(module);
  velmaris_python::BindTable(module);
  velmaris_python::BindMethod(module);
  velmaris_python::BindConfiguration(module);
  velmaris_python::BindExtras(module);
  velmaris_python::BindEdit(module);
  velmaris_python::BindMethodDict(module);
  velmaris_python::BindAudit(module);
  // Adds summary() to the module's Method class, so Method must be registered by now.
  velmaris_python::BindTransfer(module);
}
