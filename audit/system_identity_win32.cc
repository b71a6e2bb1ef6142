/*
 * Reads the user and host names as UTF-16 and converts them to UTF-8, with fixed words when a call
 * fails or the name is empty.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "audit/system_identity.h"

namespace velmaris {

namespace {

std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  // This call only measures; the explicit length keeps a terminating zero out of the count.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string SystemUserName() {
  wchar_t name[257] = {};
  DWORD length = 257;
  // GetUserNameW counts the terminating zero in length, so 1 means an empty name;
  // GetComputerNameExW does not count it on success.
  if (!GetUserNameW(name, &length) || length <= 1) return "unknown user";
  return Utf8(name, static_cast<int>(length - 1));
}

std::string SystemHostName() {
  wchar_t name[256] = {};
  DWORD length = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length) || length == 0) {
    return "unknown host";
  }
  return Utf8(name, static_cast<int>(length));
}

}  // namespace velmaris
