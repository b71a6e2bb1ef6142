#include "host/persistence/secure_file.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/runtime/framework_exception.h"
#include "tests/host/persist_test_classes.h"
#include "tests/support/faulty_file_io.h"
#include "tests/support/file_bytes.h"
#include "tests/support/reseal.h"
#include "tests/support/scratch_folder.h"

using test_support::ReadByteVector;
using test_support::Resealed;
using test_support::ScratchFolder;
using test_support::WriteBytes;

using velmaris::RoutineAddress;

namespace {

using Kind = PersistError::Kind;
using Op = FaultyFileIo::Op;
using Fault = FaultyFileIo::Fault;

class SecureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_Folder.Path().empty());
    Sample sample = FilledSample();
    ASSERT_EQ(SaveFile(sample, m_Path), 1) << sample.LastError().ToString();
    m_Saved = ReadByteVector(m_Path);
    ASSERT_GT(m_Saved.size(), 16u);
  }

  // Loads m_Path into a default Sample; returns the result and the error,
  // from the file when it refused to open, else from the object. The object
  // must be untouched whenever the load failed.
  int Load(PersistError* error) {
    Sample sample;
    SecureFile file;
    velmaris::FileException record("");
    int result = file.Open(m_Path.c_str(), 0, &record);
    if (result == 0) {
      *error = file.LastError();
      EXPECT_EQ(record.Error().m_Kind, error->m_Kind);
      EXPECT_STREQ(record.what(), error->ToString().c_str());
    } else {
      result = sample.Archive(&file, kModeLoad);
      *error = sample.LastError();
    }
    if (result <= 0) {
      EXPECT_TRUE(sample == Sample());
    }
    return result;
  }

  ScratchFolder m_Folder;
  const std::string m_Path = m_Folder.File("method.vmm");
  Bytes m_Saved;
};

TEST_F(SecureFileTest, DamagedFilesFailWithWhatAndWhere) {
  const std::size_t n = m_Saved.size();
  struct Case {
    const char* m_What;
    Bytes m_Bytes;
    Kind m_Kind;
    std::uint64_t m_Offset;
  };
  Bytes wrong_magic = m_Saved;
  wrong_magic[0] = 'X';
  Bytes newer = m_Saved;
  newer[8] = 2;
  Bytes flipped = m_Saved;
  flipped[n / 2] ^= 0x10;
  Bytes trailing = m_Saved;
  trailing.insert(trailing.end() - 4, {0, 0});
  Bytes bad_count = m_Saved;
  bad_count[12] = bad_count[13] = bad_count[14] = bad_count[15] = 0xFF;
  const Case cases[] = {
      {"empty file", {}, Kind::kBadMagic, 0},
      {"another kind of file", wrong_magic, Kind::kBadMagic, 0},
      {"cut inside the magic", Bytes(m_Saved.begin(), m_Saved.begin() + 5),
       Kind::kTruncated, 5},
      {"cut inside the header", Bytes(m_Saved.begin(), m_Saved.begin() + 14),
       Kind::kTruncated, 14},
      {"newer major version", Resealed(newer), Kind::kBadVersion, 8},
      {"one flipped bit", flipped, Kind::kBadChecksum, n - 4},
      {"cut before the checksum", Bytes(m_Saved.begin(), m_Saved.end() - 1),
       Kind::kBadChecksum, n - 5},
      {"bytes after the object", Resealed(trailing), Kind::kBadLength, n - 4},
      {"impossible field count", Resealed(bad_count), Kind::kBadCount, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_What);
    WriteBytes(m_Path, c.m_Bytes);
    PersistError error;
    EXPECT_EQ(Load(&error), 0);
    EXPECT_EQ(error.m_Kind, c.m_Kind) << error.ToString();
    EXPECT_EQ(error.m_Offset, c.m_Offset) << error.ToString();
  }

  std::filesystem::remove(m_Path);
  PersistError error;
  EXPECT_EQ(Load(&error), 0);
  EXPECT_EQ(error.m_Kind, Kind::kOpen);
  EXPECT_NE(error.ToString().find("method.vmm"), std::string::npos)
      << error.ToString();
}

TEST_F(SecureFileTest, ANewerMinorVersionStillLoads) {
  Bytes newer = m_Saved;
  newer[10] = 9;
  WriteBytes(m_Path, Resealed(newer));
  Sample sample;
  ASSERT_EQ(LoadFile(sample, m_Path), 1) << sample.LastError().ToString();
  EXPECT_TRUE(sample == FilledSample());
}

