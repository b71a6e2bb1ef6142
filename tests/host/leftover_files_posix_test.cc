// The names a save gives its temporaries and second names, read back; the
// writer judged by its process; a save of a target sweeping what killed
// writers of that target left, and nothing of a live one.
#include "host/persistence/leftover_files.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "gtest/gtest.h"
#include "host/persistence/atomic_file.h"
#include "host/persistence/file_io.h"
#include "host/persistence/save_names.h"
#include "tests/host/persist_test_classes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

using test_support::ReadByteVector;
using test_support::ScratchFolder;
using test_support::WriteBytes;

namespace {

using velmaris::LeftoverName;
using Kind = LeftoverName::Kind;

// A process id that no process has now: a child that has ended and been
// waited for.
pid_t EndedPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

std::string Number(unsigned long long n) { return std::to_string(n); }

TEST(LeftoverNameTest, NamesAreReadBackAndOthersRefused) {
  struct Case {
    const char* m_Name;
    bool m_Ours;
    Kind m_Kind;
    const char* m_Target;
    std::uint64_t m_Pid;
    std::uint64_t m_Start;
  };
  const Case kCases[] = {
      {"m.vmm.tmp123.456.7", true, Kind::kTemporary, "m.vmm", 123, 456},
      {"m.vmm.old123.456.0", true, Kind::kSecondName, "m.vmm", 123, 456},
      {"m.vmm.tmp123.7", true, Kind::kTemporary, "m.vmm", 123, 0},  // earlier form
      {"a.tmp1.vmm.tmp9.8.7", true, Kind::kTemporary, "a.tmp1.vmm", 9, 8},
      {"m.vmm", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmp", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmp12", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmp12.", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmp1..2", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmp1.2.3.4", false, Kind::kTemporary, "", 0, 0},
      {".tmp1.2", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmp0.2", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.bak1.2", false, Kind::kTemporary, "", 0, 0},
      {"m.vmm.tmpx1.2", false, Kind::kTemporary, "", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.m_Name);
    LeftoverName name;
    ASSERT_EQ(velmaris::ParseLeftoverName(c.m_Name, &name), c.m_Ours);
    if (!c.m_Ours) continue;
    EXPECT_EQ(name.m_Kind, c.m_Kind);
    EXPECT_EQ(name.m_Target, c.m_Target);
    EXPECT_EQ(name.m_Pid, c.m_Pid);
    EXPECT_EQ(name.m_Start, c.m_Start);
  }
  // The names this process makes read back as its own.
  LeftoverName own;
  ASSERT_TRUE(velmaris::ParseLeftoverName(
      velmaris::TemporaryNameFor("m.vmm", 5), &own));
  EXPECT_EQ(own.m_Pid, static_cast<std::uint64_t>(::getpid()));
  EXPECT_FALSE(velmaris::LeftoverWriterGone("m.vmm", own));
}

TEST(LeftoverNameTest, AWriterIsGoneWhenItsProcessEndedOrItsIdWasGivenAgain) {
  LeftoverName own;
  ASSERT_TRUE(velmaris::ParseLeftoverName(
      velmaris::SecondNameFor("m.vmm", 1), &own));
  EXPECT_FALSE(velmaris::LeftoverWriterGone("m.vmm", own));
  if (own.m_Start != 0) {
    LeftoverName reused = own;
    reused.m_Start = own.m_Start + 1;  // this pid, but a process started later
    EXPECT_TRUE(velmaris::LeftoverWriterGone("m.vmm", reused));
  }
  LeftoverName ended = own;
  ended.m_Pid = static_cast<std::uint64_t>(EndedPid());
  EXPECT_TRUE(velmaris::LeftoverWriterGone("m.vmm", ended));
  // An earlier-form name of a live process cannot be judged: it stays.
  LeftoverName earlier = own;
  earlier.m_Start = 0;
  EXPECT_FALSE(velmaris::LeftoverWriterGone("m.vmm", earlier));
}

// A writer stopped by a signal (state T) comes back and goes on writing; one
// that ended and was not yet waited for (state Z) never writes again. Each
// child names its leftover itself, so that the name carries its own start.
TEST(LeftoverNameTest, AStoppedWriterIsAliveAndAnUnreapedOneIsGone) {
  struct Case {
    const char* m_Name;
    bool m_Stop;  // else the child ends at once
    bool m_Gone;
  };
  const Case kCases[] = {{"stopped", true, false}, {"ended, not waited for", false, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.m_Name);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string name = velmaris::SecondNameFor("m.vmm", 1);
      const char end = '\n';
      if (::write(channel[1], name.data(), name.size()) < 0 ||
          ::write(channel[1], &end, 1) < 0) {
        ::_exit(1);
      }
      if (c.m_Stop) ::raise(SIGSTOP);
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string name;
    char ch = 0;
    while (::read(channel[0], &ch, 1) == 1 && ch != '\n') name += ch;
    ::close(channel[0]);
    int status = 0;
    // Stopped, or ended: either way no longer running, and not reaped.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info,
                       (c.m_Stop ? WSTOPPED : WEXITED) | WNOWAIT),
              0);
    LeftoverName parsed;
    ASSERT_TRUE(velmaris::ParseLeftoverName(name, &parsed)) << name;
    ASSERT_EQ(parsed.m_Pid, static_cast<std::uint64_t>(pid));
    EXPECT_EQ(velmaris::LeftoverWriterGone("m.vmm", parsed), c.m_Gone);
    if (c.m_Stop) ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
}

TEST(LeftoverSweepTest, ASaveRemovesWhatEndedWritersOfItsTargetLeftAndNothingElse) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string target = folder.File("m.vmm");
  const std::string dead = Number(static_cast<unsigned long long>(EndedPid()));
  LeftoverName own;
  ASSERT_TRUE(velmaris::ParseLeftoverName(
      velmaris::TemporaryNameFor("m.vmm", 900), &own));
  const std::string live = Number(own.m_Pid) + "." + Number(own.m_Start);
  const std::set<std::string> gone = {
      "m.vmm.tmp" + dead + ".1.0", "m.vmm.old" + dead + ".1.3",
      "m.vmm.tmp" + dead + ".4"};
  const std::set<std::string> kept = {
      "m.vmm",
      "m.vmm.tmp" + live + ".900",       // a live writer's
      "other.vmm.tmp" + dead + ".1.0",   // another target's
      "m.vmm.tmp" + dead + ".x",         // not one of ours
      "notes.txt"};
  for (const std::string& name : gone) WriteBytes(folder.File(name), Bytes{1});
  for (const std::string& name : kept) WriteBytes(folder.File(name), Bytes{1});
  const Bytes bytes{9, 9};
  ASSERT_TRUE(
      velmaris::WriteFileAtomically(target, bytes.data(), bytes.size()).Ok());
  EXPECT_EQ(folder.Names(), std::vector<std::string>(kept.begin(), kept.end()));
  EXPECT_EQ(ReadByteVector(target), bytes);
}

}  // namespace
