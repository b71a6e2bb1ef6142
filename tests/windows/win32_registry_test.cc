// Win32Registry against the real registry (Wine's, in the test stage): the
// value kinds it reads and writes, stored data that is not what a careful
// writer leaves (no terminating NUL, a NUL inside, a wrong size), and the
// configuration that the library reads, set and read back by another
// process through the system's reg.exe.
#include "host/configuration/win32_registry.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/report/text_export_record.h"
#include "pump/gradient_type.h"
#include "pump/initial_conditions.h"
#include "sampler/autosampler_method_config.h"
#include "tests/windows/win32_process.h"

namespace {

// Lies below the prefix that the listing test demands of every entry, so a value stored here must
// turn up in List.
const std::string kScratchKey = "Inlets\\InletKernel\\VelMarisTestScratch";
const std::string kConfig = velmaris::kConfigurationKey;

// Both results are ignored, so an absent key is no error. RegDeleteKeyA refuses a key that still
// has subkeys, so the tree goes first and the key itself, if it is still there, second.
void DeleteTree(const std::string& key) {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// Opens the key and does not create it, so clearing a value never leaves an empty key behind. An
// absent key or value is passed over silently.
void DeleteValue(const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE,
                    &handle) == ERROR_SUCCESS) {
    RegDeleteValueA(handle, name.c_str());
    RegCloseKey(handle);
  }
}

// Stores exactly `data` under the scratch key, bypassing Win32Registry, as
// another program might.
void StoreRaw(const std::string& name, DWORD type, const std::string& data) {
  HKEY handle = nullptr;
  // Creates the key or opens the one that is there, so a test needs no step of its own to make it.
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kScratchKey.c_str(), 0,
                            nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  // The size is exactly that of `data`: a terminating NUL is passed only where the caller put one
  // into the string. Unterminated text and numbers of a wrong size depend on this.
  const LSTATUS status = RegSetValueExA(
      handle, name.c_str(), 0, type,
      reinterpret_cast<const BYTE*>(data.data()),
      static_cast<DWORD>(data.size()));
  // Closed before the status is asserted, because a failed ASSERT returns at once and would leak
  // the handle.
  RegCloseKey(handle);
  ASSERT_EQ(status, ERROR_SUCCESS);
}

// What QueryRaw saw. The type and the data mean something only when m_Found is true, and the data
// of a text still includes its terminating NUL.
struct RawValue {
  bool m_Found = false;
  DWORD m_Type = REG_NONE;
  std::string m_Data;
};

// Reads through the Windows API and not through Win32Registry, so that an error made alike in Set
// and Get cannot hide. The buffer holds 1024 bytes; a longer value comes back as not found.
RawValue QueryRaw(const std::string& key, const std::string& name) {
  RawValue raw;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE,
                    &handle) != ERROR_SUCCESS) {
    return raw;
  }
  std::vector<BYTE> data(1024);
  DWORD size = static_cast<DWORD>(data.size());
  if (RegQueryValueExA(handle, name.c_str(), nullptr, &raw.m_Type,
                       data.data(), &size) == ERROR_SUCCESS) {
    raw.m_Found = true;
    // The query has replaced `size` by the number of bytes stored, so the copy keeps embedded and
    // trailing NULs.
    raw.m_Data.assign(reinterpret_cast<const char*>(data.data()), size);
  }
  RegCloseKey(handle);
  return raw;
}

// The bytes as they lie in memory, which on little-endian Windows is the order the registry uses:
// the 32-bit number 4 becomes 04 00 00 00.
std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// Installs a backend for one test and puts the previous one back.
class BackendScope {
 public:
  explicit BackendScope(std::shared_ptr<velmaris::RegistryBackend> backend)
      : m_Previous(velmaris::SetRegistryBackend(std::move(backend))) {}
  // Restores whatever was installed at construction, so nested scopes have to end in the reverse
  // of the order they began.
  ~BackendScope() { velmaris::SetRegistryBackend(m_Previous); }

 private:
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

// Each test starts without the scratch key. It is deleted before as well as after, so what an
// aborted run left behind cannot change a result.
class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteTree(kScratchKey); }
  void TearDown() override { DeleteTree(kScratchKey); }

  velmaris::Win32Registry m_Registry;
};

