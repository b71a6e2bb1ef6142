// The configuration file (FileRegistry) written by several processes and
// threads at once on Windows: LockFileEx keeps the rewrites in turn, and a
// replace that meets another writer's reader waits for it, so no value is
// lost and nothing is left beside the file. A writer terminated in the
// middle leaves a whole file and no lock behind.
#include "host/configuration/file_registry.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/registry_backend.h"
#include "tests/host/file_registry_fixture.h"
#include "tests/windows/win32_process.h"

namespace {

TEST_F(FileRegistryTest, WritersInOtherProcessesLoseNothing) {
  WriteFile("REGEDIT4\n; shared by several writers\n");
  constexpr int kCount = 40;
  const std::string self = win32_test::ThisProgram();
  const std::string writer =
      self.substr(0, self.find_last_of('\\') + 1) + "windows_registry_writer.exe";

  // The processes run beside the threads, so they are started first and
  // collected after.
  std::vector<std::thread> processes;
  std::vector<win32_test::ProcessResult> results(2);
  for (int p = 0; p < 2; ++p) {
    processes.emplace_back([&, p] {
      results[static_cast<std::size_t>(p)] = win32_test::Run(
          writer, {m_Path, "process" + std::to_string(p),
                   std::to_string(kCount)});
    });
  }
  std::thread a(WriteMany, m_Path, std::string("threadA"), kCount);
  std::thread b(WriteMany, m_Path, std::string("threadB"), kCount);
  a.join();
  b.join();
  for (std::thread& process : processes) process.join();
  for (const win32_test::ProcessResult& result : results) {
    ASSERT_TRUE(result.m_Started) << result.m_Error;
    EXPECT_EQ(result.m_ExitCode, 0u) << result.m_Output;
  }

  velmaris::FileRegistry registry(m_Path);
  const std::vector<velmaris::RegistryEntry> entries = registry.List();
  EXPECT_EQ(entries.size(), 4u * kCount) << registry.LastError();
  for (const char* who : {"process0", "process1", "threadA", "threadB"}) {
    for (int i = 0; i < kCount; ++i) {
      velmaris::RegistryValue value;
      EXPECT_TRUE(registry.Get(std::string("Writers\\") + who,
                               "v" + std::to_string(i), &value))
          << who << " " << i;
      EXPECT_EQ(value.m_Dword, static_cast<std::uint32_t>(i));
    }
  }
  EXPECT_EQ(ReadFile().rfind("REGEDIT4\n; shared by several writers\n", 0), 0u);
  EXPECT_TRUE(Strays().empty());
}

TEST_F(FileRegistryTest, TerminatedWriterLeavesAWholeFileAndNoLock) {
  WriteFile("REGEDIT4\n; kept\n");
  const std::string self = win32_test::ThisProgram();
  const std::string writer = self.substr(0, self.find_last_of('\\') + 1) +
                             "windows_registry_writer.exe";
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string who = "killed" + std::to_string(round);
    std::string command = win32_test::Quote(writer) + " " +
                          win32_test::Quote(m_Path) + " " + who + " 100000";
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                               0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    // Until it has written a few values, then a little longer.
    velmaris::FileRegistry reader(m_Path);
    velmaris::RegistryValue value;
    for (int i = 0; i < 1000 && !reader.Get("Writers\\" + who, "v3", &value);
         ++i) {
      Sleep(10);
    }
    Sleep(static_cast<DWORD>(round * 3));
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);

    // Whole: every value it wrote is there, v0 up to the last, and the
    // file parses.
    velmaris::FileRegistry registry(m_Path);
    const std::vector<velmaris::RegistryEntry> entries = registry.List();
    ASSERT_EQ(registry.LastError(), "");
    int written = 0;
    while (registry.Get("Writers\\" + who, "v" + std::to_string(written),
                        &value)) {
      EXPECT_EQ(value.m_Dword, static_cast<std::uint32_t>(written));
      ++written;
    }
    EXPECT_GE(written, 4);
    int mine = 0;
    for (const velmaris::RegistryEntry& entry : entries) {
      if (entry.m_Key == "Writers\\" + who) ++mine;
    }
    EXPECT_EQ(mine, written);
    EXPECT_EQ(ReadFile().rfind("REGEDIT4\n; kept\n", 0), 0u);

    // The lock died with the writer: the next write goes through.
    EXPECT_TRUE(registry.Set("After", who, velmaris::RegistryValue::Dword(1)))
        << registry.LastError();
    for (const std::string& name : Strays()) {
      DeleteFileA(m_Folder.File(name).c_str());
    }
  }
}

}  // namespace
