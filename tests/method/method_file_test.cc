// Method files and archives: round trips, and what every kind of failure
// leaves behind. A failed load leaves the method exactly as it was; a failed
// save leaves an existing file byte-identical; the framework's exceptions
// end as the result 0 and no others are swallowed.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/persistence/file_io.h"
#include "host/runtime/framework_exception.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "method/velmaris_method.h"
#include "tests/method/method_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/reseal.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::ReadBytes;
using test_support::Resealed;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// A method unlike both the default and sample_methods::Edited(4), as the
// target of loads that must not change it.
CVelMarisMethod TargetMethod() {
  CVelMarisMethod method;
  CVelMarisUVDetectorMethod detector;
  method.GetUVDetector(detector);
  detector.m_Wavelength1 = 365;
  // GetUVDetector filled a separate object, so the new wavelength counts only once it is handed
  // back here.
  method.SetUVDetector(detector);
  return method;
}

// The caller copies before from the method ahead of the operation under test. Equality is checked
// twice, by the operator and by the stored bytes, so a field that one of them passes over can
// still be caught by the other.
void ExpectUnchanged(CVelMarisMethod& method, CVelMarisMethod& before) {
  EXPECT_EQ(method == before, 1);
  EXPECT_EQ(sample_methods::StoredBytes(method),
            sample_methods::StoredBytes(before));
}

// The file-system calls a save or load makes, any one of which can be made
// to fail or to throw; the others reach the platform.
class FaultyFileIo : public velmaris::FileIo {
 public:
  // Only these calls can be made faulty. Size, SyncDirectory, Remove, KeepBackup and LockExclusive
  // go straight to the platform, so the clean-up after an injected failure works on real files.
  enum class Call { kOpenRead, kRead, kCreateTemp, kWrite, kFlush, kClose,
                    kRename };

  // The calls are passed on to the platform's own implementation, not to whichever one is
  // installed, so an installed FaultyFileIo cannot end up calling itself. The fault runs anew at
  // each matching call and may return a result or throw.
  FaultyFileIo(Call call, std::function<velmaris::IoResult()> fault)
      : m_Real(velmaris::PlatformFileIo()),
        m_Call(call),
        m_Fault(std::move(fault)) {}

  velmaris::IoResult OpenRead(const std::string& path,
                              velmaris::FileHandle* handle) override {
    // On a fault the platform is not called and the handle is left as the caller had it.
    if (m_Call == Call::kOpenRead) return m_Fault();
    return m_Real->OpenRead(path, handle);
  }
  velmaris::IoResult Size(velmaris::FileHandle handle,
                          std::uint64_t* size) override {
    return m_Real->Size(handle, size);
  }
  velmaris::IoResult Read(velmaris::FileHandle handle, void* buffer,
                          std::size_t n, std::size_t* got) override {
    if (m_Call == Call::kRead) return m_Fault();
    return m_Real->Read(handle, buffer, n, got);
  }
  velmaris::IoResult CreateTemp(const std::string& target,
                                std::string* temp_path,
                                velmaris::FileHandle* handle) override {
    // The fault comes before anything is created, so there is no temporary file to clean up in
    // this case.
    if (m_Call == Call::kCreateTemp) return m_Fault();
    return m_Real->CreateTemp(target, temp_path, handle);
  }
  velmaris::IoResult Write(velmaris::FileHandle handle, const void* data,
                           std::size_t n, std::size_t* written) override {
    // Nothing is written and the count is left unset, so a caller has only the returned result to
    // go by.
    if (m_Call == Call::kWrite) return m_Fault();
    return m_Real->Write(handle, data, n, written);
  }
  velmaris::IoResult Flush(velmaris::FileHandle handle) override {
    if (m_Call == Call::kFlush) return m_Fault();
    return m_Real->Flush(handle);
  }
  velmaris::IoResult Close(velmaris::FileHandle handle) override {
    // The descriptor is closed in any case; only the answer is faulty.
    velmaris::IoResult closed = m_Real->Close(handle);
    // The fault runs after the real close, so even one that throws leaks no descriptor.
    if (m_Call == Call::kClose) return m_Fault();
    return closed;
  }
  velmaris::IoResult Rename(const std::string& from,
                            const std::string& to) override {
    // The temporary file stays under its own name here. Removing it is left to the code under
    // test, and the tests check the folder's names for it.
    if (m_Call == Call::kRename) return m_Fault();
    return m_Real->Rename(from, to);
  }
  velmaris::IoResult SyncDirectory(const std::string& path) override {
    return m_Real->SyncDirectory(path);
  }
  velmaris::IoResult Remove(const std::string& path) override {
    return m_Real->Remove(path);
  }
  velmaris::IoResult KeepBackup(const std::string& target,
                                std::string* backup_path) override {
    return m_Real->KeepBackup(target, backup_path);
  }
  velmaris::IoResult LockExclusive(const std::string& path,
                                   velmaris::FileHandle* handle) override {
    return m_Real->LockExclusive(path, handle);
  }