TEST_F(Win32RegistryTest, ReadsWhatOtherWritersStored) {
  const double crp = 1.25;
  const std::uint32_t four = 4;
  // One stored value and what Get should make of it. When `readable` is false, the kind, text and
  // number are not compared.
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    bool readable;
    velmaris::RegistryValue::Type kind;
    std::string text;  // kString, kBinary
    std::uint32_t dword;
  };
  // Data with NULs gives its length explicitly, since a plain literal would end at the first one:
  // "TAVIK Carousel" is 14 characters, 15 with its NUL. The code page literal is split before "C"
  // because the hex escape would otherwise take that letter as a further digit.
  const Case cases[] = {
      {"terminated", REG_SZ, std::string("TAVIK Carousel\0", 15), true,
       velmaris::RegistryValue::Type::kString, "TAVIK Carousel", 0},
      // A writer that counted no terminating NUL: the text is its bytes.
      {"unterminated", REG_SZ, "TAVIK Well Plate", true,
       velmaris::RegistryValue::Type::kString, "TAVIK Well Plate", 0},
      // The text ends at the first NUL, whatever follows it.
      {"early NUL", REG_SZ, std::string("Well\0Plate\0", 11), true,
       velmaris::RegistryValue::Type::kString, "Well", 0},
      {"empty", REG_SZ, "", true, velmaris::RegistryValue::Type::kString, "",
       0},
      {"code page bytes", REG_SZ,
       "\xB5l \xB0"
       "C",
       true, velmaris::RegistryValue::Type::kString,
       "\xB5l \xB0"
       "C",
       0},
      {"expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), true,
       velmaris::RegistryValue::Type::kString, "%TEMP%", 0},
      {"dword", REG_DWORD, Bytes(&four, 4), true,
       velmaris::RegistryValue::Type::kDword, "", 4},
      {"short dword", REG_DWORD, std::string("\x04\x00", 2), false,
       velmaris::RegistryValue::Type::kDword, "", 0},
      {"long dword", REG_DWORD, std::string("\x04\x00\x00\x00\x00", 5), false,
       velmaris::RegistryValue::Type::kDword, "", 0},
      {"binary double", REG_BINARY, Bytes(&crp, 8), true,
       velmaris::RegistryValue::Type::kBinary, Bytes(&crp, 8), 0},
      {"qword", REG_QWORD, std::string(8, '\x01'), false,
       velmaris::RegistryValue::Type::kDword, "", 0},
      {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), false,
       velmaris::RegistryValue::Type::kString, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRaw(c.name, c.type, c.data);
    velmaris::RegistryValue value;
    // A text that no case expects. In the "empty" case it shows that Get really stores an empty
    // string and does not just leave the old one.
    value.m_Text = "untouched";
    const bool read = m_Registry.Get(kScratchKey, c.name, &value);
    EXPECT_EQ(read, c.readable) << m_Registry.LastError();
    if (!c.readable) {
      EXPECT_NE(m_Registry.LastError(), "");
      continue;
    }
    // All cases share one registry object, and "binary double" follows two refused values, so this
    // also shows that a successful read clears the earlier error.
    EXPECT_EQ(m_Registry.LastError(), "");
    EXPECT_EQ(value.m_Type, c.kind);
    if (c.kind == velmaris::RegistryValue::Type::kDword) {
      EXPECT_EQ(value.m_Dword, c.dword);
    } else {
      EXPECT_EQ(value.m_Text, c.text);
    }
  }
}

// Get returns false both for absence and for failure, and only LastError tells them apart: empty
// means absent. The key is missing at first; then StoreRaw creates it with another value, so only
// the value is missing.
TEST_F(Win32RegistryTest, AbsentKeyOrValueIsNoError) {
  velmaris::RegistryValue value;
  EXPECT_FALSE(m_Registry.Get(kScratchKey, "Gradient", &value));
  EXPECT_EQ(m_Registry.LastError(), "");
  StoreRaw("other", REG_SZ, "x");
  EXPECT_FALSE(m_Registry.Get(kScratchKey, "Gradient", &value));
  EXPECT_EQ(m_Registry.LastError(), "");
}

