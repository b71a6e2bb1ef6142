// Pieces the component tests (pump, sampler, detector) share: a fixture that
// gives each test its own in-memory configuration, the calls a print makes
// to each kind of sink, saving and loading through a
// caller's buffer or a real method file, and drivers for the three checks
// every record gets: its field table, its copies and its comparisons.
//
//   TEST_F(MyRecordTest, EveryMemberTakesPartInComparison) {
//     const std::vector<component_test::MemberChange<Record>> changes = {
//         {"flow", [](Record& r) { r.m_Flow = 2.0f; }}, ...};
//     component_test::ExpectEveryChangeSeen(Record(), changes);
//   }
//
// Header-only; failures are reported in the calling test (drivers that may
// fail fatally are best called through ASSERT_NO_FATAL_FAILURE). Not
// thread-safe: the configuration backend belongs to the whole process.
#ifndef VELMARIS_TESTS_SUPPORT_COMPONENT_FIXTURE_H_
#define VELMARIS_TESTS_SUPPORT_COMPONENT_FIXTURE_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/configuration/memory_registry.h"
#include "host/configuration/registry.h"
#include "host/configuration/registry_backend.h"
#include "host/persistence/persistent_field.h"
#include "host/persistence/persistent_object.h"
#include "host/persistence/secure_archive.h"
#include "host/persistence/secure_file.h"
#include "host/report/text_export_record.h"
#include "tests/support/recording_registry.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/recording_sinks.h"

namespace component_test {

// Every test runs against an empty configuration of its own; the backend
// that was installed before is put back afterwards.
class MemoryRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Registry = std::make_shared<velmaris::MemoryRegistry>();
    m_Previous = velmaris::SetRegistryBackend(m_Registry);
  }
  void TearDown() override { velmaris::SetRegistryBackend(m_Previous); }

  std::shared_ptr<velmaris::MemoryRegistry> m_Registry;
  std::shared_ptr<velmaris::RegistryBackend> m_Previous;
};

// Every call made to the configuration while `object` prints to a null
// report printer and a null export record (ConfigurationCallsOf: a store
// that holds the whole line and is shown to be in use); empty when both
// prints are skipped, as a null sink must make them.
template <typename T>
std::vector<std::string> NullSinkReads(T&& object) {
  return ConfigurationCallsOf([&object] {
    object.Print(static_cast<ReportPrinter*>(nullptr));
    object.Print(static_cast<ExportRecord*>(nullptr));
  });
}

// The calls `object`'s report print makes, in order. Temporaries are
// welcome; some records print through non-const members (a print may sort).
template <typename T>
std::vector<SinkCall> Report(T&& object) {
  RecordingReportPrinter printer;
  object.Print(&printer);
  return printer.Calls();
}

// The calls `object`'s export print makes, in order.
template <typename T>
std::vector<SinkCall> Export(T&& object) {
  RecordingExportRecord record;
  object.Print(&record);
  return record.Calls();
}

// The bytes `object`'s export print writes through the text record.
template <typename T>
std::string ExportBytes(T&& object) {
  velmaris::TextExportRecord record;
  object.Print(&record);
  return record.Text();
}

// Saves into a fresh buffer; a failed run fails the test (not fatally: the
// empty buffer then fails whatever load follows).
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

// Saves `object` to the method file `path`; returns Archive's result (0 when
// the file could not be opened).
inline int SaveToFile(PersistentObject& object, const std::string& path) {
  SecureFile file;
  if (file.Open(path.c_str(), SecureFile::kOpenWrite, nullptr) == 0) {
    return 0;
  }
  return object.Archive(&file, kModeSave);
}

// Loads the method file `path` into `object`; 0 when the file does not open
// (a damaged file does not), else Archive's result.
inline int LoadFromFile(PersistentObject& object, const std::string& path) {
  SecureFile file;
  if (file.Open(path.c_str(), SecureFile::kOpenRead, nullptr) == 0) {
    return 0;
  }
  return object.Archive(&file, kModeLoad);
}

enum class Store { kArchive, kFile };