TEST_F(SecureFileTest, EveryTruncationAndEveryBitFlipFailsToLoad) {
  for (std::size_t size = 0; size < m_Saved.size(); ++size) {
    WriteBytes(m_Path, Bytes(m_Saved.begin(), m_Saved.begin() + size));
    PersistError error;
    ASSERT_EQ(Load(&error), 0) << "cut to " << size << " bytes";
  }
  for (std::size_t bit = 0; bit < m_Saved.size() * 8; ++bit) {
    Bytes flipped = m_Saved;
    flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    WriteBytes(m_Path, flipped);
    PersistError error;
    ASSERT_EQ(Load(&error), 0) << "bit " << bit;
  }
}

// A routine that throws halfway through a save.
class Throwing : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    fields[0]("Label", &m_Label, -3);
    fields[1]("Boom", RoutineAddress(&Boom), -2);
  }
  static int Boom(SecureFile*, Mode, PersistentObject*) {
    throw std::runtime_error("boom");
  }
  std::string m_Label = "never stored";
};

TEST_F(SecureFileTest, AnUnfinishedSaveLeavesTheOldFileAndNoTemporary) {
  {
    SecureFile abandoned;
    ASSERT_NE(abandoned.Open(m_Path.c_str(), 1, nullptr), 0);
    EXPECT_EQ(m_Folder.Names().size(), 2u);  // the temporary beside it
  }
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  EXPECT_EQ(ReadByteVector(m_Path), m_Saved);

  Throwing throwing;
  EXPECT_THROW(SaveFile(throwing, m_Path), std::runtime_error);
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  EXPECT_EQ(ReadByteVector(m_Path), m_Saved);

  // A run that fails (nested deeper than the framework follows) never
  // reaches the file either.
  auto deep = Chain::Make(200);
  EXPECT_EQ(SaveFile(*deep, m_Path), 0);
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  EXPECT_EQ(ReadByteVector(m_Path), m_Saved);
}

TEST_F(SecureFileTest, TargetsThatCannotBeWrittenFailCleanly) {
  const std::string folder_target = m_Folder.File("a folder");
  std::filesystem::create_directory(folder_target);
  const struct {
    const char* m_What;
    std::string m_Path;
  } cases[] = {
      {"missing parent folder", m_Folder.File("gone/method.vmm")},
      {"target is a folder", folder_target},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_What);
    {
      // Refused at Open where the platform can tell (POSIX), else when the
      // save tries to replace the target.
      SecureFile file;
      Tiny tiny;
      int result = file.Open(c.m_Path.c_str(), 1, nullptr);
      if (result != 0) result = tiny.Archive(&file, kModeSave);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(file.LastError().m_Kind, Kind::kOpen);
    }
    EXPECT_EQ(m_Folder.Names(),
              (std::vector<std::string>{"a folder", "method.vmm"}));
  }
  {
    SecureFile file;
    velmaris::FileException record("");
    EXPECT_EQ(file.Open(m_Folder.File("gone/method.vmm").c_str(), 1, &record),
              0);
    EXPECT_EQ(record.Error().m_Kind, Kind::kOpen);
    EXPECT_NE(std::string(record.what()).find("gone"), std::string::npos);
  }
  // A folder this process may not write to (not testable as root, who
  // may write anywhere).
  const std::string locked = m_Folder.File("locked");
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  const bool enforced = !std::ofstream(locked + "/probe").is_open();
  if (enforced) {
    SecureFile file;
    EXPECT_EQ(file.Open((locked + "/method.vmm").c_str(), 1, nullptr), 0);
    EXPECT_EQ(file.LastError().m_Kind, Kind::kOpen);
  }
  EXPECT_TRUE(ScratchFolder::NamesIn(locked).size() == (enforced ? 0u : 1u));

  SecureFile reading_a_folder;
  EXPECT_EQ(reading_a_folder.Open(folder_target.c_str(), 0, nullptr), 0);
#if !defined(_WIN32)
  // A FIFO nobody writes to would block a plain open for ever.
  const std::string fifo = m_Folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SecureFile reading_a_fifo;
  EXPECT_EQ(reading_a_fifo.Open(fifo.c_str(), 0, nullptr), 0);
  EXPECT_EQ(reading_a_fifo.LastError().m_Kind, Kind::kOpen);
