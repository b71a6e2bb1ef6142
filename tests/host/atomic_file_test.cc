// The one road by which every whole file is replaced (velmaris::AtomicFile):
// a commit that must not replace loses a race cleanly, and a fault at any
// call of a write leaves the old file and nothing beside it.
#include "host/persistence/atomic_file.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/host/persist_test_classes.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

using test_support::ReadByteVector;
using test_support::ScratchFolder;
using test_support::WriteBytes;

namespace {

using velmaris::AtomicFile;
using Op = FaultyFileIo::Op;
using Fault = FaultyFileIo::Fault;

// Within this unnamed namespace it hides the global Text of persist_test_classes.h, which builds
// the same bytes, so unqualified calls below are not ambiguous.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

velmaris::IoResult Write(const std::string& path, const std::string& text,
                         AtomicFile::Replace replace) {
  return velmaris::WriteFileAtomically(path, text.data(), text.size(), replace);
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test writes to a path built on an
  // empty folder name.
  void SetUp() override { ASSERT_FALSE(m_Folder.Path().empty()); }

  ScratchFolder m_Folder;
  // Initialised from m_Folder, so it must stay declared after it: members are constructed in
  // declaration order.
  const std::string m_Path = m_Folder.File("out.json");
};

// The same write is tried twice on an existing file. Under kNever it reports kExists and leaves
// neither new bytes nor a temporary; under kExisting it goes through, which shows that the refusal
// came from the replace mode alone.
TEST_F(AtomicFileTest, ACommitThatMayNotReplaceLeavesAnExistingFileAlone) {
  WriteBytes(m_Path, Text("old"));
  const velmaris::IoResult result =
      Write(m_Path, "new", AtomicFile::Replace::kNever);
  EXPECT_EQ(result.m_Code, velmaris::IoResult::Code::kExists)
      << result.m_Message;
  EXPECT_EQ(ReadByteVector(m_Path), Text("old"));
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"out.json"});

  ASSERT_TRUE(Write(m_Path, "new", AtomicFile::Replace::kExisting).Ok());
  EXPECT_EQ(ReadByteVector(m_Path), Text("new"));
}

// Writers released together for one new name: in every round exactly one
// wins, the file holds its bytes whole, and the losers leave nothing.
TEST_F(AtomicFileTest, OfWritersRacingForOneNewNameExactlyOneWins) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  constexpr int kRounds = 200;
  constexpr int kWriters = 4;
  int double_wins = 0;
  int no_wins = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The name must be free at the start of each round, or the last round's file would make all
    // four writers lose.
    std::remove(m_Path.c_str());
    std::atomic<int> ready{0};
    std::vector<velmaris::IoResult> results(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      // w is captured by value because the loop goes on changing it. The rest is captured by
      // reference, which holds because every thread is joined before the round's locals go out of
      // scope.
      writers.emplace_back([&, w] {
        // Length and letter both differ per writer: writer 0 has 1000 times 'a', writer 2 has 1002
        // times 'c'. A mixed or cut file therefore matches no writer's text.
        const std::string text(1000 + static_cast<std::size_t>(w), 'a' + w);
        AtomicFile file;
        velmaris::IoResult result = file.Create(m_Path);
        if (result.Ok()) result = file.Write(text.data(), text.size());
        // Counted even when Create or Write failed; otherwise the other writers would spin for
        // ever waiting for the fourth. The wait brings all the commits close together, after the
        // slower preparation is done.
        ++ready;
        while (ready.load() < kWriters) std::this_thread::yield();
        if (result.Ok()) result = file.Commit(AtomicFile::Replace::kNever);
        // Each thread writes only its own element, and the vector is read after the joins, so it
        // needs no lock.
        results[static_cast<std::size_t>(w)] = result;
      });
    }
    for (std::thread& writer : writers) writer.join();
    int wins = 0;
    int winner = -1;
    for (int w = 0; w < kWriters; ++w) {
      const velmaris::IoResult& result = results[static_cast<std::size_t>(w)];
      if (result.Ok()) {
        ++wins;
        winner = w;
      } else {
        EXPECT_EQ(result.m_Code, velmaris::IoResult::Code::kExists)
            << result.m_Message;
      }
    }
    if (wins > 1) ++double_wins;
    if (wins == 0) ++no_wins;
    // winner names the one successful writer only when wins is 1; with none it is still -1, and
    // with several it is merely the last.
    if (wins == 1) {
      ASSERT_EQ(ReadByteVector(m_Path),
                Text(std::string(1000 + static_cast<std::size_t>(winner),
                                 static_cast<char>('a' + winner))));
    }
    ASSERT_EQ(m_Folder.Names(), std::vector<std::string>{"out.json"})
        << "round " << round;
  }
  EXPECT_EQ(double_wins, 0);
  EXPECT_EQ(no_wins, 0);
}