 private:
  std::shared_ptr<velmaris::FileIo> m_Real;
  Call m_Call;
  // Holds a function and not a fixed result, so that the same class can also inject exceptions.
  std::function<velmaris::IoResult()> m_Fault;
};

// Installs a file I/O object for the life of the scope and then puts back the one that SetFileIo
// returned. The destructor does this on every way out of the block, so a fault cannot reach a
// later case.
class ScopedFileIo {
 public:
  explicit ScopedFileIo(std::shared_ptr<velmaris::FileIo> io)
      : m_Previous(velmaris::SetFileIo(std::move(io))) {}
  ~ScopedFileIo() { velmaris::SetFileIo(m_Previous); }
  // A copy would put the previous object back a second time, perhaps after another scope had
  // installed its own.
  ScopedFileIo(const ScopedFileIo&) = delete;
  ScopedFileIo& operator=(const ScopedFileIo&) = delete;

 private:
  std::shared_ptr<velmaris::FileIo> m_Previous;
};

// A failure that is reported and not thrown. The signature is that of a fault, so the function
// itself can be handed to FaultyFileIo.
velmaris::IoResult Failure() {
  velmaris::IoResult result;
  result.m_Code = velmaris::IoResult::Code::kFailed;
  result.m_SystemError = 5;
  result.m_Message = "injected failure";
  return result;
}

// A method whose Archive does what the test says, to reach the disk-file
// operations' handling of each outcome.
class ScriptedMethod : public CVelMarisMethod {
 public:
  // Must be set before a disk-file operation runs, since calling an empty std::function throws
  // std::bad_function_call. It receives the method itself, so that a script can go on to
  // RealArchive.
  std::function<int(ScriptedMethod&, SecureFile*, Mode)> m_Script;

  int Archive(SecureFile* file, Mode mode) override {
    return m_Script(*this, file, mode);
  }
  // The qualified name goes past the override above. A script that called Archive instead would
  // call itself without end.
  int RealArchive(SecureFile* file, Mode mode) {
    return PersistentObject::Archive(file, mode);
  }
};

// One exception to inject. m_Throw raises it and does not return; m_Escapes tells whether the
// caller of a load or save should see it (true) or get the result 0 (false).
struct Thrown {
  std::string m_Name;
  std::function<void()> m_Throw;
  bool m_Escapes;
};

std::vector<Thrown> Exceptions() {
  return {
      {"file exception", [] { throw velmaris::FileException("disk gone"); },
       false},
      {"archive exception",
       [] { throw velmaris::ArchiveException("bad form"); }, false},
      {"another of the family",
       [] { throw velmaris::FrameworkException("framework"); }, false},
      {"a runtime error", [] { throw std::runtime_error("not ours"); }, true},
      {"a logic error", [] { throw std::logic_error("not ours"); }, true},
  };
}