#endif
  SecureFile bad_flags;
  EXPECT_EQ(bad_flags.Open(m_Path.c_str(), 2, nullptr), 0);
  SecureFile no_path;
  EXPECT_EQ(no_path.Open(nullptr, 0, nullptr), 0);
}

TEST_F(SecureFileTest, AReplacedFileKeepsItsPermissions) {
  namespace fs = std::filesystem;
  const fs::perms kept =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(m_Path, kept);
  if ((fs::status(m_Path).permissions() & fs::perms::all) != kept) {
    // Windows keeps no permission bits, only a read-only flag.
    GTEST_SKIP() << "the file system keeps no POSIX permission bits";
  }
  Sample other;
  ASSERT_EQ(SaveFile(other, m_Path), 1);
  EXPECT_EQ(fs::status(m_Path).permissions() & fs::perms::all, kept);
}

// Whether the platform can give `existing` a second name, so that a
// replace whose folder sync failed can be undone (FileIo::KeepBackup).
bool BackupsSupported(const std::string& existing) {
  std::string backup;
  velmaris::IoResult result =
      velmaris::PlatformFileIo()->KeepBackup(existing, &backup);
  if (result.Ok()) (void)velmaris::PlatformFileIo()->Remove(backup);
  return result.Ok();
}

// Saves a default Sample over the filled one with `io` installed.
int SaveDefault(const std::string& path) {
  Sample other;
  return SaveFile(other, path);
}

// The k-th call of the operation at log position n (1-based).
int NthOfOp(const std::vector<Op>& log, int n) {
  const Op op = log[static_cast<std::size_t>(n - 1)];
  int k = 0;
  for (int i = 0; i < n; ++i) k += log[static_cast<std::size_t>(i)] == op;
  return k;
}

TEST_F(SecureFileTest, AFaultAtAnyCallOfASaveLeavesTheOldFile) {
  Sample other;
  Bytes replaced;
  ASSERT_EQ(SaveTo(other, &replaced), 1);

  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  ASSERT_EQ(SaveDefault(m_Path), 1);
  const Bytes new_bytes = ReadByteVector(m_Path);
  const std::vector<Op> log = io->Log();
  // ResolveLinks, CreateTemp, Write, Flush, Close, KeepBackup, Rename,
  // SyncDirectory and, where there are second names, Remove (the old
  // file's).
  const bool undoable = BackupsSupported(m_Path);
  ASSERT_EQ(log.size(), undoable ? 9u : 8u);

  for (bool persistent : {false, true}) {
    for (int n = 1; n <= static_cast<int>(log.size()); ++n) {
      const Op op = log[static_cast<std::size_t>(n - 1)];
      SCOPED_TRACE(io->Describe(n) + (persistent ? " persistently" : " once"));
      WriteBytes(m_Path, m_Saved);
      io->Reset();
      io->FailNth(op, NthOfOp(log, n), Fault::kFail, persistent);
      const int result = SaveDefault(m_Path);
      EXPECT_EQ(io->OpenHandles(), 0u);
      if (op == Op::kRemove) {
        // The new file is already durable: the save stands and only the
        // old file's second name is left over.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(ReadByteVector(m_Path), new_bytes);
        EXPECT_EQ(m_Folder.Names().size(), 2u);
        for (const std::string& name : m_Folder.Names()) {
          if (name != "method.vmm") std::filesystem::remove(m_Folder.File(name));
        }
        continue;
      }
      EXPECT_EQ(result, 0);
      EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
      if (op == Op::kSyncDirectory && !undoable) {
        // Nothing to put back: the save fails, the new file stays.
        EXPECT_EQ(ReadByteVector(m_Path), new_bytes);
        continue;
      }
      EXPECT_EQ(ReadByteVector(m_Path), m_Saved);
    }
  }
}

