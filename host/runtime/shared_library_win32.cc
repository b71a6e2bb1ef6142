/*
 * Drives LoadLibrary, GetProcAddress and FreeLibrary through one stored module handle. Failures
 * come back as false or null, with the text of GetLastError added to m_LastError.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "host/runtime/shared_library.h"
#include "host/runtime/windows_error.h"

namespace velmaris {

namespace {

std::string SystemReason() {
  return velmaris::WindowsErrorText(GetLastError());
}

HMODULE ToModule(void* handle) { return static_cast<HMODULE>(handle); }

}  // namespace

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const std::string& path) {
  Close();
  m_LastError.clear();
  // No error dialog for a missing or damaged DLL: the caller reports it.
  // The thread's own mode, so that other threads keep theirs.
  DWORD previous_mode = 0;
  const BOOL mode_set = SetThreadErrorMode(
      SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
  HMODULE module = LoadLibraryA(path.c_str());
  // Taken before the error mode is put back, because a later system call may overwrite the
  // thread's last error.
  const std::string reason = module == nullptr ? SystemReason() : "";
  // Restored only if the change succeeded; otherwise previous_mode was not filled in.
  if (mode_set) SetThreadErrorMode(previous_mode, nullptr);
  if (module == nullptr) {
    m_LastError = "cannot load " + path + ": " + reason;
    return false;
  }
  m_Handle = module;
  m_Path = path;
  return true;
}

bool SharedLibrary::Close() {
  if (m_Handle == nullptr) return true;
  HMODULE module = ToModule(m_Handle);
  // Cleared before FreeLibrary, so even a refused unload leaves the object closed and the
  // destructor does not try again.
  m_Handle = nullptr;
  if (!FreeLibrary(module)) {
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
  FARPROC address = GetProcAddress(ToModule(m_Handle), name.c_str());
  if (address == nullptr) {
    m_LastError = "no symbol " + name + " in " + m_Path + ": " + SystemReason();
    return nullptr;
  }
  // FARPROC is a function pointer, which static_cast cannot turn into void*.
  return reinterpret_cast<void*>(address);
}

}  // namespace velmaris