// Overwrites four bytes in place, lowest byte first, so the length stays the same. For example
// 0x01020304 at offset 10 puts 04 03 02 01 at offsets 10 to 13. The four bytes must already exist.
void PutLE32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// Offset of the type code of the stored field `name`.
std::size_t TypeCodeOffset(const std::string& bytes, const std::string& name) {
  // A stored name is preceded by its length in two bytes, low byte first. "Wash Volumn" has 11
  // characters, so the key is 0B 00 and the name, 13 bytes, and the type code starts 13 bytes
  // after the match. Including the length keeps a longer name that merely ends in this one from
  // matching.
  std::string key(2, '\0');
  key[0] = static_cast<char>(name.size() & 0xFF);
  key[1] = static_cast<char>(name.size() >> 8);
  key += name;
  // The first match counts, so the name should be one that no earlier field carries.
  const std::size_t at = bytes.find(key);
  EXPECT_NE(at, std::string::npos) << name;
  return at + key.size();
}

// Gives each test an in-memory configuration store and a scratch folder of its own. Several tests
// compare the folder's complete list of names, so whatever a helper puts there must be gone again
// before that.
class MethodFileTest : public ::testing::Test {
 protected:
  MethodFileTest() : m_Scope(std::make_shared<velmaris::MemoryRegistry>()) {}

  // A saved sample_methods::Edited(4) file, as bytes.
  std::string SavedEdited() {
    CVelMarisMethod edited = sample_methods::Edited(4);
    const std::string path = m_Folder.File("edited.vmm");
    // A check that goes on and not an ASSERT, which can only be used in functions returning void.
    EXPECT_EQ(edited.PutMethodToDiskFile(path), 1);
    std::string bytes = ReadBytes(path);
    // Leaves the folder as it was found, for the tests that check which names it holds.
    std::filesystem::remove(path);
    return bytes;
  }

  ScopedRegistry m_Scope;
  ScratchFolder m_Folder;
};

TEST_F(MethodFileTest, SaveAndLoadThroughADiskFile) {
  CVelMarisMethod edited = sample_methods::Edited(4);
  const std::string path = m_Folder.File("method.vmm");
  ASSERT_EQ(edited.PutMethodToDiskFile(path), 1);

  CVelMarisMethod loaded;
  ASSERT_EQ(loaded.GetMethodFromDiskFile(path), 1);
  EXPECT_EQ(loaded == edited, 1);
  EXPECT_EQ(sample_methods::StoredBytes(loaded),
            sample_methods::StoredBytes(edited));

  // Saving over an existing file replaces it.
  CVelMarisMethod other = TargetMethod();
  ASSERT_EQ(other.PutMethodToDiskFile(path), 1);
  // The target still holds the edited method, so this load must replace earlier contents and not
  // just fill a default object.
  ASSERT_EQ(loaded.GetMethodFromDiskFile(path), 1);
  EXPECT_EQ(loaded == other, 1);
  // Also shows that neither save left a temporary file behind.
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
}

// A disk save measures the method in one run and writes it chunk by chunk
// in a second. A timetable whose rows were added out of time order, and
// wait to be merged until the first run reads the table, must still store
// the bytes that the in-memory form holds, in one chunk or in many; the
// bytes made in memory are the file's, and load as it does. 15 000 rows
// make a file that a load reads into a buffer of its own mapping.
TEST_F(MethodFileTest, ADiskSaveStoresTheMemoryFormInOneChunkOrMany) {
  for (int rows : {0, 700, 9000, 15000}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    CVelMarisMethod method = sample_methods::Edited(0);
    CVelMarisGradientTable table;
    for (int i = rows; i > 0; --i) {
      CVelMarisGradientEntry entry;
      entry.Time() = 0.5f * static_cast<float>(i);
      entry.PercentA() = 100 - i % 101;
      entry.PercentB() = i % 101;
      entry.Event7() = i;
      table.AddTableEntry(entry);
    }
    method.SetGradient(table);
    const std::string path = m_Folder.File("many.vmm");
    ASSERT_EQ(method.PutMethodToDiskFile(path), 1);

    const std::string file = ReadBytes(path);
    const std::vector<unsigned char> stored =
        sample_methods::StoredBytes(method);
    EXPECT_EQ(test_support::Body(file),
              std::string(stored.begin(), stored.end()));
    EXPECT_EQ(Resealed(file), file);
    CVelMarisMethod loaded;
    ASSERT_EQ(loaded.GetMethodFromDiskFile(path), 1);
    EXPECT_EQ(loaded == method, 1);

    std::vector<unsigned char> bytes = {1, 2, 3};
    ASSERT_EQ(method.PutMethodToBytes(bytes), 1);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == file);
    CVelMarisMethod from_bytes = TargetMethod();
    ASSERT_EQ(from_bytes.GetMethodFromBytes(
                  reinterpret_cast<const unsigned char*>(file.data()),
                  file.size()),
              1);
    EXPECT_EQ(from_bytes == method, 1);
  }
}

