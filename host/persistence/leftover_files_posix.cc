#include "host/persistence/leftover_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "host/persistence/save_names.h"
#include "host/report/format.h"

namespace velmaris {
namespace {

// Reads a process's state letter and start time (field 22 of
// /proc/PID/stat, clock ticks since boot). False where there is no such
// file: no such process, or no /proc.
bool ProcessStat(std::uint64_t pid, char* state, std::uint64_t* start) {
  std::string path = "/proc/" + FormatDecimal(static_cast<unsigned long long>(pid)) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  std::size_t have = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer + have, sizeof buffer - 1 - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
    if (have == sizeof buffer - 1) break;
  }
  ::close(fd);
  buffer[have] = '\0';
  // The command name may hold blanks and parentheses: fields count from the
  // last ')'.
  const char* p = std::strrchr(buffer, ')');
  if (p == nullptr) return false;
  ++p;
  int field = 2;
  std::uint64_t value = 0;
  bool in_number = false;
  for (; *p != '\0'; ++p) {
    if (*p == ' ') {
      if (in_number && field == 22) break;
      ++field;
      in_number = false;
      value = 0;
      continue;
    }
    if (field == 3 && !in_number) *state = *p;
    if (field == 22 && *p >= '0' && *p <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(*p - '0');
      in_number = true;
    }
  }
  if (field != 22 || !in_number) return false;
  *start = value;
  return true;
}

// Cached per process id: a child made by fork() has a start of its own.
std::uint64_t OwnStart() {
  static std::atomic<pid_t> cached_pid{0};
  static std::atomic<std::uint64_t> cached_start{0};
  const pid_t pid = ::getpid();
  if (cached_pid.load(std::memory_order_acquire) == pid) {
    return cached_start.load(std::memory_order_relaxed);
  }
  char state = 0;
  std::uint64_t start = 0;
  if (!ProcessStat(static_cast<std::uint64_t>(pid), &state, &start)) start = 0;
  cached_start.store(start, std::memory_order_relaxed);
  cached_pid.store(pid, std::memory_order_release);
  return start;
}

bool ParseNumber(const std::string& text, std::size_t begin, std::size_t end,
                 std::uint64_t* value) {
  if (begin >= end || end - begin > 19) return false;
  std::uint64_t v = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  *value = v;
  return true;
}

std::string Name(const std::string& target, const char* kind,
                 std::uint64_t n) {
  return target + kind +
         FormatDecimal(static_cast<unsigned long long>(::getpid())) + "." +
         FormatDecimal(static_cast<unsigned long long>(OwnStart())) + "." +
         FormatDecimal(static_cast<unsigned long long>(n));
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, std::uint64_t n) {
  return Name(target, ".tmp", n);
}

std::string SecondNameFor(const std::string& target, std::uint64_t n) {
  return Name(target, ".old", n);
}

bool ParseLeftoverName(const std::string& name, LeftoverName* out) {
  // From the end: the numbers, then ".tmp" or ".old", then the target.
  std::size_t dots[2];
  int count = 0;
  std::size_t pos = name.size();
  while (pos > 0) {
    const char c = name[pos - 1];
    if (c >= '0' && c <= '9') {
      --pos;
    } else if (c == '.' && count < 2) {
      dots[count++] = pos - 1;
      --pos;
    } else {
      break;
    }
  }
  // `pos` is where the first number starts; the three letters and a dot
  // stand before it.
  if (count < 1 || pos < 5 || name[pos - 4] != '.') return false;
  const std::string kind = name.substr(pos - 3, 3);
  if (kind != "tmp" && kind != "old") return false;
  // A trailing '.' or two dots in a row leave an empty number.
  std::uint64_t numbers[3] = {0, 0, 0};
  std::size_t begin = pos;
  for (int i = count - 1; i >= -1; --i) {
    const std::size_t end = i >= 0 ? dots[i] : name.size();
    if (!ParseNumber(name, begin, end, &numbers[count - 1 - i])) return false;
    begin = end + 1;
  }
  LeftoverName parsed;
  parsed.m_Kind = kind == "tmp" ? LeftoverName::Kind::kTemporary
                                : LeftoverName::Kind::kSecondName;
  parsed.m_Target = name.substr(0, pos - 4);
  parsed.m_Pid = numbers[0];
  parsed.m_Start = count == 2 ? numbers[1] : 0;
  if (parsed.m_Target.empty() || parsed.m_Pid == 0) return false;
  *out = parsed;
  return true;
}

bool LeftoverWriterGone(const std::string& /*path*/,
                        const LeftoverName& name) {
  if (name.m_Pid == 0 ||
      name.m_Pid > static_cast<std::uint64_t>(static_cast<pid_t>(~0u >> 1))) {
    return false;
  }
  const pid_t pid = static_cast<pid_t>(name.m_Pid);
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  char state = 0;
  std::uint64_t start = 0;
  if (!ProcessStat(name.m_Pid, &state, &start)) return false;
  // A process that ended but was not yet waited for writes nothing more.
  if (state == 'Z' || state == 'X') return true;
  return name.m_Start != 0 && start != name.m_Start;
}

}  // namespace velmaris