// Performs one write without faults and returns the calls it made, in order. The caller decides
// beforehand whether path exists, since that changes the sequence: a replace also keeps a backup.
std::vector<Op> CleanRun(FaultyFileIo& io, const std::string& path,
                         AtomicFile::Replace replace) {
  io.Reset();
  EXPECT_TRUE(Write(path, "new", replace).Ok());
  return io.Log();
}

// Turns the 1-based position n in the log into the occurrence number FailNth wants, by counting
// entries equal to the n-th among the first n. For the log {Write, Flush, Write}, n = 3 gives 2
// and n = 2 gives 1. n must lie between 1 and the log's size.
int NthOfOp(const std::vector<Op>& log, int n) {
  int k = 0;
  for (int i = 0; i < n; ++i) k += log[static_cast<std::size_t>(i)] == log[static_cast<std::size_t>(n - 1)];
  return k;
}

// The sweep that SecureFile's saves get, over the writes of everything else
// (the tool's JSON, export records and configuration files take this road).
TEST_F(AtomicFileTest, AFaultAtAnyCallOfAReplaceLeavesTheOldFile) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  WriteBytes(m_Path, Text("old"));
  const std::vector<Op> log =
      CleanRun(*io, m_Path, AtomicFile::Replace::kExisting);
  ASSERT_GE(log.size(), 7u);  // CreateTemp, Write, Flush, Close, KeepBackup, Rename, Sync
  // A single fault lets the later calls of the same kind work, while a persistent one also defeats
  // any further try.
  for (bool persistent : {false, true}) {
    for (int n = 1; n <= static_cast<int>(log.size()); ++n) {
      const Op op = log[static_cast<std::size_t>(n - 1)];
      SCOPED_TRACE(std::string(FaultyFileIo::OpName(op)) + " #" +
                   std::to_string(NthOfOp(log, n)) +
                   (persistent ? " persistently" : " once"));
      // Restored for every fault, because the clean run and the kRemove case both leave "new" in
      // the file.
      WriteBytes(m_Path, Text("old"));
      io->Reset();
      io->FailNth(op, NthOfOp(log, n), Fault::kFail, persistent);
      const velmaris::IoResult result =
          Write(m_Path, "new", AtomicFile::Replace::kExisting);
      EXPECT_EQ(io->OpenHandles(), 0u);
      if (op == Op::kRemove) {
        // Only the old file's second name failed to go: the write stands.
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(ReadByteVector(m_Path), Text("new"));
        // The second name that could not be removed is cleared by hand, so that it does not fail
        // the folder check of the next fault.
        for (const std::string& name : m_Folder.Names()) {
          if (name != "out.json") std::remove(m_Folder.File(name).c_str());
        }
        continue;
      }
      // This holds for the folder sync too, which comes after the rename: by then the name already
      // has the new bytes, so a failed write must bring the old ones back.
      EXPECT_FALSE(result.Ok());
      EXPECT_EQ(ReadByteVector(m_Path), Text("old"));
      EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"out.json"});
    }
  }
}