// Names the registry itself refuses (a key name over 255 characters, a
// value name over 16383) are failures, never a crash or a stored value.
TEST_F(Win32RegistryTest, NamesTheRegistryRefusesFailCleanly) {
  // The last part of the key has 300 characters against the limit of 255, and the value name 17000
  // against 16383.
  const std::string long_key = kScratchKey + "\\" + std::string(300, 'k');
  const std::string long_name(17000, 'n');
  velmaris::RegistryValue value;
  EXPECT_FALSE(
      m_Registry.Set(long_key, "v", velmaris::RegistryValue::Dword(1)));
  EXPECT_NE(m_Registry.LastError(), "");
  EXPECT_FALSE(m_Registry.Get(long_key, "v", &value));
  EXPECT_FALSE(m_Registry.Set(kScratchKey, long_name,
                              velmaris::RegistryValue::Dword(1)));
  EXPECT_NE(m_Registry.LastError(), "");
  EXPECT_FALSE(m_Registry.Get(kScratchKey, long_name, &value));
}

// Checks both sides of the limit: one byte more is refused, exactly kMaxValueBytes is read whole.
// The message is matched with the number written out, so a new limit would need this text changed
// too.
TEST_F(Win32RegistryTest, OversizedValueIsRefused) {
  StoreRaw("big", REG_SZ,
           std::string(velmaris::Win32Registry::kMaxValueBytes + 1, 'x'));
  velmaris::RegistryValue value;
  EXPECT_FALSE(m_Registry.Get(kScratchKey, "big", &value));
  EXPECT_NE(m_Registry.LastError().find("more than the 65536"),
            std::string::npos)
      << m_Registry.LastError();

  // Binary data has no terminator to strip, so the size read back must equal the size stored.
  StoreRaw("fits", REG_BINARY,
           std::string(velmaris::Win32Registry::kMaxValueBytes, 'y'));
  EXPECT_TRUE(m_Registry.Get(kScratchKey, "fits", &value));
  EXPECT_EQ(value.m_Text.size(), velmaris::Win32Registry::kMaxValueBytes);
}