TEST_F(SecureFileTest, AFaultAtAnyCallOfAFirstSaveLeavesNoFile) {
  const std::string fresh = m_Folder.File("fresh.vmm");
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  ASSERT_EQ(SaveDefault(fresh), 1);
  const std::vector<Op> log = io->Log();
  ASSERT_EQ(log.size(), 8u);  // no old file: nothing to remove at the end

  const bool undoable = BackupsSupported(m_Path);
  for (int n = 1; n <= static_cast<int>(log.size()); ++n) {
    const Op op = log[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE(io->Describe(n));
    std::filesystem::remove(fresh);
    io->Reset();
    io->FailNth(op, NthOfOp(log, n), Fault::kFail, true);
    EXPECT_EQ(SaveDefault(fresh), 0);
    EXPECT_EQ(io->OpenHandles(), 0u);
    if (op == Op::kSyncDirectory && !undoable) {
      // Without second names a missing target cannot be told apart from
      // an existing one, so the new file stays.
      EXPECT_EQ(m_Folder.Names(),
                (std::vector<std::string>{"fresh.vmm", "method.vmm"}));
      continue;
    }
    EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  }
}

TEST_F(SecureFileTest, InterruptionsAndShortWritesAreRetried) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  ASSERT_EQ(SaveDefault(m_Path), 1);
  const Bytes new_bytes = ReadByteVector(m_Path);
  const int calls = io->TotalCalls();

  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE(io->Describe(n));
    WriteBytes(m_Path, m_Saved);
    io->Reset();
    io->FailNthCall(n, Fault::kInterrupt);
    EXPECT_EQ(SaveDefault(m_Path), 1);
    EXPECT_EQ(ReadByteVector(m_Path), new_bytes);
    EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
    EXPECT_EQ(io->OpenHandles(), 0u);
  }

  io->Reset();
  io->FailNth(Op::kWrite, 1, Fault::kShort, true);
  EXPECT_EQ(SaveDefault(m_Path), 1);
  EXPECT_GT(io->Calls(Op::kWrite), 2);
  EXPECT_EQ(ReadByteVector(m_Path), new_bytes);

  // Interruptions without end are a failure, not a hang.
  for (Op op : {Op::kCreateTemp, Op::kWrite, Op::kFlush, Op::kRename}) {
    SCOPED_TRACE(FaultyFileIo::OpName(op));
    WriteBytes(m_Path, m_Saved);
    io->Reset();
    io->FailNth(op, 1, Fault::kInterrupt, true);
    EXPECT_EQ(SaveDefault(m_Path), 0);
    EXPECT_EQ(ReadByteVector(m_Path), m_Saved);
    EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  }
}

// A Sample several times the size of a save's chunk: a text larger than a
// chunk, and a routine whose items span several chunks, so that the
// lengths before both payloads leave long before the payloads end.
Sample LargeSample() {
  Sample sample = FilledSample();
  sample.m_Label.assign(300000, 'x');
  sample.m_Inner.m_Items.clear();
  for (int i = 0; i < 60000; ++i) {
    sample.m_Inner.m_Items.push_back(Leaf(static_cast<float>(i) * 0.5f));
  }
  return sample;
}

// The file a save must write for `object`: the envelope around the bytes
// of the in-memory encoding.
Bytes FileBytesOf(PersistentObject& object) {
  Bytes body;
  EXPECT_EQ(SaveTo(object, &body), 1);
  Encoder file;
  file.Raw(std::string("VMLCMETH")).U16(1).U16(0).Raw(body);
  return Resealed(file.Raw(Bytes(4)).m_Bytes);
}

TEST_F(SecureFileTest, ALargeSaveGoesOutInSeveralWritesOfTheSameBytes) {
  Sample large = LargeSample();
  const Bytes expected = FileBytesOf(large);
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  ASSERT_EQ(SaveFile(large, m_Path), 1) << large.LastError().ToString();
  EXPECT_EQ(ReadByteVector(m_Path), expected);
  // Each chunk goes out as it is made, through the seam.
  EXPECT_GE(io->Calls(Op::kWrite), 4);
  Sample loaded;
  ASSERT_EQ(LoadFile(loaded, m_Path), 1);
  EXPECT_TRUE(loaded == large);

  // Interrupted and short writes anywhere in the file still give its bytes.
  const int writes = io->Calls(Op::kWrite);
  for (Fault fault : {Fault::kInterrupt, Fault::kShort}) {
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      WriteBytes(m_Path, m_Saved);
      io->Reset();
      io->FailNth(Op::kWrite, n, fault);
      EXPECT_EQ(SaveFile(large, m_Path), 1);
      EXPECT_EQ(ReadByteVector(m_Path), expected);
      EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
    }
  }
}

