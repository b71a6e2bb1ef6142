// velmaris_method.dll as a host process meets it: LoadLibraryA runs the
// load steps from DllMain, GetProcAddress finds the exported operations and
// nothing internal, thread attach and detach change nothing, and the last
// FreeLibrary takes the library off the framework's chain.
//
// Linked against velmaris_host.dll (not the static test libraries), so the
// chain seen here is the one the loaded DLL registers in.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/persistence/file_io.h"
#include "host/runtime/framework.h"
#include "host/runtime/framework_exception.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry_backend.h"
#include "method/velmaris_method.h"
#include "tests/windows/win32_process.h"

namespace {

constexpr const char kDll[] = "velmaris_method.dll";
constexpr const char kName[] = "velmaris_method";

int RecordsNamed(const std::string& name) {
  int count = 0;
  for (const velmaris::LibraryRecord& library : velmaris::ListLibraries()) {
    if (library.m_Name == name) ++count;
  }
  return count;
}

class DllEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Building a method reads the sampler type; keep this machine's
    // configuration out of it.
    m_Previous = velmaris::SetRegistryBackend(
        std::make_shared<velmaris::MemoryRegistry>());
    ASSERT_EQ(GetModuleHandleA(kDll), nullptr)
        << "the test program must not link the method library";
  }
  void TearDown() override { velmaris::SetRegistryBackend(m_Previous); }

  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

TEST_F(DllEntryTest, LoadRegistersAndLastFreeUnregisters) {
  EXPECT_EQ(RecordsNamed(kName), 0);
  HMODULE first = LoadLibraryA(kDll);
  ASSERT_NE(first, nullptr) << GetLastError();
  ASSERT_EQ(RecordsNamed(kName), 1);
  EXPECT_TRUE(velmaris::IsLibraryLoaded(first));
  for (const velmaris::LibraryRecord& library : velmaris::ListLibraries()) {
    if (library.m_Name == kName) {
      EXPECT_EQ(library.m_Instance, static_cast<void*>(first));
      ASSERT_FALSE(library.m_Classes.empty());
      EXPECT_EQ(library.m_Classes.front().m_Name, "CVelMarisMethod");
    }
  }

  // A second load of a loaded DLL only counts; DllMain does not run again.
  HMODULE second = LoadLibraryA(kDll);
  EXPECT_EQ(second, first);
  EXPECT_EQ(RecordsNamed(kName), 1);

  // Threads started and ended while the library is loaded reach DllMain
  // with thread attach and detach, which must leave everything as it is.
  std::thread([] {}).join();
  EXPECT_EQ(RecordsNamed(kName), 1);

  {
    velmaris::ObjectHandle method = velmaris::CreateObject("CVelMarisMethod");
    ASSERT_TRUE(method);
    velmaris::ObjectHandle other = velmaris::CreateObject("CVelMarisMethod");
    EXPECT_EQ(method.Equals(other), 1);
  }

  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(RecordsNamed(kName), 1);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(GetModuleHandleA(kDll), nullptr);
  EXPECT_EQ(RecordsNamed(kName), 0);
  EXPECT_FALSE(velmaris::FindClass("CVelMarisMethod").has_value());

  // Loaded again, it registers again: the unload left nothing behind that
  // a new load would trip over.
  HMODULE again = LoadLibraryA(kDll);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(RecordsNamed(kName), 1);
  EXPECT_TRUE(velmaris::FindClass("CVelMarisGradientTable").has_value());
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(RecordsNamed(kName), 0);
}

TEST_F(DllEntryTest, ExportsTheInterfaceAndNothingInternal) {
  HMODULE library = LoadLibraryA(kDll);
  ASSERT_NE(library, nullptr) << GetLastError();
  const struct {
    const char* symbol;
    bool exported;
  } cases[] = {
      // CVelMarisMethod::GetRunLength(), CVelMarisMethod::GetRunTime(),
      // CVelMarisGradientTable::AddTableEntry(CVelMarisGradientEntry)
      {"_ZN15CVelMarisMethod12GetRunLengthEv", true},
      {"_ZNK15CVelMarisMethod10GetRunTimeEv", true},
      {"_ZN22CVelMarisGradientTable13AddTableEntryE22CVelMarisGradientEntry",
       true},
      // LCMethod::GetRunLength(), CVelMarisExternalEvent::~...()
      {"_ZN8LCMethod12GetRunLengthEv", true},
      {"_ZN22CVelMarisExternalEventD1Ev", true},
      // Internal: GetGradientType(), the load and unload steps, DllMain
      // itself (the loader calls it through the entry point, not by name).
      {"_Z15GetGradientTypev", false},
      {"_ZN8velmaris21VelMarisLibraryAttachEPv", false},
      {"_ZN8velmaris21VelMarisLibraryDetachEv", false},
      {"DllMain", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetProcAddress(library, c.symbol) != nullptr, c.exported)
        << c.symbol;
  }
  EXPECT_TRUE(FreeLibrary(library));
}