TEST_F(Win32RegistryTest, WritesTheRegistrysOwnTypes) {
  // Neither "Deeper" nor "Still" exists yet, so Set has to create the whole path.
  ASSERT_TRUE(m_Registry.Set(kScratchKey + "\\Deeper\\Still", "Gradient",
                             velmaris::RegistryValue::Dword(4)))
      << m_Registry.LastError();
  ASSERT_TRUE(m_Registry.Set(kScratchKey, "Sampler Type",
                             velmaris::RegistryValue::String("TAVIK \xB5")));
  const double crp = -0.5;
  ASSERT_TRUE(m_Registry.Set(kScratchKey, "CRP",
                             velmaris::RegistryValue::Binary(Bytes(&crp, 8))));

  RawValue dword = QueryRaw(kScratchKey + "\\Deeper\\Still", "Gradient");
  ASSERT_TRUE(dword.m_Found);
  EXPECT_EQ(dword.m_Type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(dword.m_Data, std::string("\x04\x00\x00\x00", 4));

  // Stored with its NUL, as every reader of REG_SZ expects.
  RawValue text = QueryRaw(kScratchKey, "Sampler Type");
  ASSERT_TRUE(text.m_Found);
  EXPECT_EQ(text.m_Type, static_cast<DWORD>(REG_SZ));
  // Seven characters and the NUL make eight bytes; the byte B5 must come back unchanged.
  EXPECT_EQ(text.m_Data, std::string("TAVIK \xB5\0", 8));

  RawValue binary = QueryRaw(kScratchKey, "CRP");
  ASSERT_TRUE(binary.m_Found);
  EXPECT_EQ(binary.m_Type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(binary.m_Data, Bytes(&crp, 8));

  // A NUL inside a text would be lost on the way back: refused, nothing
  // stored.
  EXPECT_FALSE(
      m_Registry.Set(kScratchKey, "Cut",
                     velmaris::RegistryValue::String(std::string("a\0b", 3))));
  EXPECT_NE(m_Registry.LastError(), "");
  EXPECT_FALSE(QueryRaw(kScratchKey, "Cut").m_Found);
  // For a function that takes C strings this key name would end at "Inlets", and the value would
  // land in another key.
  EXPECT_FALSE(m_Registry.Set(std::string("Inlets\0X", 8), "v",
                              velmaris::RegistryValue::Dword(1)));
}

TEST_F(Win32RegistryTest, ListsTheLinesSubtreeOnly) {
  StoreRaw("one", REG_DWORD, std::string("\x01\x00\x00\x00", 4));
  ASSERT_TRUE(m_Registry.Set(kScratchKey + "\\Child", "two",
                             velmaris::RegistryValue::String("2")));
  const std::vector<velmaris::RegistryEntry> entries = m_Registry.List();
  EXPECT_EQ(m_Registry.LastError(), "");
  int found = 0;
  for (const velmaris::RegistryEntry& entry : entries) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // Other entries of the line may exist on the machine and are accepted.
    EXPECT_EQ(entry.m_Key.rfind("Inlets\\InletKernel", 0), 0u) << entry.m_Key;
    if (entry.m_Key == kScratchKey && entry.m_Name == "one") {
      EXPECT_EQ(entry.m_Value.m_Dword, 1u);
      ++found;
    }
    if (entry.m_Key == kScratchKey + "\\Child" && entry.m_Name == "two") {
      EXPECT_EQ(entry.m_Value.m_Text, "2");
      ++found;
    }
  }
  // Both values exactly once: a child key that was not visited gives 1, an entry listed twice
  // gives 3.
  EXPECT_EQ(found, 2);
}

// The typed reads of the configuration functions over the real registry.
TEST_F(Win32RegistryTest, TypedReadsOverStoredKinds) {
  // ReadRegistryPath and WriteRegistryPath are not given a registry object, so the backend has to
  // be installed for them; m_Registry plays no part here.
  BackendScope scope(std::make_shared<velmaris::Win32Registry>());
  const double binary = 2.5;
  StoreRaw("binary", REG_BINARY, Bytes(&binary, 8));
  StoreRaw("short binary", REG_BINARY, Bytes(&binary, 4));
  StoreRaw("text", REG_SZ, std::string(" 1.75 \0", 7));
  StoreRaw("unterminated", REG_SZ, "0.125");
  StoreRaw("words", REG_SZ, "one and a half");
  // Little-endian FFFFFFFE, which is -2 when taken as a signed 32-bit integer.
  StoreRaw("dword", REG_DWORD, std::string("\xFE\xFF\xFF\xFF", 4));

  const struct {
    const char* name;
    bool read;
    double value;
  } doubles[] = {
      {"binary", true, 2.5},        {"short binary", false, 0.0},
      {"text", true, 1.75},         {"unterminated", true, 0.125},
      {"words", false, 0.0},        {"missing", false, 0.0},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.name);
    // No case expects 9.0, so a failed read that still wrote to its output would be noticed.
    double value = 9.0;
    EXPECT_EQ(ReadRegistryPath(kScratchKey + "\\" + c.name, value,
                               HKEY_LOCAL_MACHINE) != 0,
              c.read);
    EXPECT_EQ(value, c.read ? c.value : 9.0);
  }

  int number = 7;
  EXPECT_NE(ReadRegistryPath(kScratchKey + "\\dword", number,
                             HKEY_LOCAL_MACHINE),
            0);
  EXPECT_EQ(number, -2);
  std::string text = "kept";
  // A number is not turned into text: the read reports 0 and the string keeps its content.
  EXPECT_EQ(ReadRegistryPath(kScratchKey + "\\dword", text, HKEY_LOCAL_MACHINE),
            0);
  EXPECT_EQ(text, "kept");

  EXPECT_NE(WriteRegistryPath(kScratchKey + "\\written", -3,
                              HKEY_LOCAL_MACHINE),
            0);
  // -3 is stored as its two's complement FFFFFFFD, lowest byte first.
  EXPECT_EQ(QueryRaw(kScratchKey, "written").m_Data,
            std::string("\xFD\xFF\xFF\xFF", 4));
}

TEST(Win32RegistryDefaultTest, TheRealRegistryIsTheDefault) {
  // Installing null makes the next CurrentRegistryBackend choose the default. The backend returned
  // here is kept so that the end of the test can put it back.
  const std::shared_ptr<velmaris::RegistryBackend> original =
      velmaris::SetRegistryBackend(nullptr);
  const std::shared_ptr<velmaris::RegistryBackend> chosen =
      velmaris::CurrentRegistryBackend();
  EXPECT_NE(dynamic_cast<velmaris::Win32Registry*>(chosen.get()), nullptr);
  // The default is made once and then kept; a second call returns the same object.
  EXPECT_EQ(velmaris::CurrentRegistryBackend(), chosen);

  // Switching from several threads at once is safe.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        // A thread may see the backend another one has just installed, so only its presence can be
        // checked, not its identity.
        velmaris::SetRegistryBackend(
            std::make_shared<velmaris::Win32Registry>());
        EXPECT_NE(velmaris::CurrentRegistryBackend(), nullptr);
      }
    });
  }
  // Joined before the original is restored, since a thread still running would replace it again.
  for (std::thread& thread : threads) thread.join();
  velmaris::SetRegistryBackend(original);
}

