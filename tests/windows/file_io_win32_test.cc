// The Win32 file calls under SecureFile, on the real (Wine's) file system:
// the replace that another program's open handle refuses for a moment, the
// one it refuses for good, and paths given as code page bytes.
#include "host/persistence/file_io.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/persistence/secure_file.h"
#include "method/velmaris_method.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "tests/support/scratch_folder.h"
#include "tests/windows/win32_process.h"

namespace {

std::string ReadAll(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                        &written, nullptr));
  CloseHandle(file);
}

class FileIoWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = m_Folder.NativePath();
    m_Previous = velmaris::SetRegistryBackend(
        std::make_shared<velmaris::MemoryRegistry>());
  }
  void TearDown() override { velmaris::SetRegistryBackend(m_Previous); }

  // The names in the folder, as the file system holds their bytes.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_Dir + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  }

  // Saves `body` to `path` through SecureFile; the commit's result.
  static int Save(const std::string& path, const std::string& body) {
    SecureFile file;
    if (!file.Open(path.c_str(), SecureFile::kOpenWrite, nullptr)) return 0;
    return file.Commit(std::vector<unsigned char>(body.begin(), body.end()));
  }

  // Holds `path` open the way a scanner does: readers welcome, no delete.
  static HANDLE Hold(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  test_support::ScratchFolder m_Folder;
  std::string m_Dir;  // the folder with backslashes, as Win32 paths are
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

TEST_F(FileIoWin32Test, ReplaceWaitsForAHandleReleasedSoon) {
  const std::string target = m_Dir + "\\method.vmm";
  WriteAll(target, "old");
  int saved = 0;
  // Released well inside the backoff of the replace (10 ms doubling over
  // six tries, about 300 ms in all). A machine busy enough to run the
  // releasing thread only after the save gave up has not tested the wait:
  // that round is made again.
  for (int round = 0; round < 5; ++round) {
    HANDLE held = Hold(target);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::atomic<bool> save_returned{false};
    std::atomic<bool> released_late{false};
    std::thread release([&] {
      Sleep(30);
      released_late = save_returned.load();
      CloseHandle(held);
    });
    saved = Save(target, "new");
    save_returned = true;
    release.join();
    if (saved == 1 || !released_late) break;
  }
  EXPECT_EQ(saved, 1);
  EXPECT_NE(ReadAll(target).find("new"), std::string::npos);
  EXPECT_EQ(Names(), std::vector<std::string>{"method.vmm"});
}

TEST_F(FileIoWin32Test, ReplaceRefusedForGoodLeavesTheOldFile) {
  const std::string target = m_Dir + "\\method.vmm";
  WriteAll(target, "old bytes");
  HANDLE held = Hold(target);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SecureFile file;
  ASSERT_NE(file.Open(target.c_str(), SecureFile::kOpenWrite, nullptr), 0);
  EXPECT_EQ(file.Commit({'n', 'e', 'w'}), 0);
  EXPECT_NE(file.LastError().m_Message.find(target), std::string::npos)
      << file.LastError().ToString();
  CloseHandle(held);
  EXPECT_EQ(ReadAll(target), "old bytes");
  EXPECT_EQ(Names(), std::vector<std::string>{"method.vmm"});

  // The platform call itself: a refusal other than a moment's is not
  // retried, and says why.
  const std::shared_ptr<velmaris::FileIo> io = velmaris::PlatformFileIo();
  const velmaris::IoResult missing =
      io->Rename(m_Dir + "\\absent.tmp", m_Dir + "\\method.vmm");
  EXPECT_EQ(missing.m_Code, velmaris::IoResult::Code::kNotFound);
  EXPECT_EQ(missing.m_SystemError, ERROR_FILE_NOT_FOUND);
  EXPECT_NE(missing.m_Message, "");
}

// A method file marked read-only stays as it is, as Windows itself refuses
// to replace it (Wine would): the save fails at once, before writing.
TEST_F(FileIoWin32Test, ReadOnlyTargetIsNotReplaced) {
  const std::string target = m_Dir + "\\method.vmm";
  WriteAll(target, "kept");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    SecureFile file;
    EXPECT_EQ(file.Open(target.c_str(), SecureFile::kOpenWrite, nullptr), 0);
    EXPECT_NE(file.LastError().m_Message.find("read-only"), std::string::npos)
        << file.LastError().ToString();
  }
  // Made read-only between opening and saving.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    SecureFile file;
    ASSERT_NE(file.Open(target.c_str(), SecureFile::kOpenWrite, nullptr), 0);
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(file.Commit({'n', 'e', 'w'}), 0);
  }
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadAll(target), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"method.vmm"});
}

