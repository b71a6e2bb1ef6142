// velmaris.use_registry_file / use_memory_registry / use_embedded_default /
// configuration(): which configuration store the library reads.
//
// At import the module chooses as the tool does: the file named by the
// environment variable VELMARIS_REGISTRY, else the embedded default of a
// whole line (host/configuration/whole_line_default.h). The store is the
// process's one installed RegistryBackend, read anew at every print and
// every new method.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/configuration/file_registry.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/configuration/whole_line_default.h"
#include "python/bindings.h"
#include "python/values.h"

namespace py = pybind11;

namespace velmaris_python {

namespace {

// Kept only for configuration() to report. The library reads the installed backend and not this,
// so whoever installs a backend must update both.
struct Choice {
  std::string m_Source;  // "embedded default", "file" or "memory"
  std::string m_Path;    // the file's, as the file system's bytes
};

Choice& Current() {
  static Choice choice;
  return choice;
}

// Builds a new registry on each call, so values that use_memory_registry sets over the defaults do
// not show up in a later embedded default.
std::shared_ptr<velmaris::MemoryRegistry> DefaultRegistry() {
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  for (const velmaris::RegistryEntry& entry :
       velmaris::WholeLineDefaultEntries()) {
    registry->Set(entry.m_Key, entry.m_Name, entry.m_Value);
  }
  return registry;
}

void UseEmbeddedDefault() {
  velmaris::SetRegistryBackend(DefaultRegistry());
  Current() = Choice{"embedded default", std::string()};
}

// Installs the file only after it has been opened and parsed, so a failure leaves the previous
// store and Current() as they were.
void UseFile(const std::string& native) {
  std::FILE* probe = std::fopen(native.c_str(), "rb");
  if (probe == nullptr) {
    // The tuple becomes the arguments of the exception: errno 2 (ENOENT), message and file name,
    // which fills `errno` and `filename` in Python. fsdecode is used because the path is in the
    // file system's bytes, which need not be UTF-8.
    PyErr_SetObject(PyExc_FileNotFoundError,
                    py::make_tuple(2, "configuration file not found",
                                   py::module_::import("os").attr("fsdecode")(
                                       py::bytes(native)))
                        .ptr());
    throw py::error_already_set();
  }
  std::fclose(probe);
  auto backend = std::make_shared<velmaris::FileRegistry>(native);
  // The returned list is not used; the call is there so that LastError() can tell about a file
  // that does not parse before it is installed.
  backend->List();
  if (!backend->LastError().empty()) {
    throw py::value_error("configuration " + backend->LastError());
  }
  velmaris::SetRegistryBackend(backend);
  Current() = Choice{"file", native};
}

// "Gradient", "Column\CRP" (below the line's configuration key), or a
// whole path "Inlets\...\Name", with or without "HKEY_LOCAL_MACHINE\".
void SplitPath(std::string path, std::string* key, std::string* name) {
  // Example: "HKEY_LOCAL_MACHINE\Inlets\InletKernel\Instruments\PUMP\Make" loses its root and
  // gives the key "Inlets\InletKernel\Instruments\PUMP" and the name "Make". "Column\CRP" gives
  // the configuration key followed by "\Column", and the name "CRP".
  const std::string root = "HKEY_LOCAL_MACHINE\\";
  using velmaris::RegistryBackend;
  if (RegistryBackend::StartsWithName(path, root)) {
    path = path.substr(root.size());
  }
  if (!RegistryBackend::StartsWithName(path, "Inlets\\")) {
    path = std::string(velmaris::kConfigurationKey) + "\\" + path;
  }
  // A backslash is found in any case: the path either starts with "Inlets\" or has just had the
  // configuration key and a backslash put in front.
  const std::size_t last = path.rfind('\\');
  *key = path.substr(0, last);
  *name = path.substr(last + 1);
  // Reached by an empty path as well as by one that ends in a backslash, such as "Column\".
  if (name->empty()) throw py::value_error("a registry path ends in a value name");
}

// The Python type picks the registry type. bool is a subclass of int, so True is stored as the
// dword 1.
velmaris::RegistryValue ValueOf(py::handle value, const std::string& path) {
  if (PyBool_Check(value.ptr()) || PyLong_Check(value.ptr())) {
    const long long number = value.cast<long long>();
    // Accepts the signed and the unsigned 32-bit range together. A negative number keeps its bit
    // pattern, so -1 is stored as 4294967295.
    if (number < INT32_MIN || number > UINT32_MAX) {
      throw py::value_error(path + ": " + std::to_string(number) +
                            " does not fit a dword");
    }
    return velmaris::RegistryValue::Dword(static_cast<std::uint32_t>(number));
  }
  if (PyFloat_Check(value.ptr())) {
    // Doubles are read from a text value.
    return velmaris::RegistryValue::String(std::string(py::repr(value)));
  }
  if (PyBytes_Check(value.ptr())) {
    return velmaris::RegistryValue::Binary(
        std::string(py::reinterpret_borrow<py::bytes>(value)));
  }
  return velmaris::RegistryValue::String(ToText(value, path.c_str()));
}

// Not an exact inverse of ValueOf: a float was stored as text and comes back as a str.
py::object ValueObject(const velmaris::RegistryValue& value) {
  switch (value.m_Type) {
    case velmaris::RegistryValue::Type::kString:
      return TextObject(value.m_Text);
    case velmaris::RegistryValue::Type::kDword:
      return py::int_(value.m_Dword);
    case velmaris::RegistryValue::Type::kBinary:
      return py::bytes(value.m_Text);
  }
  return py::none();
}

}  // namespace

// Chooses the store before defining the functions. An empty VELMARIS_REGISTRY counts as unset, and
// an error from UseFile is not caught here, so a bad file named there is reported and not replaced
// by the default.
void BindConfiguration(py::module_& module) {
  const char* named = std::getenv("VELMARIS_REGISTRY");
  if (named != nullptr && *named != '\0') {
    UseFile(named);
  } else {
    UseEmbeddedDefault();
  }

  module.def(
      "use_registry_file",
      [](py::handle path) { UseFile(PathBytes(path)); }, py::arg("path"),
      "Reads the configuration from a REGEDIT4-style file (as `lcmethod "
      "config init` writes it). The file must exist (FileNotFoundError) and "
      "parse (ValueError naming the line); the one value the library ever "
      "writes, the default gradient type, is written back to it.");
  module.def(
      "use_memory_registry",
      [](py::object values, bool defaults) {
        // The registry is filled completely before it is installed, so a bad path or value raises
        // with the previous store still in use.
        auto registry = defaults ? DefaultRegistry()
                                 : std::make_shared<velmaris::MemoryRegistry>();
        if (!values.is_none()) {
          for (auto item : py::dict(values)) {
            const std::string path = ToText(item.first, "path");
            std::string key;
            std::string name;
            SplitPath(path, &key, &name);
            registry->Set(key, name, ValueOf(item.second, path));
          }
        }
        velmaris::SetRegistryBackend(registry);
        Current() = Choice{"memory", std::string()};
      },
      py::arg("values") = py::none(), py::kw_only(), py::arg("defaults") = true,
      "Reads the configuration from memory: the embedded default (or, "
      "with defaults=False, nothing) with `values` set over it. Keys are "
      "value paths: 'Gradient', 'Sampler Type', 'Column\\\\CRP' (below the "
      "line's configuration key) or whole paths below HKEY_LOCAL_MACHINE "
      "('Inlets\\\\InletKernel\\\\Instruments\\\\PUMP\\\\Make'). An int is "
      "stored as a dword, a str as a text (a float as its text), bytes as "
      "binary.");
  module.def("use_embedded_default", &UseEmbeddedDefault,
             "Reads the configuration from the embedded default of a whole "
             "line: pump 'VelMaris', autosampler 'Tavik', one UV detector "
             "'VelMaris', gradient type 4, sampler type 'TAVIK Carousel'.");
  module.def(
      "configuration",
      []() {
        // A fresh dictionary on each call, so changing it does not change the store. Its keys
        // carry the full registry key: a value set as "Gradient" is listed below the line's
        // configuration key.
        py::dict values;
        for (const velmaris::RegistryEntry& entry :
             velmaris::CurrentRegistryBackend()->List()) {
          values[TextObject(entry.m_Key + "\\" + entry.m_Name)] =
              ValueObject(entry.m_Value);
        }
        py::dict result;
        result["source"] = Current().m_Source;
        // The path is empty for the embedded default and for memory, and both report None.
        result["path"] =
            Current().m_Path.empty()
                ? py::object(py::none())
                : py::module_::import("os").attr("fsdecode")(
                      py::bytes(Current().m_Path));
        result["values"] = values;
        return result;
      },
      "The configuration in use: {'source': 'embedded default' | 'file' | "
      "'memory', 'path': the file or None, 'values': {path: value}}.");
}

}  // namespace velmaris_python