TEST_F(SecureFileTest, AFailedWriteAnywhereInALargeSaveLeavesTheOldFile) {
  Sample large = LargeSample();
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  ASSERT_EQ(SaveFile(large, m_Path), 1);
  const int writes = io->Calls(Op::kWrite);
  ASSERT_GE(writes, 4);
  for (bool persistent : {false, true}) {
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) +
                   (persistent ? " and every later one" : " once"));
      WriteBytes(m_Path, m_Saved);
      io->Reset();
      io->FailNth(Op::kWrite, n, Fault::kFail, persistent);
      SecureFile file;
      ASSERT_NE(file.Open(m_Path.c_str(), 1, nullptr), 0);
      EXPECT_EQ(large.Archive(&file, kModeSave), 0);
      EXPECT_EQ(large.LastError().m_Kind, Kind::kOpen);
      // Nothing more is written after the failed call, and the error
      // names the file.
      EXPECT_EQ(io->Calls(Op::kWrite), n);
      EXPECT_NE(large.LastError().m_Message.find(m_Path), std::string::npos)
          << large.LastError().ToString();
      EXPECT_EQ(io->OpenHandles(), 0u);
      EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
      EXPECT_EQ(ReadByteVector(m_Path), m_Saved);
    }
  }
}

// Stores one more item on every save than on the one before: what the
// measuring run counts is not what the writing run then stores.
class Growing final : public PersistentObject {
 public:
  void Fields(PersistentFieldList& fields,
              EHResult (*&)(PersistError&, PersistentObject*)) override {
    fields.resize(2);
    fields[0]("Label", &m_Label, -3);
    fields[1]("Items", RoutineAddress(&ArchiveItems), -2);
  }
  std::string m_Label = std::string(200000, 'g');
  int m_Count = 40000;

 private:
  static int ArchiveItems(SecureFile*, Mode, PersistentObject* owner) {
    Growing* self = static_cast<Growing*>(owner);
    int result = 0;
    for (int i = 0; i < self->m_Count; ++i) {
      int value = i;
      result += self->SimpleArchive(&value, 4);
    }
    ++self->m_Count;
    return result;
  }
};

TEST_F(SecureFileTest, AnObjectThatStoresOtherBytesWhileSavedFailsTheSave) {
  Growing growing;
  {
    SecureFile file;
    ASSERT_NE(file.Open(m_Path.c_str(), 1, nullptr), 0);
    EXPECT_EQ(growing.Archive(&file, kModeSave), 0);
    EXPECT_EQ(growing.LastError().m_Kind, Kind::kInternal);
    EXPECT_EQ(growing.LastError().m_Field, "Items");

    // The same file takes a good save after the failed one, with none of
    // the bytes that went out before the failure.
    Sample other;
    ASSERT_EQ(other.Archive(&file, kModeSave), 1)
        << other.LastError().ToString();
    EXPECT_EQ(ReadByteVector(m_Path), FileBytesOf(other));
  }
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});

  WriteBytes(m_Path, m_Saved);
  EXPECT_EQ(SaveFile(growing, m_Path), 0);
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  EXPECT_EQ(ReadByteVector(m_Path), m_Saved);
}

TEST_F(SecureFileTest, AFaultAtAnyCallOfALoadChangesNothing) {
  auto io = std::make_shared<FaultyFileIo>();
  io->SkipDiskSync(true);
  ScopedFileIo installed(io);
  Sample sample;
  ASSERT_EQ(LoadFile(sample, m_Path), 1);
  const std::vector<Op> log = io->Log();  // OpenRead, Size, Read..., Close

  for (int n = 1; n <= static_cast<int>(log.size()); ++n) {
    SCOPED_TRACE(io->Describe(n));
    io->Reset();
    io->FailNthCall(n, Fault::kFail);
    PersistError error;
    if (log[static_cast<std::size_t>(n - 1)] == Op::kClose) {
      // Every byte was read and checked; closing changes nothing.
      EXPECT_EQ(Load(&error), 1);
    } else {
      EXPECT_EQ(Load(&error), 0);
      EXPECT_EQ(error.m_Kind, Kind::kOpen) << error.ToString();
    }
    EXPECT_EQ(io->OpenHandles(), 0u);

    io->Reset();
    io->FailNthCall(n, Fault::kShort);
    Sample again;
    EXPECT_EQ(LoadFile(again, m_Path), 1);
    EXPECT_TRUE(again == FilledSample());
  }
  // A read that is interrupted once is made again.
  io->Reset();
  io->FailNth(Op::kRead, 1, Fault::kInterrupt);
  Sample again;
  EXPECT_EQ(LoadFile(again, m_Path), 1);
}

}  // namespace
