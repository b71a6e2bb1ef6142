/*
 * Builds the names of a save's side files and takes them apart again, with the writer's process id
 * in hex as the link between both directions. The two name builders and ParseLeftoverName must
 * change together, or leftovers are no longer recognised. LeftoverWriterGone then takes the parsed
 * id and asks the system about that process, answering false where it cannot tell.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "host/persistence/leftover_files.h"
#include "host/persistence/save_names.h"

namespace velmaris {
namespace {

// Lowest digit first, each put in front: 420 gives "4", "a4", "1a4". The loop runs at least once,
// so 0 becomes "0" and not an empty text, which ParseHex would refuse.
std::string Hex(std::uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

// Accepts just what Hex writes, so capital digits fail. Sixteen digits fill 64 bits exactly; a
// longer text would push the top ones out.
bool ParseHex(const std::string& text, std::uint64_t* value) {
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    v = (v << 4) | static_cast<std::uint64_t>(digit);
  }
  *value = v;
  return true;
}

// The folder part of `path` including its separator, or "" for a bare name.
std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) return path.substr(0, cut + 1);
  // A drive without a separator, as in "C:a.m", counts as the folder "C:", so that the "~" goes
  // before "a.m" and not before the drive.
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return std::string();
}

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
         time.dwLowDateTime;
}

}  // namespace

// The "~" belongs to the bare name, so the folder is split off first; the temporary lands in the
// target's own folder.
std::string TemporaryNameFor(const std::string& target, std::uint64_t n) {
  const std::string folder = FolderOf(target);
  return folder + "~" + target.substr(folder.size()) + "." +
         Hex(GetCurrentProcessId()) + "." + Hex(n) + ".tmp";
}

std::string SecondNameFor(const std::string& target, std::uint64_t n) {
  return target + ".old" + Hex(GetCurrentProcessId()) + "." + Hex(n);
}

bool ParseLeftoverName(const std::string& name, LeftoverName* out) {
  LeftoverName parsed;
  std::string rest;
  // More than five characters leaves at least one between "~" and ".tmp".
  if (name.size() > 5 && name[0] == '~' &&
      name.compare(name.size() - 4, 4, ".tmp") == 0) {
    // ~TARGET.<pid>.<x>.tmp
    const std::string inner = name.substr(1, name.size() - 5);
    // Split from the right, since the target may hold dots itself: "Foo.m.1a4.2" gives number 2,
    // process id 0x1a4 (420) and target "Foo.m".
    const std::size_t last = inner.rfind('.');
    if (last == std::string::npos || last == 0) return false;
    const std::size_t pid_dot = inner.rfind('.', last - 1);
    if (pid_dot == std::string::npos || pid_dot == 0) return false;
    std::uint64_t number = 0;
    if (!ParseHex(inner.substr(last + 1), &number) ||
        !ParseHex(inner.substr(pid_dot + 1, last - pid_dot - 1),
                  &parsed.m_Pid)) {
      return false;
    }
    parsed.m_Kind = LeftoverName::Kind::kTemporary;
    parsed.m_Target = inner.substr(0, pid_dot);
  } else {
    // TARGET.old<pid>.<n>
    const std::size_t last = name.rfind('.');
    if (last == std::string::npos || last == 0) return false;
    // The last ".old" counts, so "a.old.old1a4.2" belongs to the target "a.old".
    const std::size_t old = name.rfind(".old", last - 1);
    if (old == std::string::npos || old == 0) return false;
    std::uint64_t number = 0;
    if (!ParseHex(name.substr(last + 1), &number) ||
        !ParseHex(name.substr(old + 4, last - old - 4), &parsed.m_Pid)) {
      return false;
    }
    parsed.m_Kind = LeftoverName::Kind::kSecondName;
    parsed.m_Target = name.substr(0, old);
  }
  if (parsed.m_Target.empty() || parsed.m_Pid == 0) return false;
  *out = parsed;
  return true;
}

bool LeftoverWriterGone(const std::string& path, const LeftoverName& name) {
  // A parsed id may have up to 64 bits; cutting it to a DWORD would ask about an unrelated
  // process.
  if (name.m_Pid == 0 || name.m_Pid > 0xFFFFFFFFu) return false;
  // SYNCHRONIZE is needed for the wait below, the query right for GetProcessTimes.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                               FALSE, static_cast<DWORD>(name.m_Pid));
  if (process == nullptr) {
    // No such process; one that exists but may not be opened is alive.
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  // A process object can outlive its process while handles to it are open, so opening it proves
  // nothing yet. The zero timeout only polls: the object is signalled once the process has ended.
  bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  if (!gone) {
    // A process created after the file cannot have made it: the id was
    // given again.
    FILETIME created, exited, kernel, user;
    WIN32_FILE_ATTRIBUTE_DATA file;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user) &&
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &file)) {
      gone = Ticks(created) > Ticks(file.ftCreationTime);
    }
  }
  CloseHandle(process);
  return gone;
}

}  // namespace velmaris
