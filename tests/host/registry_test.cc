/*
 * Checks configuration values read and written by path, first over a store in memory and then over
 * a REGEDIT4 text file. ReadRegistryPath and its companions work on the one backend installed for
 * the process, so a test installs its own through BackendScope, sets values on one side and checks
 * them on the other. The detector tests fill the instruments key and check how searches step
 * through it. The file tests compare the whole file after each write, and repeat one write with a
 * fault placed at each file call in turn.
 */
#include "host/configuration/registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/reg_file.h"
#include "host/configuration/registry_backend.h"
#include "tests/host/file_registry_fixture.h"
#include "tests/support/faulty_file_io.h"

namespace {

// Neither key path names its root. The path functions take the root as a separate argument, and a
// file writes it as the first part of the section name.
const std::string kConfig = std::string(velmaris::kConfigurationKey);
const std::string kInstruments = std::string(velmaris::kInstrumentsKey);

// Installs a backend for one test and puts the previous one back.
class BackendScope {
 public:
  // SetRegistryBackend hands back the backend it replaces, so one call in the initialiser both
  // installs the new one and saves the old. Holding the old one in m_Previous keeps it alive until
  // it is put back.
  explicit BackendScope(std::shared_ptr<velmaris::RegistryBackend> backend)
      : m_Previous(velmaris::SetRegistryBackend(std::move(backend))) {}
  // Scopes must end in the reverse order of their creation, as nested locals do; otherwise an
  // inner scope's saved backend would be installed last.
  ~BackendScope() { velmaris::SetRegistryBackend(m_Previous); }

 private:
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

// The framework builds a new fixture object for each test, so no test sees values that another one
// stored.
class MemoryRegistryTest : public ::testing::Test {
 protected:
  MemoryRegistryTest()
      : m_Registry(std::make_shared<velmaris::MemoryRegistry>()),
        m_Scope(m_Registry) {}