TEST_F(AtomicFileTest, AFaultAtAnyCallOfANewFileLeavesNoFile) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  for (AtomicFile::Replace replace :
       {AtomicFile::Replace::kExisting, AtomicFile::Replace::kNever}) {
    // The log has to be taken with the name free, so that it lists the calls of a new file.
    // CleanRun then creates the file, which is why it is removed again before each fault.
    std::remove(m_Path.c_str());
    const std::vector<Op> log = CleanRun(*io, m_Path, replace);
    for (int n = 1; n <= static_cast<int>(log.size()); ++n) {
      const Op op = log[static_cast<std::size_t>(n - 1)];
      SCOPED_TRACE(std::string(FaultyFileIo::OpName(op)) +
                   (replace == AtomicFile::Replace::kNever ? " (no replace)" : ""));
      std::remove(m_Path.c_str());
      io->Reset();
      io->FailNth(op, NthOfOp(log, n), Fault::kFail, true);
      EXPECT_FALSE(Write(m_Path, "new", replace).Ok());
      EXPECT_EQ(io->OpenHandles(), 0u);
      // Also expected when the folder sync fails after the rename, so the new file itself must go,
      // not just its temporary.
      EXPECT_TRUE(m_Folder.Names().empty());
    }
  }
}

// The road itself: a write that skipped the flush, or renamed before it,
// would pass every sweep above and lose the file at the next power cut.
TEST_F(AtomicFileTest, ACommitFlushesAndClosesBeforeItRenamesAndSyncsTheFolderAfter) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  WriteBytes(m_Path, Text("old"));
  std::vector<Op> replace = CleanRun(*io, m_Path, AtomicFile::Replace::kExisting);
  std::vector<Op> expected = {Op::kResolveLinks, Op::kCreateTemp, Op::kWrite,  Op::kFlush,
                              Op::kClose,      Op::kKeepBackup, Op::kRename,
                              Op::kSyncDirectory};
  // The old file's second name goes last, where the file system has them.
  if (replace.size() == expected.size() + 1) expected.push_back(Op::kRemove);
  EXPECT_EQ(replace, expected);

  // With nothing to replace, the expected sequence has no kKeepBackup, and kRenameNoReplace takes
  // the place of kRename.
  std::remove(m_Path.c_str());
  EXPECT_EQ(CleanRun(*io, m_Path, AtomicFile::Replace::kNever),
            (std::vector<Op>{Op::kResolveLinks, Op::kCreateTemp, Op::kWrite, Op::kFlush,
                             Op::kClose, Op::kRenameNoReplace, Op::kSyncDirectory}));
}

// Each call is interrupted once, where the write must still succeed, and then without end, where
// it must give up within kMaxRetries calls and leave the old file.
TEST_F(AtomicFileTest, InterruptedCallsAreMadeAgainAndBoundedWhenTheyNeverEnd) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  WriteBytes(m_Path, Text("old"));
  for (Op op : {Op::kCreateTemp, Op::kWrite, Op::kFlush, Op::kRename}) {
    SCOPED_TRACE(FaultyFileIo::OpName(op));
    io->Reset();
    io->FailNth(op, 1, Fault::kInterrupt);
    ASSERT_TRUE(Write(m_Path, "new", AtomicFile::Replace::kExisting).Ok());
    EXPECT_EQ(ReadByteVector(m_Path), Text("new"));
    // The retried write has just succeeded, so the old bytes are put back for the endless case to
    // preserve.
    WriteBytes(m_Path, Text("old"));
    io->Reset();
    io->FailNth(op, 1, Fault::kInterrupt, true);
    EXPECT_FALSE(Write(m_Path, "new", AtomicFile::Replace::kExisting).Ok());
    EXPECT_LE(io->Calls(op), AtomicFile::kMaxRetries);
    EXPECT_EQ(ReadByteVector(m_Path), Text("old"));
    EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"out.json"});
  }
}

}  // namespace