// The second name that lets SecureFile undo a replace: it keeps the old
// bytes after the target is replaced, and none is made where it could not
// be removed again.
TEST_F(FileIoWin32Test, BackupNameKeepsTheOldFile) {
  const std::shared_ptr<velmaris::FileIo> io = velmaris::PlatformFileIo();
  const std::string target = m_Dir + "\\method.vmm";
  std::string backup = "stale";
  EXPECT_EQ(io->KeepBackup(target, &backup).m_Code,
            velmaris::IoResult::Code::kNotFound);
  EXPECT_EQ(backup, "");

  WriteAll(target, "old");
  ASSERT_TRUE(io->KeepBackup(target, &backup).Ok());
  ASSERT_NE(backup, "");
  EXPECT_EQ(backup.rfind(target, 0), 0u) << backup;
  const std::string temp = m_Dir + "\\new.tmp";
  WriteAll(temp, "new");
  ASSERT_TRUE(io->Rename(temp, target).Ok());
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(ReadAll(backup), "old");
  ASSERT_TRUE(io->Rename(backup, target).Ok());
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"method.vmm"});

  HANDLE held = Hold(target);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(io->KeepBackup(target, &backup).m_Code,
            velmaris::IoResult::Code::kUnsupported);
  EXPECT_EQ(backup, "");
  CloseHandle(held);
  EXPECT_EQ(Names(), std::vector<std::string>{"method.vmm"});
}

TEST_F(FileIoWin32Test, PathsAreCodePageBytes) {
  // "méthode µl.vmm" in the host code page: the bytes reach the file system
  // unchanged and come back from it the same.
  const std::string name = "m\xE9thode \xB5l.vmm";
  const std::string path = m_Dir + "\\" + name;
  CVelMarisMethod saved;
  CVelMarisInitialConditions pump;
  saved.GetInitialCons(pump);
  pump.m_RunTime = 17.5f;
  saved.SetInitialCons(pump);
  ASSERT_EQ(saved.PutMethodToDiskFile(path), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{name});

  CVelMarisMethod loaded;
  ASSERT_EQ(loaded.GetMethodFromDiskFile(path), 1);
  EXPECT_EQ(loaded == saved, 1);

  if (GetACP() == 1252) {
    const std::wstring wide = std::wstring(m_Dir.begin(), m_Dir.end()) +
                              L"\\m\u00e9thode \u00b5l.vmm";
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(FileIoWin32Test, FailedOpensTouchNothing) {
  CVelMarisMethod method;
  EXPECT_EQ(method.PutMethodToDiskFile(m_Dir + "\\no such folder\\m.vmm"), 0);
  EXPECT_EQ(method.GetMethodFromDiskFile(m_Dir + "\\absent.vmm"), 0);
  // A folder where the file should be.
  EXPECT_EQ(method.PutMethodToDiskFile(m_Dir), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(FileIoWin32Test, TemporaryIsNewBesideTheTarget) {
  const std::shared_ptr<velmaris::FileIo> io = velmaris::PlatformFileIo();
  const std::string target = m_Dir + "\\m.vmm";
  std::string first;
  std::string second;
  velmaris::FileHandle a = velmaris::kInvalidFileHandle;
  velmaris::FileHandle b = velmaris::kInvalidFileHandle;
  ASSERT_TRUE(io->CreateTemp(target, &first, &a).Ok());
  ASSERT_TRUE(io->CreateTemp(target, &second, &b).Ok());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(m_Dir + "\\", 0), 0u);
  EXPECT_EQ(second.rfind(m_Dir + "\\", 0), 0u);
  EXPECT_TRUE(io->Close(a).Ok());
  EXPECT_TRUE(io->Close(b).Ok());

  // Forward slashes are separators too.
  std::string third;
  velmaris::FileHandle c = velmaris::kInvalidFileHandle;
  std::string slashed = m_Dir;
  for (char& ch : slashed) {
    if (ch == '\\') ch = '/';
  }
  ASSERT_TRUE(io->CreateTemp(slashed + "/m.vmm", &third, &c).Ok());
  EXPECT_TRUE(io->Close(c).Ok());
  EXPECT_EQ(Names().size(), 3u);
  for (const std::string& temp : {first, second, third}) {
    EXPECT_TRUE(io->Remove(temp).Ok());
  }
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(FileIoWin32Test, LockIsExclusiveAcrossHandles) {
  const std::shared_ptr<velmaris::FileIo> io = velmaris::PlatformFileIo();
  const std::string lock = m_Dir + "\\config.reg.lock";
  velmaris::FileHandle first = velmaris::kInvalidFileHandle;
  ASSERT_TRUE(io->LockExclusive(lock, &first).Ok());
  std::atomic<bool> taken{false};
  std::thread other([&] {
    velmaris::FileHandle second = velmaris::kInvalidFileHandle;
    if (io->LockExclusive(lock, &second).Ok()) {
      taken = true;
      io->Close(second);
    }
  });
  Sleep(50);
  EXPECT_FALSE(taken.load());
  EXPECT_TRUE(io->Close(first).Ok());
  other.join();
  EXPECT_TRUE(taken.load());
}

}  // namespace