  // Must stay declared before m_Scope: members are initialised in declaration order, and m_Scope
  // is built from this pointer. Tests also use it to reach the store without going through the
  // path functions.
  std::shared_ptr<velmaris::MemoryRegistry> m_Registry;
  BackendScope m_Scope;
};

TEST_F(MemoryRegistryTest, PathSplitsAtTheLastBackslash) {
  ASSERT_EQ(WriteRegistryPath(kConfig + "\\Gradient", 4, HKEY_LOCAL_MACHINE),
            1);
  velmaris::RegistryValue value;
  ASSERT_TRUE(m_Registry->Get(kConfig, "Gradient", &value));
  EXPECT_EQ(value.m_Type, velmaris::RegistryValue::Type::kDword);
  EXPECT_EQ(value.m_Dword, 4u);

  // "Column\CRP": key "...\Configuration\Column", value "CRP".
  m_Registry->Set(kConfig + "\\Column", "CRP",
                  velmaris::RegistryValue::String("1.25"));
  double crp = -1.0;
  EXPECT_EQ(ReadRegistryPath(kConfig + "\\Column\\CRP", crp,
                             HKEY_LOCAL_MACHINE),
            1);
  EXPECT_EQ(crp, 1.25);
  // The same text given as a value name under the parent key finds nothing, which shows that the
  // backslash was taken as a key separator and not as part of the name.
  EXPECT_FALSE(m_Registry->Get(kConfig, "Column\\CRP", nullptr));

  // Keys and value names ignore ASCII case.
  int gradient = 0;
  EXPECT_EQ(ReadRegistryPath(
                "INLETS\\inletkernel\\VelMarisControl\\configuration\\GRADIENT",
                gradient, HKEY_LOCAL_MACHINE),
            1);
  EXPECT_EQ(gradient, 4);
}

TEST_F(MemoryRegistryTest, StringForm) {
  const std::string path = kConfig + "\\Sampler Type";
  std::string text;
  EXPECT_EQ(ReadRegistryPath(path, text, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(text, "");

  m_Registry->Set(kConfig, "Sampler Type",
                  velmaris::RegistryValue::String("TAVIK Carousel \xB5"));
  EXPECT_EQ(ReadRegistryPath(path, text, HKEY_LOCAL_MACHINE), 1);
  // The byte 0xB5 lies outside ASCII and comes back as it was stored, without conversion to
  // another encoding.
  EXPECT_EQ(text, "TAVIK Carousel \xB5");

  // A dword where a text is expected is not read.
  m_Registry->Set(kConfig, "Sampler Type", velmaris::RegistryValue::Dword(3));
  // The preset text shows that a refused read leaves the caller's variable alone, so a caller can
  // put its default there beforehand.
  text = "unchanged";
  EXPECT_EQ(ReadRegistryPath(path, text, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(text, "unchanged");
  EXPECT_NE(m_Registry->LastError().find("not a string"), std::string::npos);
}

// The two read fields hold the expected return values, 1 or 0, for the same stored value read as
// int and as double. They can differ: the text 1.25 gives 0 for int and 1 for double. A value
// field is ignored when its read field is 0.
struct NumberCase {
  velmaris::RegistryValue stored;
  int int_read;       // 0: not read
  int int_value;      // when read
  int double_read;
  double double_value;
};

// Gives the eight bytes of a double, lowest byte first. For 0.75 the bits are 0x3FE8000000000000,
// so the result is six zero bytes, then E8 and 3F.
std::string Bytes(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof d);
  std::string out;
  // Shifting the bits, instead of copying the memory, gives the same byte order whatever the
  // host's own order is.
  for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// A dword counts as signed 32-bit for both types, so 0xFFFFFFFF reads as -1 and as -1.0. Text may
// have blanks around it and one sign, but must be a decimal number to its end. 99999999999 does
// not fit an int and is refused there, while the double read takes it. Eight binary bytes are read
// as a double; two are not.
TEST_F(MemoryRegistryTest, NumberForms) {
  const NumberCase cases[] = {
      {velmaris::RegistryValue::Dword(4), 1, 4, 1, 4.0},
      {velmaris::RegistryValue::Dword(0xFFFFFFFFu), 1, -1, 1, -1.0},
      {velmaris::RegistryValue::String("2"), 1, 2, 1, 2.0},
      {velmaris::RegistryValue::String("  -17\t"), 1, -17, 1, -17.0},
      {velmaris::RegistryValue::String("+3"), 1, 3, 1, 3.0},
      {velmaris::RegistryValue::String("1.25"), 0, 0, 1, 1.25},
      {velmaris::RegistryValue::String("1e-3"), 0, 0, 1, 0.001},
      {velmaris::RegistryValue::String("1,25"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("12abc"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String(""), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("++3"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("+-3"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("+"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("0x10"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("nan"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("inf"), 0, 0, 0, 0.0},
      {velmaris::RegistryValue::String("99999999999"), 0, 0, 1, 99999999999.0},
      {velmaris::RegistryValue::Binary(Bytes(0.75)), 0, 0, 1, 0.75},
      {velmaris::RegistryValue::Binary("\x01\x02"), 0, 0, 0, 0.0},
  };
  const std::string path = kConfig + "\\Value";
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("stored \"" + c.stored.m_Text + "\"");
    // The cases share one value name, so each Set replaces the value of the case before, often
    // with one of another type.
    m_Registry->Set(kConfig, "Value", c.stored);
    // 12345 and, further down, 9.5 appear nowhere in the table, so an output changed by a refused
    // read cannot pass as an expected value.
    int i = 12345;
    EXPECT_EQ(ReadRegistryPath(path, i, HKEY_LOCAL_MACHINE), c.int_read);
    EXPECT_EQ(i, c.int_read ? c.int_value : 12345);
    // A return of 0 alone does not tell a caller why, so each refused read must also leave a
    // reason in LastError.
    if (!c.int_read) {
      EXPECT_NE(m_Registry->LastError(), "");
    }
    double d = 9.5;
    EXPECT_EQ(ReadRegistryPath(path, d, HKEY_LOCAL_MACHINE), c.double_read);
    EXPECT_EQ(d, c.double_read ? c.double_value : 9.5);
    if (!c.double_read) {
      EXPECT_NE(m_Registry->LastError(), "");
    }
  }
  // An absent value acts like an unreadable one: the result is 0 and the preset stays.
  int absent = 7;
  EXPECT_EQ(ReadRegistryPath(kConfig + "\\Absent", absent, HKEY_LOCAL_MACHINE),
            0);
  EXPECT_EQ(absent, 7);
  // Only HKEY_LOCAL_MACHINE holds anything.
  EXPECT_EQ(ReadRegistryPath(path, absent, nullptr), 0);
  EXPECT_EQ(WriteRegistryPath(path, 1, nullptr), 0);
}

// The installed backend is shared by the whole process: values set and read
// from several threads at once all arrive, and nothing is torn.
TEST_F(MemoryRegistryTest, SharedBetweenThreads) {
  constexpr int kCount = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const std::string key = "Threads\\T" + std::to_string(t);
      // Each thread writes under its own key and reads back value i / 2, which it has already
      // written itself: at i = 7 it reads v3. The expected result therefore does not depend on how
      // the threads interleave.
      for (int i = 0; i < kCount; ++i) {
        WriteRegistryPath(key + "\\v" + std::to_string(i), i,
                          HKEY_LOCAL_MACHINE);
        int read = -1;
        EXPECT_EQ(ReadRegistryPath(key + "\\v" + std::to_string(i / 2), read,
                                   HKEY_LOCAL_MACHINE),
                  1);
        EXPECT_EQ(read, i / 2);
        (void)velmaris::CurrentRegistryBackend()->LastError();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Four threads with 500 values each make 2000 entries. The result of each write is not checked
  // in the loop, so this count also covers writes that failed.
  EXPECT_EQ(m_Registry->List().size(), 4u * kCount);
}

TEST_F(MemoryRegistryTest, InstrumentLookups) {
  EXPECT_EQ(GetNumberOfDetectors(1), 0);
  std::string make = "left over";
  // Unlike ReadRegistryPath, this lookup clears its output when it finds nothing, so a caller
  // reusing one string for several instruments cannot carry a maker over to the next.
  EXPECT_EQ(RegGetInstrumentMake("PUMP", make), 0);
  EXPECT_EQ(make, "");

  m_Registry->Set(kInstruments + "\\PUMP", "Make",
                  velmaris::RegistryValue::String("VelMaris"));
  m_Registry->Set(kInstruments + "\\AUTOSAMPLER", "Make",
                  velmaris::RegistryValue::String("Tavik"));
  m_Registry->Set(kInstruments, "Detectors", velmaris::RegistryValue::Dword(2));
  m_Registry->Set(kInstruments + "\\DETECTOR1", "Make",
                  velmaris::RegistryValue::String("VelMaris"));
  m_Registry->Set(kInstruments + "\\DETECTOR1", "Type",
                  velmaris::RegistryValue::String("UV"));
  m_Registry->Set(kInstruments + "\\DETECTOR2", "Type",
                  velmaris::RegistryValue::String("RI"));

  EXPECT_EQ(RegGetInstrumentMake("PUMP", make), 1);
  EXPECT_EQ(make, "VelMaris");
  EXPECT_EQ(RegGetInstrumentMake("AUTOSAMPLER", make), 1);
  EXPECT_EQ(make, "Tavik");
  EXPECT_EQ(GetNumberOfDetectors(1), 2);
  EXPECT_EQ(RegGetInstrumentMake("DETECTOR1", make), 1);
  EXPECT_EQ(make, "VelMaris");
  // Detector 2 has no maker: the previous detector's must not stay.
  EXPECT_EQ(RegGetInstrumentMake("DETECTOR2", make), 0);
  EXPECT_EQ(make, "");
  EXPECT_EQ(RegGetInstrumentMake(nullptr, make), 0);

  // Detectors are numbered from 1. A detector of another type, a number with nothing stored, zero
  // and a negative number all give false and need no check by the caller.
  EXPECT_TRUE(IsUVDetector(1, 0));
  EXPECT_FALSE(IsUVDetector(2, 0));
  EXPECT_FALSE(IsUVDetector(3, 0));
  EXPECT_FALSE(IsUVDetector(0, 0));
  EXPECT_FALSE(IsUVDetector(-1, 0));
  // Key and value name differ in letter case from those stored above, so this replaces the RI
  // type. The type text itself is compared without regard to case or surrounding blanks.
  m_Registry->Set(kInstruments + "\\detector2", "type",
                  velmaris::RegistryValue::String(" uv "));
  EXPECT_TRUE(IsUVDetector(2, 0));

  // Taken as a signed int this dword is -2147483648. A negative count is reported as no detectors,
  // so a caller can use the result as a loop limit.
  m_Registry->Set(kInstruments, "Detectors",
                  velmaris::RegistryValue::Dword(0x80000000u));
  EXPECT_EQ(GetNumberOfDetectors(1), 0);
}

// The step that lets a detector search skip numbers must never skip a
// detector that a search through every number could have found.
TEST_F(MemoryRegistryTest, NextStoredDetectorStepsTheSearch) {
  // Without the count in the listing the backend cannot tell.
  EXPECT_EQ(velmaris::GetNextStoredDetector(0), -1);
  m_Registry->Set(kInstruments, "Detectors", velmaris::RegistryValue::Dword(7));
  EXPECT_EQ(velmaris::GetNextStoredDetector(0), 0);

  // Just three numbers qualify: 2, 5 and 2147483647. A number counts when its key has a Make value
  // and the key is spelt as a search with %d would form it, letter case aside.
  const struct {
    const char* key;
    const char* name;
  } stored[] = {
      {"DETECTOR2", "Type"},           // a type alone holds no maker
      {"DETECTOR2", "Make"},
      {"detector5", "make"},           // names compare without letter case
      {"DETECTOR07", "Make"},          // "%d" never forms a leading zero
      {"DETECTOR-9", "Make"},
      {"DETECTOR9x", "Make"},
      {"DETECTOR99999999999", "Make"},  // beyond any int n
      {"DETECTOR2147483647", "Make"},
  };
  for (const auto& value : stored) {
    m_Registry->Set(kInstruments + "\\" + value.key, value.name,
                    velmaris::RegistryValue::String("VelMaris"));
  }
  // The answer is strictly greater than the number given, so a search can pass its last result
  // back in: 0 gives 2, 2 gives 5, 5 gives 2147483647. The last pair starts from the largest int,
  // where adding one would overflow, and must end the search with 0.
  const struct {
    int after;
    int next;
  } steps[] = {{0, 2}, {1, 2}, {2, 5}, {4, 5}, {5, 2147483647},
               {2147483646, 2147483647}, {2147483647, 0}};
  for (const auto& step : steps) {
    EXPECT_EQ(velmaris::GetNextStoredDetector(step.after), step.next)
        << step.after;
  }
  // The whole list at once gives the same steps.
  std::vector<int> numbers = {99};
  ASSERT_TRUE(velmaris::ListStoredDetectors(&numbers));
  EXPECT_EQ(numbers, (std::vector<int>{2, 5, 2147483647}));
}

TEST_F(MemoryRegistryTest, StoredDetectorsUnknownWithoutTheCount) {
  m_Registry->Set(kInstruments + "\\DETECTOR1", "Make",
                  velmaris::RegistryValue::String("VelMaris"));
  std::vector<int> numbers = {1};
  // False means unknown, not none: DETECTOR1 does have a maker here. The vector is emptied all the
  // same, so numbers from an earlier call do not remain in it.
  EXPECT_FALSE(velmaris::ListStoredDetectors(&numbers));
  EXPECT_TRUE(numbers.empty());
}

// Mixes the forms a hand-edited file may have: CRLF line ends, a root key in small letters, blanks
// around the equals sign, an indented comment, a default value and hex data continued on a second
// line. WriteKeepsEverythingElse searches for pieces of this text, namely the Gradient line, the
// end of the Sampler Type line and the Blob lines, so a change here must be matched there.
const char kSample[] =
    "REGEDIT4\r\n"
    "\r\n"
    "; Line configuration, edited by hand\r\n"
    "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\Configuration]\r\n"
    "\"Gradient\"=dword:00000004\r\n"
    "\"Sampler Type\"=\"TAVIK \\\"Carousel\\\" C:\\\\x\"\r\n"
    "  ; an indented comment\r\n"
    "\r\n"
    "[hkey_local_machine\\Inlets\\InletKernel\\VelMarisControl\\Configuration\\Column]\r\n"
    "\"CRP\" = \"1.25\"   \r\n"
    "@=\"default\"\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03,04\r\n";

TEST_F(FileRegistryTest, ReadsEveryValueKind) {
  WriteFile(kSample);
  velmaris::FileRegistry registry(m_Path);
  velmaris::RegistryValue value;
  ASSERT_TRUE(registry.Get(kConfig, "gradient", &value)) << registry.LastError();
  EXPECT_EQ(registry.LastError(), "");
  EXPECT_EQ(value.m_Type, velmaris::RegistryValue::Type::kDword);
  EXPECT_EQ(value.m_Dword, 4u);
  ASSERT_TRUE(registry.Get(kConfig, "Sampler Type", &value));
  EXPECT_EQ(value.m_Type, velmaris::RegistryValue::Type::kString);
  EXPECT_EQ(value.m_Text, "TAVIK \"Carousel\" C:\\x");
  ASSERT_TRUE(registry.Get(kConfig + "\\Column", "CRP", &value));
  EXPECT_EQ(value.m_Text, "1.25");
  // An empty value name stands for the key's default value, which the file writes as @.
  ASSERT_TRUE(registry.Get(kConfig + "\\Column", "", &value));
  EXPECT_EQ(value.m_Text, "default");
  ASSERT_TRUE(registry.Get(kConfig + "\\Column", "Blob", &value));
  EXPECT_EQ(value.m_Type, velmaris::RegistryValue::Type::kBinary);
  // The backslash at the line's end joins the next line to the data, giving four bytes. None of
  // them is zero, so the plain literal can be compared without an explicit length.
  EXPECT_EQ(value.m_Text, std::string("\x01\x02\x03\x04"));
  EXPECT_FALSE(registry.Get(kConfig, "Absent", &value));
  // Two values under the first key and three under the second, the default value included.
  EXPECT_EQ(registry.List().size(), 5u);

  BackendScope scope(std::make_shared<velmaris::FileRegistry>(m_Path));
  double crp = 0.0;
  EXPECT_EQ(ReadRegistryPath(kConfig + "\\Column\\CRP", crp,
                             HKEY_LOCAL_MACHINE),
            1);
  EXPECT_EQ(crp, 1.25);
}

// Holding the complete message, line number included, makes a case fail when the right fault is
// reported at the wrong line.
struct BadFileCase {
  const char* text;
  const char* error;  // the whole LastError after the path
};

TEST_F(FileRegistryTest, MalformedFilesNameTheLine) {
  const BadFileCase cases[] = {
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"open\n",
       ":3: unterminated string"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"open=\"x\"\n",
       ":3: expected '=' after the value name"},
      {"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n",
       ":4: bad dword (1 to 8 hex digits after \"dword:\")"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:\n",
       ":3: bad dword (1 to 8 hex digits after \"dword:\")"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:12g4\n",
       ":3: bad dword (1 to 8 hex digits after \"dword:\")"},
      {"REGEDIT4\n; no key yet\n\"x\"=\"y\"\n", ":3: value outside any key"},
      {"\n\n[HKEY_LOCAL_MACHINE\\A]\n", ":3: missing \"REGEDIT4\" header"},
      {"Windows Registry Editor Version 5.00\n",
       ":1: missing \"REGEDIT4\" header"},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n",
       ":2: unknown root key \"HKEY_CURRENT_USER\" (only HKEY_LOCAL_MACHINE)"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", ":2: unterminated key (no ']')"},
      {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n",
       ":2: key deletion is not supported"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=-\n",
       ":3: value deletion is not supported"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\nGradient=4\n",
       ":3: unrecognised line"},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"y\" trailing\r\n",
       ":3: text after the string's closing quote"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"C:\\temp\"\n",
       ":3: unknown escape \"\\t\" (only \\\\ and \\\" are known)"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:0g\n",
       ":3: bad hex data (two hex digits a byte, commas between)"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(7):00\n",
       ":3: unsupported value type \"hex(...)\""},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=4\n",
       ":3: unrecognised value data"},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"a\0b\"\n",
       ":3: NUL byte in the line"},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Some cases hold a NUL byte: size the text up to its last newline.
    const std::string text(c.text, std::strlen(c.text) +
                                       (std::strstr(c.error, "NUL") ? 3 : 0));
    // In the NUL case strlen stops after the a, and the 3 adds the NUL, the b and the closing
    // quote; the final newline stays out. A further case whose error mentions NUL would need the
    // same three bytes after its a.
    WriteFile(text);
    velmaris::FileRegistry registry(m_Path);
    velmaris::RegistryValue value;
    EXPECT_FALSE(registry.Get("A", "x", &value));
    EXPECT_EQ(registry.LastError(), m_Path + c.error);
    // One bad line makes the whole file unreadable; values that could be parsed before it are not
    // listed either.
    EXPECT_TRUE(registry.List().empty());
    // A write to a malformed file fails and changes nothing.
    EXPECT_FALSE(registry.Set("A", "y", velmaris::RegistryValue::Dword(1)));
    // A write has to read the file first, so it fails with the same message as the read, followed
    // by a note that the file was left alone.
    EXPECT_EQ(registry.LastError(), m_Path + c.error + " (nothing written)");
    EXPECT_EQ(ReadFile(), text);
    EXPECT_TRUE(Strays().empty());
  }
}

TEST_F(FileRegistryTest, ChangesOnDiskAreSeenAtTheNextRead) {
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:00000001\n");
  // One backend object serves all the reads below, so a value remembered from an earlier read
  // would show up as a wrong result.
  BackendScope scope(std::make_shared<velmaris::FileRegistry>(m_Path));
  int value = 0;
  EXPECT_EQ(ReadRegistryPath("A\\x", value, HKEY_LOCAL_MACHINE), 1);
  EXPECT_EQ(value, 1);
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:0000002a\n");
  EXPECT_EQ(ReadRegistryPath("A\\x", value, HKEY_LOCAL_MACHINE), 1);
  EXPECT_EQ(value, 42);
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n");
  // The last good read gave 42. Finding 5 afterwards shows that the backend does not fall back on
  // the earlier contents once the file is malformed.
  value = 5;
  EXPECT_EQ(ReadRegistryPath("A\\x", value, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(value, 5);
  std::filesystem::remove(m_Path);
  EXPECT_EQ(ReadRegistryPath("A\\x", value, HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(velmaris::CurrentRegistryBackend()->LastError(),
            m_Path + ": no such file");
}

// The steps build on one another: each write is also applied by hand to the expected text, and the
// whole file is compared with it. A step added in the middle must update that text as well.
TEST_F(FileRegistryTest, WriteKeepsEverythingElse) {
  WriteFile(kSample);
  velmaris::FileRegistry registry(m_Path);

  // Changing a value rewrites its line only.
  ASSERT_TRUE(
      registry.Set(kConfig, "GRADIENT", velmaris::RegistryValue::Dword(2)))
      << registry.LastError();
  // The lookup ignores letter case, but the rewritten line takes the caller's spelling, so
  // Gradient becomes GRADIENT.
  std::string expected = kSample;
  const std::string old_line = "\"Gradient\"=dword:00000004";
  expected.replace(expected.find(old_line), old_line.size(),
                   "\"GRADIENT\"=dword:00000002");
  EXPECT_EQ(ReadFile(), expected);

  // A new value goes after the last value of its key's section.
  ASSERT_TRUE(registry.Set(kConfig, "Note",
                           velmaris::RegistryValue::String("a\"b\\c")));
  const std::string after_sampler =
      "C:\\\\x\"\r\n";
  // The new line lands directly after the Sampler Type line, ahead of the indented comment and the
  // blank line that close the section. Quotes and backslashes are escaped on the way out, so a"b\c
  // is stored as a\"b\\c.
  expected.insert(expected.find(after_sampler) + after_sampler.size(),
                  "\"Note\"=\"a\\\"b\\\\c\"\r\n");
  EXPECT_EQ(ReadFile(), expected);

  // A new key becomes a section at the end, with the file's line ends.
  ASSERT_TRUE(registry.Set(
      "New\\Key", "",
      velmaris::RegistryValue::Binary(std::string("\x00\xff", 2))));
  // A blank line separates the new section from the text before it. The data begins with a zero
  // byte, which is why the string above is built with an explicit length of 2.
  expected +=
      "\r\n[HKEY_LOCAL_MACHINE\\New\\Key]\r\n@=hex:00,ff\r\n";
  EXPECT_EQ(ReadFile(), expected);

  // Replacing the continued hex value joins it into one line.
  ASSERT_TRUE(registry.Set(kConfig + "\\Column", "Blob",
                           velmaris::RegistryValue::Dword(0xDEADBEEF)));
  // The old value covers two lines of the file, and both must go; a leftover second line would
  // belong to no value and make the file malformed.
  const std::string blob = "\"Blob\"=hex:01,02,\\\r\n  03,04\r\n";
  expected.replace(expected.find(blob), blob.size(),
                   "\"Blob\"=dword:deadbeef\r\n");
  EXPECT_EQ(ReadFile(), expected);
  EXPECT_TRUE(Strays().empty());

  velmaris::RegistryValue value;
  ASSERT_TRUE(registry.Get(kConfig, "Note", &value));
  EXPECT_EQ(value.m_Text, "a\"b\\c");

  // What the file cannot hold is refused, and nothing changes.
  EXPECT_FALSE(registry.Set(kConfig, "Bad",
                            velmaris::RegistryValue::String("two\nlines")));
  EXPECT_NE(registry.LastError(), "");
  // A closing bracket within the key would end the section name too early when the file is read
  // again.
  EXPECT_FALSE(registry.Set("A]B", "x", velmaris::RegistryValue::Dword(1)));
  EXPECT_EQ(ReadFile(), expected);
}

TEST_F(FileRegistryTest, WriteCreatesAMissingFile) {
  BackendScope scope(std::make_shared<velmaris::FileRegistry>(m_Path));
  EXPECT_EQ(WriteRegistryPath(kConfig + "\\Gradient", 4, HKEY_LOCAL_MACHINE),
            1);
  // With no file to take the line ends from, plain newlines are used, and the header comes first
  // because the reader insists on it.
  EXPECT_EQ(ReadFile(),
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl\\"
            "Configuration]\n"
            "\"Gradient\"=dword:00000004\n");
  int gradient = 0;
  EXPECT_EQ(ReadRegistryPath(kConfig + "\\Gradient", gradient,
                             HKEY_LOCAL_MACHINE),
            1);
  EXPECT_EQ(gradient, 4);

  // A file without a final line end gets one before the new text.
  WriteFile("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"1\"");
  // -1 is stored as the dword ffffffff, the same signed 32-bit view that NumberForms checks when
  // reading.
  EXPECT_EQ(WriteRegistryPath("A\\y", -1, HKEY_LOCAL_MACHINE), 1);
  EXPECT_EQ(ReadFile(),
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"1\"\n"
            "\"y\"=dword:ffffffff\n");
}

TEST_F(FileRegistryTest, OversizedFileIsRefused) {
  {
    // The block closes the stream, and so writes out its buffer, before the registry opens the
    // file. Each comment line is 1024 bytes with its newline; 16385 of them make 16778240 bytes,
    // just over the limit of 16777216. The content is otherwise valid, so size is the one reason
    // for refusal.
    std::ofstream out(m_Path, std::ios::binary);
    out << "REGEDIT4\n";
    const std::string comment(1023, ';');
    for (int i = 0; i < 16 * 1024 + 1; ++i) out << comment << '\n';
  }
  velmaris::FileRegistry registry(m_Path);
  EXPECT_FALSE(registry.Get("A", "x", nullptr));
  EXPECT_EQ(registry.LastError(),
            m_Path +
                ": too large for a configuration file (more than 16777216 "
                "bytes)");
}

// A write is all or nothing whichever file-system call fails, is
// interrupted or moves fewer bytes: either it reports success and the file
// holds the new value, or it reports failure and the file is as it was. No
// temporary is left behind and no handle stays open.
TEST_F(FileRegistryTest, AFaultAtAnyCallLeavesTheOldFileOrTheNewOne) {
  const std::string before =
      "REGEDIT4\n; kept\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:00000001\n";
  const std::string after =
      "REGEDIT4\n; kept\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:00000002\n";
  auto io = std::make_shared<FaultyFileIo>();
  ScopedFileIo installed(io);
  velmaris::FileRegistry registry(m_Path);

  WriteFile(before);
  // A first run without faults checks the expected result and counts the file calls of a write,
  // which sets the range of the loop below.
  ASSERT_TRUE(registry.Set("A", "x", velmaris::RegistryValue::Dword(2)))
      << registry.LastError();
  ASSERT_EQ(ReadFile(), after);
  const int calls = io->TotalCalls();
  // Guards against an empty test: if the registry did not go through the installed FaultyFileIo,
  // there would be no calls to fail and the loop would check nothing.
  ASSERT_GT(calls, 5);

  for (FaultyFileIo::Fault fault :
       {FaultyFileIo::Fault::kFail, FaultyFileIo::Fault::kInterrupt,
        FaultyFileIo::Fault::kShort}) {
    for (int n = 1; n <= calls; ++n) {
      // The old contents are put back first, then the counter is reset and the fault set, so that
      // call n is counted from the start of this write.
      WriteFile(before);
      io->Reset();
      io->FailNthCall(n, fault);
      const bool done =
          registry.Set("A", "x", velmaris::RegistryValue::Dword(2));
      // Built after the write so that the trace can include the call that was hit and the error it
      // led to.
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) +
                   " at " + io->Describe(n) + ": " + registry.LastError());
      // The reported result decides which contents are expected. Reporting failure after the new
      // text is in place would break the rule as much as reporting success with the old text.
      EXPECT_EQ(ReadFile(), done ? after : before);
      if (!done) {
        EXPECT_NE(registry.LastError(), "");
      }
      // Moving fewer bytes than asked is no error; the write has to carry on with the rest, so
      // here success is required.
      if (fault == FaultyFileIo::Fault::kShort) {
        EXPECT_TRUE(done);
      }
      EXPECT_TRUE(Strays().empty());
      EXPECT_EQ(io->OpenHandles(), 0u);
    }
  }
}

// An empty text and one made of blank lines are accepted without a header, but the first line that
// is not blank must be one. The other texts try a header with blanks around it or no line end, a
// section for the root itself, a dword of one digit, and empty hex and string data.
TEST(RegFileTest, ParsesBackToTheSameBytes) {
  const std::string texts[] = {
      kSample,
      "",
      "\n\n",
      "REGEDIT4",
      "  REGEDIT4  \n[HKEY_LOCAL_MACHINE]\n@=dword:1\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:\n\"y\"=\"\"\n",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(velmaris::ParseRegFileText(text), 1) << text;
  }
  EXPECT_EQ(velmaris::ParseRegFileText("garbage\n"), 0);
  EXPECT_EQ(velmaris::ParseRegFileText("REGEDIT4\n\"x\"=\"y\"\n"), 0);
}

}  // namespace