// The platform's file calls, except that opening a file to read throws.
class ThrowingFileIo : public velmaris::FileIo {
 public:
  explicit ThrowingFileIo(std::function<void()> thrower)
      : m_Thrower(std::move(thrower)), m_Io(velmaris::PlatformFileIo()) {}

  velmaris::IoResult OpenRead(const std::string&,
                              velmaris::FileHandle*) override {
    m_Thrower();
    return velmaris::IoResult::Success();
  }
  velmaris::IoResult Size(velmaris::FileHandle h,
                          std::uint64_t* size) override {
    return m_Io->Size(h, size);
  }
  velmaris::IoResult Read(velmaris::FileHandle h, void* b, std::size_t n,
                          std::size_t* got) override {
    return m_Io->Read(h, b, n, got);
  }
  velmaris::IoResult CreateTemp(const std::string& t, std::string* p,
                                velmaris::FileHandle* h) override {
    return m_Io->CreateTemp(t, p, h);
  }
  velmaris::IoResult Write(velmaris::FileHandle h, const void* d, std::size_t n,
                           std::size_t* written) override {
    return m_Io->Write(h, d, n, written);
  }
  velmaris::IoResult Flush(velmaris::FileHandle h) override {
    return m_Io->Flush(h);
  }
  velmaris::IoResult Close(velmaris::FileHandle h) override {
    return m_Io->Close(h);
  }
  velmaris::IoResult Rename(const std::string& f,
                            const std::string& t) override {
    return m_Io->Rename(f, t);
  }
  velmaris::IoResult SyncDirectory(const std::string& p) override {
    return m_Io->SyncDirectory(p);
  }
  velmaris::IoResult Remove(const std::string& p) override {
    return m_Io->Remove(p);
  }
  velmaris::IoResult LockExclusive(const std::string& p,
                                   velmaris::FileHandle* h) override {
    return m_Io->LockExclusive(p, h);
  }

 private:
  std::function<void()> m_Thrower;
  std::shared_ptr<velmaris::FileIo> m_Io;
};

// Exceptions cross three modules here, each with its own copy of the C++
// runtime: thrown in this program, passed through velmaris_host.dll, caught
// (or passed on) in velmaris_method.dll. The framework's family is caught
// there and the load answers 0; anything else reaches this program intact.
TEST_F(DllEntryTest, ExceptionsCrossTheModuleBoundaries) {
  HMODULE library = LoadLibraryA(kDll);
  ASSERT_NE(library, nullptr) << GetLastError();
  // CVelMarisMethod::GetMethodFromDiskFile(const std::string&), called as
  // the function it is: the object first.
  using LoadFunction = int (*)(CVelMarisMethod*, const std::string&);
  const auto load = reinterpret_cast<LoadFunction>(reinterpret_cast<void*>(
      GetProcAddress(library,
                     "_ZN15CVelMarisMethod21GetMethodFromDiskFileERKNSt7__"
                     "cxx1112basic_stringIcSt11char_traitsIcESaIcEEE")));
  ASSERT_NE(load, nullptr);
  {
    velmaris::ObjectHandle handle = velmaris::CreateObject("CVelMarisMethod");
    ASSERT_TRUE(handle);
    auto* method = static_cast<CVelMarisMethod*>(handle.Get());
    const std::string path = "C:\\any.vmm";

    std::shared_ptr<velmaris::FileIo> previous =
        velmaris::SetFileIo(std::make_shared<ThrowingFileIo>(
            [] { throw velmaris::FileException("the share went away"); }));
    EXPECT_EQ(load(method, path), 0);

    velmaris::SetFileIo(std::make_shared<ThrowingFileIo>(
        [] { throw std::runtime_error("not the framework's"); }));
    try {
      load(method, path);
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "not the framework's");
    }
    velmaris::SetFileIo(previous);
  }
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