// Saves `source` and loads what was stored into `target`: through a caller's
// buffer (each run must return 1) or through a method file in a folder of
// its own (each run must return more than 0). The failure names the step
// and carries the error that step left.
template <typename T>
::testing::AssertionResult SaveAndLoad(Store store, T& source, T& target) {
  if (store == Store::kArchive) {
    std::vector<unsigned char> buffer;
    SecureArchive out(buffer, kModeSave);
    if (source.Archive(out) != 1) {
      return ::testing::AssertionFailure()
             << "save to a buffer: " << source.LastError().ToString();
    }
    SecureArchive in(buffer, kModeLoad);
    if (target.Archive(in) != 1) {
      return ::testing::AssertionFailure()
             << "load from a buffer: " << target.LastError().ToString();
    }
    return ::testing::AssertionSuccess();
  }
  const test_support::ScratchFolder folder;
  const std::string path = folder.File("round_trip.vmm");
  {
    SecureFile file;
    if (file.Open(path.c_str(), SecureFile::kOpenWrite, nullptr) == 0) {
      return ::testing::AssertionFailure() << "open " << path
                                           << " to write: "
                                           << file.LastError().ToString();
    }
    if (source.Archive(&file, kModeSave) <= 0) {
      return ::testing::AssertionFailure()
             << "save to " << path << ": " << source.LastError().ToString();
    }
  }
  SecureFile file;
  if (file.Open(path.c_str(), SecureFile::kOpenRead, nullptr) == 0) {
    return ::testing::AssertionFailure() << "open " << path << " to read: "
                                         << file.LastError().ToString();
  }
  if (target.Archive(&file, kModeLoad) <= 0) {
    return ::testing::AssertionFailure()
           << "load from " << path << ": " << target.LastError().ToString();
  }
  return ::testing::AssertionSuccess();
}

// One row of a field table: the stored key, the member it stands for and
// its type code.
struct ExpectedField {
  const char* name;
  const void* address;
  int code;
};

// Asks `object` for its field table in `fields`, which may hold stale rows
// or be of any length, and expects exactly `expected`, in order, and no
// error handler.
inline void ExpectFieldTable(PersistentObject& object,
                             PersistentFieldList fields,
                             const std::vector<ExpectedField>& expected) {
  velmaris::PersistErrorHandler handler = nullptr;
  object.Fields(fields, handler);
  EXPECT_EQ(handler, nullptr);
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i].Name(), expected[i].name);
    EXPECT_EQ(fields[i].Address(), expected[i].address);
    EXPECT_EQ(fields[i].TypeCode(), expected[i].code);
  }
}

// Copies `source` each way a caller can (copy construction, assignment,
// GetViewMethod, SetViewMethod) and hands each copy to `check`, traced by
// the way it was made. Targets are constructed just before they are filled,
// so they take whatever defaults the configuration gives at that moment.
template <typename T, typename Check>
void ForEachCopy(const T& source, Check check) {
  {
    SCOPED_TRACE("copy constructed");
    const T copied(source);
    check(copied);
  }
  {
    SCOPED_TRACE("assigned");
    T assigned;
    assigned = source;
    check(assigned);
  }
  {
    SCOPED_TRACE("GetViewMethod");
    T viewed;
    viewed.GetViewMethod(source);
    check(viewed);
  }
  {
    SCOPED_TRACE("SetViewMethod");
    T target;
    source.SetViewMethod(target);
    check(target);
  }
}

// The framework's state belongs to the object, not to its value: after a
// failed load has left an error in one record, neither a copy nor an
// assignment takes that error over, and assigning a fresh record to the
// failed one does not clear it.
template <typename T>
void ExpectCopiesLeaveTheBaseState() {
  std::vector<unsigned char> garbage = {0xFF, 0xFF, 0xFF, 0x7F};
  T failed;
  SecureArchive in(garbage, kModeLoad);
  failed.Archive(in);
  ASSERT_TRUE(failed.LastError().IsSet());

  T fresh;
  fresh = failed;
  EXPECT_FALSE(fresh.LastError().IsSet());
  const T copy(failed);
  EXPECT_FALSE(copy.LastError().IsSet());
  failed = T();
  EXPECT_TRUE(failed.LastError().IsSet());
}

// One member of a record changed away from a base.
template <typename T>
struct MemberChange {
  const char* name;
  std::function<void(T&)> apply;
};

// For each change: a copy of `base` equals it, and after the change differs
// from it by both operators in both directions. `also(change, changed)` adds
// the caller's own checks; `Change` is any type with `name` and `apply`.
template <typename T, typename Change, typename Also>
void ExpectEveryChangeSeen(const T& base, const std::vector<Change>& changes,
                           Also also) {
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    T changed = base;
    EXPECT_EQ(changed == base, 1);
    EXPECT_EQ(changed != base, 0);
    change.apply(changed);
    EXPECT_EQ(base == changed, 0);
    EXPECT_EQ(base != changed, 1);
    EXPECT_EQ(changed == base, 0);
    EXPECT_EQ(changed != base, 1);
    also(change, changed);
  }
}

template <typename T, typename Change>
void ExpectEveryChangeSeen(const T& base, const std::vector<Change>& changes) {
  ExpectEveryChangeSeen(base, changes, [](const Change&, const T&) {});
}

}  // namespace component_test

#endif  // VELMARIS_TESTS_SUPPORT_COMPONENT_FIXTURE_H_