TEST_F(MethodFileTest, SerializeRoundTripThroughABuffer) {
  CVelMarisMethod first = sample_methods::Edited(4);
  CVelMarisMethod second = TargetMethod();
  std::vector<unsigned char> buffer;
  {
    // The inner block ends the storing archive before the buffer is looked at or loaded from.
    SecureArchive storing(buffer, kModeSave);
    first.Serialize(storing);
    second.Serialize(storing);
  }
  ASSERT_FALSE(buffer.empty());

  // Two methods in one buffer: each load goes on where the last stopped.
  SecureArchive loading(buffer, kModeLoad);
  CVelMarisMethod first_loaded;
  CVelMarisMethod second_loaded;
  first_loaded.Serialize(loading);
  second_loaded.Serialize(loading);
  EXPECT_EQ(first_loaded == first, 1);
  EXPECT_EQ(second_loaded == second, 1);
  // The two loads together used up exactly what the two stores wrote, with no byte left over.
  EXPECT_EQ(loading.Position(), buffer.size());
}

TEST_F(MethodFileTest, SerializeFromADamagedBufferChangesNothing) {
  CVelMarisMethod edited = sample_methods::Edited(4);
  const std::vector<unsigned char> whole = sample_methods::StoredBytes(edited);
  // Tries each length from 0 up to one byte short of the whole. The whole length is left out
  // because that load would succeed.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
    CVelMarisMethod target = TargetMethod();
    CVelMarisMethod before(target);
    SecureArchive loading(cut, kModeLoad);
    target.Serialize(loading);
    EXPECT_EQ(target == before, 1) << "buffer cut to " << length << " bytes";
    // Ends at the first failing length; a fault common to all of them would otherwise be reported
    // once for each byte.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST_F(MethodFileTest, UnopenablePathsGiveZeroAndChangeNothing) {
  ASSERT_TRUE(std::filesystem::create_directory(m_Folder.File("a folder")));
  const struct {
    const char* m_What;
    std::string m_Path;
    bool m_Saves;  // a save may still create the file there
  } cases[] = {
      {"no name", "", false},
      {"missing file", m_Folder.File("absent.vmm"), true},
      {"missing folder", m_Folder.File("no/such/folder/method.vmm"), false},
      {"a folder", m_Folder.File("a folder"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_What);
    CVelMarisMethod target = TargetMethod();
    CVelMarisMethod before(target);
    EXPECT_EQ(target.GetMethodFromDiskFile(c.m_Path), 0);
    ExpectUnchanged(target, before);
    // For the missing file a save would succeed and create it, and the check of the folder's names
    // at the end would fail.
    if (!c.m_Saves) {
      EXPECT_EQ(target.PutMethodToDiskFile(c.m_Path), 0);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(m_Folder.File("a folder")));
  // The failed saves left no temporary file, and the failed load of the missing file did not
  // create it.
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"a folder"});
}

