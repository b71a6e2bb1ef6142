// A shared library loaded at run time (a .so through dlopen, a DLL through
// LoadLibrary), unloaded when the object goes or Close is called. Loading
// runs the library's own load step, which registers it with the framework
// (host/framework.h); unloading runs its unload step.
//
// One implementation per platform: shared_library_posix.cc,
// shared_library_win32.cc.
#ifndef VELMARIS_HOST_SHARED_LIBRARY_H_
#define VELMARIS_HOST_SHARED_LIBRARY_H_

#include <string>

#include "host/runtime/export.h"

namespace velmaris {

class VELMARIS_HOST_API SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // Loads the library at `path`, closing any loaded before. False, with
  // LastError() set, when it cannot be loaded.
  bool Open(const std::string& path);
  // Unloads it. False, with LastError() set, when the platform refused.
  bool Close();
  bool IsOpen() const { return m_Handle != nullptr; }

  // The address of an exported symbol, or null (LastError() set).
  void* Symbol(const std::string& name);

  // "cannot load <path>: <the system's reason>"
  const std::string& LastError() const { return m_LastError; }

 private:
  void* m_Handle = nullptr;
  std::string m_Path;
  std::string m_LastError;
};

}  // namespace velmaris

#endif  // VELMARIS_HOST_SHARED_LIBRARY_H_