// The configuration values of the line, in the real configuration key,
// exchanged with reg.exe running as a separate process.
class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Scope = std::make_unique<BackendScope>(
        std::make_shared<velmaris::Win32Registry>());
    Clear();
  }
  void TearDown() override {
    Clear();
    m_Scope.reset();
  }

  // Removes just what these tests write, as this is the real configuration key and may hold other
  // values. A test that writes a further value has to add it here.
  static void Clear() {
    DeleteValue(kConfig, "Gradient");
    DeleteValue(kConfig, "Sampler Type");
    DeleteTree(kConfig + "\\Column");
  }

  static win32_test::ProcessResult Reg(const std::vector<std::string>& args) {
    return win32_test::Run(win32_test::RegExe(), args);
  }

  static void RegAdd(const std::string& key, const std::string& name,
                     const std::string& type, const std::string& data) {
    // With /f reg.exe overwrites an existing value without asking. The tests store the same name
    // twice, and the child has no input from which to answer.
    const win32_test::ProcessResult added =
        Reg({"add", "HKLM\\" + key, "/v", name, "/t", type, "/d", data, "/f"});
    // Checked before the exit code, which stays 0 when the process never started and would look
    // like success.
    ASSERT_TRUE(added.m_Started) << added.m_Error;
    ASSERT_EQ(added.m_ExitCode, 0u) << added.m_Output;
  }

  std::unique_ptr<BackendScope> m_Scope;
};

TEST_F(ConfigurationTest, GradientTypeIsStoredAsFourForOtherProcesses) {
  // SetUp has removed the value, so this call returns the default of 4 and also stores it. It must
  // come before the queries below, which look for the stored value.
  EXPECT_EQ(GetGradientType(), 4);

  RawValue stored = QueryRaw(kConfig, "Gradient");
  ASSERT_TRUE(stored.m_Found);
  EXPECT_EQ(stored.m_Type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(stored.m_Data, std::string("\x04\x00\x00\x00", 4));

  const win32_test::ProcessResult query =
      Reg({"query", "HKLM\\" + kConfig, "/v", "Gradient"});
  ASSERT_TRUE(query.m_Started) << query.m_Error;
  EXPECT_EQ(query.m_ExitCode, 0u) << query.m_Output;
  EXPECT_NE(query.m_Output.find("REG_DWORD"), std::string::npos)
      << query.m_Output;
  EXPECT_NE(query.m_Output.find("0x4"), std::string::npos) << query.m_Output;

  // And what another process stores is what the library reads next.
  RegAdd(kConfig, "Gradient", "REG_DWORD", "2");
  EXPECT_EQ(GetGradientType(), 2);
}

// Sets the values from outside and checks them in the objects built afterwards. CRP is stored as
// the text "1.25" and must still arrive as a number, printed with three decimals as 1.250.
TEST_F(ConfigurationTest, ValuesSetWithRegAddReachTheLibrary) {
  RegAdd(kConfig, "Sampler Type", "REG_SZ", "TAVIK Carousel");
  RegAdd(kConfig + "\\Column", "CRP", "REG_SZ", "1.25");
  RegAdd(kConfig, "Gradient", "REG_DWORD", "2");

  CTavikAutoSamplerMethodConfig carousel;
  EXPECT_EQ(carousel.m_FirstTransportVial, "A,1");
  EXPECT_EQ(carousel.m_LastTransportVial, "A,2");

  CVelMarisInitialConditions pump;
  velmaris::TextExportRecord record;
  pump.Print(&record);
  EXPECT_NE(record.Text().find("CRP value\t1.250"), std::string::npos)
      << record.Text();
  // A binary pump shows channels A and B only.
  EXPECT_NE(record.Text().find("B%\t"), std::string::npos) << record.Text();
  EXPECT_EQ(record.Text().find("C%\t"), std::string::npos) << record.Text();

  // Changed while the library runs: seen at the next read, nothing cached.
  RegAdd(kConfig, "Sampler Type", "REG_SZ", "TAVIK Well Plate");
  // A new object, because the sampler type takes effect at construction: the carousel gives vials
  // "A,1" and "A,2", the well plate "1" and "4".
  CTavikAutoSamplerMethodConfig plate;
  EXPECT_EQ(plate.m_FirstTransportVial, "1");
  EXPECT_EQ(plate.m_LastTransportVial, "4");
}

}  // namespace