// A host that gets 0 asks the method why; the answer is the failure just
// met, never the one before it, whether the file failed on opening or in
// the run.
TEST_F(MethodFileTest, AFailedLoadOrSaveSaysWhy) {
  const std::string good = m_Folder.File("good.vmm");
  WriteBytes(good, SavedEdited());
  std::string flipped = SavedEdited();
  // Changes the lowest bit of the middle byte and leaves the checksum alone, so the file check is
  // what should refuse this file.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
  const std::string damaged = m_Folder.File("damaged.vmm");
  WriteBytes(damaged, flipped);
  std::string retyped = SavedEdited();
  // The type code is replaced and the file resealed, so the checksum matches and the mismatch is
  // met while fields are read. The name has to be spelled just as it is stored.
  PutLE32(retyped, TypeCodeOffset(retyped, "Wash Volumn"),
          static_cast<std::uint32_t>(kTypeString));
  const std::string mistyped = m_Folder.File("mistyped.vmm");
  WriteBytes(mistyped, Resealed(retyped));

  using Kind = PersistError::Kind;
  // One method goes through all the steps, so an error kept from an earlier step would show in a
  // later one. That is why a good load follows the missing file.
  CVelMarisMethod method;
  const struct {
    const char* m_What;
    bool m_Save;
    std::string m_Path;
    Kind m_Kind;
  } steps[] = {
      {"good file", false, good, Kind::kNone},
      {"missing file", false, m_Folder.File("absent.vmm"), Kind::kOpen},
      {"good file again", false, good, Kind::kNone},
      {"flipped bit", false, damaged, Kind::kBadChecksum},
      {"path with a NUL byte", false, good + std::string(1, '\0'), Kind::kOpen},
      {"field of another type", false, mistyped, Kind::kTypeMismatch},
      {"save into a missing folder", true, m_Folder.File("no/such/m.vmm"), Kind::kOpen},
      {"save", true, m_Folder.File("saved.vmm"), Kind::kNone},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.m_What);
    const int result = step.m_Save ? method.PutMethodToDiskFile(step.m_Path)
                                   : method.GetMethodFromDiskFile(step.m_Path);
    // Result and reason must agree: 1 goes with kNone, and 0 with each of the other kinds.
    EXPECT_EQ(result, step.m_Kind == Kind::kNone ? 1 : 0);
    EXPECT_EQ(method.LastError().m_Kind, step.m_Kind) << method.LastError().m_Message;
  }
}

// A path that holds a NUL byte names no file. Opened by its characters it
// would reach the file named by the part before the NUL: a load would read
// another method, a save would replace another file and report success.
TEST_F(MethodFileTest, APathWithANulByteNamesNoFile) {
  const std::string existing = m_Folder.File("method.vmm");
  const std::string old_file = SavedEdited();
  WriteBytes(existing, old_file);
  // The NUL is added as a string of its own, because a literal such as "\0.new" would be taken as
  // empty when appended. The path is therefore five characters longer than the existing one.
  const std::string path = existing + std::string(1, '\0') + ".new";

  CVelMarisMethod target = TargetMethod();
  CVelMarisMethod before(target);
  EXPECT_EQ(target.GetMethodFromDiskFile(path), 0);
  ExpectUnchanged(target, before);
  EXPECT_EQ(target.PutMethodToDiskFile(path), 0);
  // A save that stopped at the NUL would have replaced this file with the target method.
  EXPECT_EQ(ReadBytes(existing), old_file);
  EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
}

// Every damaged form of a good file fails to load and leaves the target as
// it was, whether the file check or the persistence run meets the damage.
TEST_F(MethodFileTest, DamagedFilesGiveZeroAndChangeNothing) {
  const std::string good = SavedEdited();
  ASSERT_GT(good.size(), 16u);

  struct Damaged {
    std::string m_What;
    std::string m_Bytes;
  };
  std::vector<Damaged> files;
  for (std::size_t length = 0; length < good.size(); ++length) {
    files.push_back({"cut to " + std::to_string(length) + " bytes",
                     good.substr(0, length)});
  }
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    files.push_back({"bit flipped at " + std::to_string(at), flipped});
  }
  files.push_back({"a byte more", good + '\0'});
  // With a matching checksum: the run fails after five components and most
  // of the sixth were read, a partial load if nothing put them back.
  {
    std::string retyped = good;
    PutLE32(retyped, TypeCodeOffset(retyped, "Wash Volumn"),
            static_cast<std::uint32_t>(kTypeString));
    files.push_back({"last field of another type, resealed",
                     Resealed(retyped)});
  }
  {
    std::string cut = good.substr(0, good.size() - 20) + std::string(4, '\0');
    files.push_back({"body cut short, resealed", Resealed(cut)});
  }

  // The same bytes in memory fail alike: the same kind, offset and
  // message, naming "<bytes>" where the disk load's names the file.
  const std::string path = m_Folder.File("damaged.vmm");
  for (const Damaged& file : files) {
    WriteBytes(path, file.m_Bytes);
    CVelMarisMethod target = TargetMethod();
    CVelMarisMethod before(target);
    EXPECT_EQ(target.GetMethodFromDiskFile(path), 0) << file.m_What;
    EXPECT_EQ(target == before, 1) << file.m_What;
    const PersistError from_disk = target.LastError();

    EXPECT_EQ(target.GetMethodFromBytes(
                  reinterpret_cast<const unsigned char*>(file.m_Bytes.data()),
                  file.m_Bytes.size()),
              0)
        << file.m_What;
    EXPECT_EQ(target == before, 1) << file.m_What;
    const PersistError& from_bytes = target.LastError();
    EXPECT_EQ(from_bytes.m_Kind, from_disk.m_Kind) << file.m_What;
    EXPECT_EQ(from_bytes.m_Offset, from_disk.m_Offset) << file.m_What;
    std::string expected = from_disk.m_Message;
    const std::size_t at = expected.find(path);
    if (at != std::string::npos) expected.replace(at, path.size(), "<bytes>");
    EXPECT_EQ(from_bytes.m_Message, expected) << file.m_What;
    if (::testing::Test::HasFailure()) break;
  }
}

