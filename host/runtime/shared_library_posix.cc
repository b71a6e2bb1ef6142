/*
 * Drives dlopen, dlsym and dlclose through one stored handle, turning failures into false or null
 * plus a text in m_LastError. The operations empty dlerror before their system call, so the reason
 * quoted belongs to that call.
 */
#include "host/runtime/shared_library.h"

#include <dlfcn.h>

namespace velmaris {

namespace {

// Reading dlerror also clears it, so call this once per failure.
std::string SystemReason() {
  const char* reason = dlerror();
  return reason != nullptr ? reason : "unknown reason";
}

}  // namespace

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const std::string& path) {
  Close();
  m_LastError.clear();
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    m_LastError = "cannot load " + path + ": " + SystemReason();
    return false;
  }
  m_Handle = handle;
  m_Path = path;
  return true;
}

bool SharedLibrary::Close() {
  if (m_Handle == nullptr) return true;
  dlerror();
  const int failed = dlclose(m_Handle);
  // Dropped even when dlclose fails, so the destructor does not try again.
  m_Handle = nullptr;
  if (failed != 0) {
    m_LastError = "cannot unload " + m_Path + ": " + SystemReason();
    return false;
  }
  return true;
}

void* SharedLibrary::Symbol(const std::string& name) {
  if (m_Handle == nullptr) {
    m_LastError = "no library is loaded";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(m_Handle, name.c_str());
  if (address == nullptr) {
    m_LastError = "no symbol " + name + " in " + m_Path + ": " + SystemReason();
  }
  return address;
}

}  // namespace velmaris
