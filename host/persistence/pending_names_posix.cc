#include "host/persistence/pending_names.h"
#include "host/persistence/save_names.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace velmaris {
namespace {

// The handler reads the table while a save may be writing it: each slot is
// claimed, filled and only then published through its state word, which is
// lock-free and so safe to read in a handler.
enum SlotState : int { kFree = 0, kFilling = 1, kHeld = 2 };

constexpr int kSlots = 32;
constexpr std::size_t kPathBytes = 4096;

struct Slot {
  std::atomic<int> m_State{kFree};
  char m_Path[kPathBytes];
};

Slot g_slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler needs a lock-free state word");

extern "C" void RemovePendingAndExit(int signal_number) {
  for (Slot& slot : g_slots) {
    if (slot.m_State.load(std::memory_order_acquire) == kHeld) {
      (void)::unlink(slot.m_Path);
    }
  }
  ::_exit(128 + signal_number);
}

}  // namespace

void NotePendingName(const std::string& path) {
  if (path.empty() || path.size() >= kPathBytes) return;
  for (Slot& slot : g_slots) {
    int expected = kFree;
    if (slot.m_State.compare_exchange_strong(expected, kFilling,
                                             std::memory_order_acquire)) {
      std::memcpy(slot.m_Path, path.c_str(), path.size() + 1);
      slot.m_State.store(kHeld, std::memory_order_release);
      return;
    }
  }
}

void ForgetPendingName(const std::string& path) {
  for (Slot& slot : g_slots) {
    if (slot.m_State.load(std::memory_order_acquire) != kHeld) continue;
    if (std::strcmp(slot.m_Path, path.c_str()) != 0) continue;
    int expected = kHeld;
    if (slot.m_State.compare_exchange_strong(expected, kFilling,
                                             std::memory_order_acquire)) {
      // Still ours and the same name: free it.
      if (std::strcmp(slot.m_Path, path.c_str()) == 0) {
        slot.m_State.store(kFree, std::memory_order_release);
        return;
      }
      slot.m_State.store(kHeld, std::memory_order_release);
    }
  }
}

void RemovePendingFilesOnSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = RemovePendingAndExit;
    sigfillset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      // A signal the program was started to ignore (nohup, a background
      // job) stays ignored.
      struct sigaction previous;
      if (::sigaction(signal_number, nullptr, &previous) == 0 &&
          previous.sa_handler == SIG_IGN) {
        continue;
      }
      (void)::sigaction(signal_number, &action, nullptr);
    }
  });
}

}  // namespace velmaris