// The resealed damage above is met by the persistence run itself, after it
// has overwritten members: what the method's own load protects against.
TEST_F(MethodFileTest, ResealedDamageIsMetAfterMembersWereRead) {
  std::string bytes = SavedEdited();
  PutLE32(bytes, TypeCodeOffset(bytes, "Wash Volumn"),
          static_cast<std::uint32_t>(kTypeString));
  const std::string path = m_Folder.File("retyped.vmm");
  WriteBytes(path, Resealed(bytes));

  CVelMarisMethod raw = TargetMethod();
  SecureFile file;
  ASSERT_NE(file.Open(path.c_str(), SecureFile::kOpenRead, nullptr), 0);
  // The qualified call runs the plain persistence code on the open file, without the backup that
  // GetMethodFromDiskFile provides. A result of 0 or less means failure.
  EXPECT_LE(raw.PersistentObject::Archive(&file, kModeLoad), 0);
  CVelMarisInitialConditions pump;
  raw.GetInitialCons(pump);
  CVelMarisInitialConditions saved;
  sample_methods::Edited(4).GetInitialCons(saved);
  // The run time already comes from the file, so the failed run did overwrite a member. This
  // proves something only while Edited(4) and TargetMethod have different run times.
  EXPECT_EQ(pump.m_RunTime, saved.m_RunTime);
}

TEST_F(MethodFileTest, ArchiveFailingWithoutThrowingGivesZero) {
  const std::string path = m_Folder.File("method.vmm");
  const std::string old_file = SavedEdited();
  WriteBytes(path, old_file);
  // Archive can report failure as 0 or as a negative number, and both must end as 0.
  for (int result : {0, -1}) {
    SCOPED_TRACE(result);
    ScriptedMethod method;
    int calls = 0;
    // Reads what it can, then reports failure.
    method.m_Script = [&](ScriptedMethod& self, SecureFile* file, Mode mode) {
      ++calls;
      // The real run goes first, so by the time failure is reported the members hold the file's
      // values and the load has something to undo.
      self.RealArchive(file, mode);
      return result;
    };
    // Copies only the CVelMarisMethod part; the script stays behind, and the comparison below does
    // not need it.
    const CVelMarisMethod before(method);
    EXPECT_EQ(method.GetMethodFromDiskFile(path), 0);
    // Checked before the save below, which runs the script as well and would raise the count.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(method == before, 1);
    EXPECT_EQ(method.PutMethodToDiskFile(m_Folder.File("other.vmm")), 0);
  }
  EXPECT_EQ(ReadBytes(path), old_file);
}

