// Helpers shared by the gradient entry, table and program tests: entries
// with chosen values, saving and loading through the framework (a caller's
// buffer or a real method file) and a temporary folder per test.
#ifndef VELMARIS_TESTS_PUMP_GRADIENT_TEST_SUPPORT_H_
#define VELMARIS_TESTS_PUMP_GRADIENT_TEST_SUPPORT_H_

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "host/persistent_object.h"
#include "host/secure_archive.h"
#include "host/secure_file.h"
#include "pump/gradient_entry.h"

namespace gradient_test {

// An entry at `time` whose other members are all away from their defaults
// and differ from each other; `seed` varies them.
inline CVelMarisGradientEntry Entry(float time, int seed = 1) {
  CVelMarisGradientEntry entry;
  entry.Time() = time;
  entry.PercentA() = 40 + seed;
  entry.PercentB() = 30 + seed;
  entry.PercentC() = 20 + seed;
  entry.PercentD() = 10 + seed;
  entry.Flow() = 1.25f + static_cast<float>(seed);
  entry.LoadingFlow() = 0.75f + static_cast<float>(seed);
  entry.EventA() = seed;
  entry.EventB() = -seed;
  entry.Event3() = 3 * seed;
  entry.Event6() = 6 * seed;
  entry.Event7() = 7 * seed;
  entry.Event8() = 8 * seed;
  return entry;
}

inline CVelMarisGradientEntry EntryWithFlow(float time, float flow) {
  CVelMarisGradientEntry entry;
  entry.Time() = time;
  entry.Flow() = flow;
  return entry;
}

// Saves into a fresh buffer; fails the test when the run fails.
template <typename T>
std::vector<unsigned char> SaveToBuffer(T& object) {
  std::vector<unsigned char> buffer;
  SecureArchive out(buffer, kModeSave);
  EXPECT_EQ(object.Archive(out), 1) << object.LastError().ToString();
  return buffer;
}

// Loads `buffer` into `object`; returns the run's result.
template <typename T>
int LoadFromBuffer(const std::vector<unsigned char>& buffer, T& object) {
  std::vector<unsigned char> copy = buffer;
  SecureArchive in(copy, kModeLoad);
  return object.Archive(in);
}

inline void PutU16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
  }
}

// An object of one field `name` archived by a routine (type code -2) whose
// items are `payload`.
inline std::vector<unsigned char> RoutineObject(
    const std::string& name, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> out;
  PutU32(out, 1);
  PutU16(out, static_cast<std::uint32_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  PutU32(out, static_cast<std::uint32_t>(-2));
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The stored form of a table holding `rows` in exactly that order under the
// stored entry count `count`: the field "Gradient Array" with the count
// followed by each entry's own object. Lets a test load rows out of time
// order, as an old or damaged file may hold them.
inline std::vector<unsigned char> StoredTable(
    std::vector<CVelMarisGradientEntry> rows, std::int32_t count) {
  std::vector<unsigned char> payload;
  PutU32(payload, static_cast<std::uint32_t>(count));
  for (auto& row : rows) {
    const std::vector<unsigned char> object = SaveToBuffer(row);
    payload.insert(payload.end(), object.begin(), object.end());
  }
  return RoutineObject("Gradient Array", payload);
}

// The same rows as the stored form of a gradient program: "Gradient Table"
// holding the table as its one item.
inline std::vector<unsigned char> StoredGradient(
    std::vector<CVelMarisGradientEntry> rows) {
  const std::int32_t count = static_cast<std::int32_t>(rows.size());
  return RoutineObject("Gradient Table", StoredTable(std::move(rows), count));
}

// A folder of its own for the running test, removed by the destructor.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string("gradient_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    m_Path = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(m_Path);
    std::filesystem::create_directories(m_Path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  std::filesystem::path File(const std::string& name) const {
    return m_Path / name;
  }
  const std::filesystem::path& Path() const { return m_Path; }

 private:
  std::filesystem::path m_Path;
};

// Saves `object` to the method file `path`; returns Archive's result (0 when
// the file could not be opened).
inline int SaveToFile(PersistentObject& object,
                      const std::filesystem::path& path) {
  SecureFile file;
  if (file.Open(path.string().c_str(), SecureFile::kOpenWrite, nullptr) == 0) {
    return 0;
  }
  return object.Archive(&file, kModeSave);
}

// Loads the method file `path` into `object`; 0 when the file does not open
// (a damaged file does not), else Archive's result.
inline int LoadFromFile(PersistentObject& object,
                        const std::filesystem::path& path) {
  SecureFile file;
  if (file.Open(path.string().c_str(), SecureFile::kOpenRead, nullptr) == 0) {
    return 0;
  }
  return object.Archive(&file, kModeLoad);
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path,
                       const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace gradient_test

#endif  // VELMARIS_TESTS_PUMP_GRADIENT_TEST_SUPPORT_H_
