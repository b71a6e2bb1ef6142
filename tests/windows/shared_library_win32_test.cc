// SharedLibrary on Windows: a DLL that is missing, damaged or lacks a symbol
// is a clear failure naming it, never a dialog or a crash.
#include "host/runtime/shared_library.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/windows/win32_process.h"

namespace {

// The trailing backslash is kept, so a file name can be appended directly: "C:\t\a.exe" gives
// "C:\t\". Without any backslash, npos + 1 wraps to 0 and the result is empty.
std::string BinFolder() {
  const std::string self = win32_test::ThisProgram();
  return self.substr(0, self.find_last_of('\\') + 1);
}

TEST(SharedLibraryWin32Test, FailuresNameTheLibraryAndTheReason) {
  char temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  // GetTempPathA ends its result with a backslash; the process id keeps simultaneous runs off each
  // other's file.
  const std::string damaged = std::string(temp) + "velmaris_damaged_" +
                              std::to_string(GetCurrentProcessId()) + ".dll";
  HANDLE file = CreateFileA(damaged.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // Exactly 16 characters, without the terminator: the DOS signature with no valid image behind
  // it.
  WriteFile(file, "MZ not a library", 16, &written, nullptr);
  // Opened with share mode 0, so the load below would meet a sharing violation if this handle
  // stayed open.
  CloseHandle(file);

  for (const std::string& path :
       {BinFolder() + "no_such_library.dll", damaged}) {
    SCOPED_TRACE(path);
    velmaris::SharedLibrary library;
    EXPECT_FALSE(library.Open(path));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(library.LastError().rfind("cannot load " + path + ": ", 0), 0u)
        << library.LastError();
    // The prefix check alone would pass with an empty reason.
    EXPECT_GT(library.LastError().size(), ("cannot load " + path + ": ").size());
  }
  DeleteFileA(damaged.c_str());

  velmaris::SharedLibrary host;
  ASSERT_TRUE(host.Open(BinFolder() + "velmaris_host.dll")) << host.LastError();
  // The Itanium-mangled name of velmaris::FindClass(const std::string&) with libstdc++'s string;
  // an MSVC-built DLL would export another name.
  EXPECT_NE(host.Symbol("_ZN8velmaris9FindClassERKNSt7__cxx1112basic_"
                        "stringIcSt11char_traitsIcESaIcEEE"),
            nullptr)
      << host.LastError();
  EXPECT_EQ(host.Symbol("NoSuchSymbol"), nullptr);
  EXPECT_EQ(host.LastError().rfind("no symbol NoSuchSymbol in ", 0), 0u)
      << host.LastError();
  EXPECT_TRUE(host.Close());
  EXPECT_FALSE(host.IsOpen());
  EXPECT_EQ(host.Symbol("x"), nullptr);
  EXPECT_EQ(host.LastError(), "no library is loaded");
}

}  // namespace