TEST_F(MethodFileTest, FrameworkExceptionsEndAsZeroOthersPass) {
  const std::string path = m_Folder.File("method.vmm");
  const std::string old_file = SavedEdited();

  enum class Where { kOpenForLoad, kOpenForSave, kArchiveSave, kArchiveLoad };
  const struct {
    const char* m_What;
    Where m_Where;
  } places[] = {
      {"Open, loading", Where::kOpenForLoad},
      {"Open, saving", Where::kOpenForSave},
      {"Archive, saving", Where::kArchiveSave},
      {"Archive, loading after reading members", Where::kArchiveLoad},
  };
  // Four places and five exceptions make twenty combinations, each starting from a rewritten file
  // and a new method.
  for (const auto& place : places) {
    for (const Thrown& thrown : Exceptions()) {
      SCOPED_TRACE(std::string(place.m_What) + ", " + thrown.m_Name);
      WriteBytes(path, old_file);
      ScriptedMethod method;
      method.m_Script = [&](ScriptedMethod& self, SecureFile* file, Mode mode) {
        const int result = self.RealArchive(file, mode);
        // Thrown after the real run, when the members have already been overwritten. For the other
        // places the script only passes the result on, and the exception comes from the file I/O.
        if (place.m_Where == Where::kArchiveLoad) thrown.m_Throw();
        return result;
      };
      const CVelMarisMethod before(method);

      // The starting value has no effect: it remains only for kArchiveLoad, where the faulty
      // object is not installed.
      auto io_call = FaultyFileIo::Call::kRead;
      if (place.m_Where == Where::kOpenForLoad) {
        io_call = FaultyFileIo::Call::kOpenRead;
      } else if (place.m_Where == Where::kOpenForSave) {
        io_call = FaultyFileIo::Call::kCreateTemp;
      } else if (place.m_Where == Where::kArchiveSave) {
        io_call = FaultyFileIo::Call::kWrite;
      }
      const bool loads = place.m_Where == Where::kOpenForLoad ||
                         place.m_Where == Where::kArchiveLoad;
      auto faulty =
          std::make_shared<FaultyFileIo>(io_call, [&]() -> velmaris::IoResult {
            if (place.m_Where != Where::kArchiveLoad) thrown.m_Throw();
            // Needed to give the lambda a result on every path; a throwing fault does not get this
            // far.
            return Failure();
          });
      // Starts at -1, so that a 0 can only have come from the load or save itself.
      int result = -1;
      bool escaped = false;
      {
        ScopedFileIo scope(place.m_Where == Where::kArchiveLoad ? nullptr
                                                                 : faulty);
        try {
          result = loads ? method.GetMethodFromDiskFile(path)
                         : method.PutMethodToDiskFile(path);
        } catch (const std::exception&) {
          escaped = true;
        }
      }
      EXPECT_EQ(escaped, thrown.m_Escapes);
      if (!thrown.m_Escapes) {
        EXPECT_EQ(result, 0);
      }
      // These last checks hold for the exceptions that escape as well: the method is put back, the
      // old file is untouched and no temporary file remains.
      EXPECT_EQ(method == before, 1);
      EXPECT_EQ(ReadBytes(path), old_file);
      EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
    }
  }
}

TEST_F(MethodFileTest, FailedSaveLeavesTheOldFileByteIdentical) {
  const std::string path = m_Folder.File("method.vmm");
  const std::string old_file = SavedEdited();
  const struct {
    const char* m_What;
    FaultyFileIo::Call m_Call;
  } cases[] = {
      {"no temporary can be made", FaultyFileIo::Call::kCreateTemp},
      {"writing fails", FaultyFileIo::Call::kWrite},
      {"flushing fails", FaultyFileIo::Call::kFlush},
      {"closing fails", FaultyFileIo::Call::kClose},
      {"the replacement fails", FaultyFileIo::Call::kRename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_What);
    WriteBytes(path, old_file);
    // Differs from the method in the old file, so a replacement that went through in spite of the
    // failure would change the bytes.
    CVelMarisMethod other = TargetMethod();
    {
      ScopedFileIo scope(std::make_shared<FaultyFileIo>(c.m_Call, Failure));
      EXPECT_EQ(other.PutMethodToDiskFile(path), 0);
    }
    EXPECT_EQ(ReadBytes(path), old_file);
    EXPECT_EQ(m_Folder.Names(), std::vector<std::string>{"method.vmm"});
  }
}

}  // namespace
