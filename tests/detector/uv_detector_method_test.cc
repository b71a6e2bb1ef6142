#include "detector/uv_detector_method.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/secure_archive.h"
#include "host/secure_file.h"
#include "host/text_export_record.h"
#include "tests/support/recording_sinks.h"

namespace {

using Record = CVelMarisUVDetectorMethod;

std::vector<SinkCall> Report(const Record& record) {
  RecordingReportPrinter printer;
  record.Print(&printer);
  return printer.Calls();
}

std::vector<SinkCall> Export(const Record& record) {
  RecordingExportRecord sink;
  record.Print(&sink);
  return sink.Calls();
}

// The second wavelength and the dual ratio differ, so a swap shows.
Record NonDefault() {
  Record r;
  r.m_Wavelength1 = 214;
  r.m_Wavelength2 = 280;
  r.m_SignalRange = 0.5f;
  r.m_TimeConstant = 2.5f;
  r.m_MaxOutputVoltage = 1.0f;
  r.m_DualRatio = 3;
  return r;
}

void ExpectSameMembers(const Record& a, const Record& b) {
  EXPECT_EQ(a.m_Wavelength1, b.m_Wavelength1);
  EXPECT_EQ(a.m_Wavelength2, b.m_Wavelength2);
  EXPECT_EQ(a.m_SignalRange, b.m_SignalRange);
  EXPECT_EQ(a.m_TimeConstant, b.m_TimeConstant);
  EXPECT_EQ(a.m_MaxOutputVoltage, b.m_MaxOutputVoltage);
  EXPECT_EQ(a.m_DualRatio, b.m_DualRatio);
}

TEST(UVDetectorMethodTest, DefaultReportAndExport) {
  const Record r;
  EXPECT_EQ(Report(r),
            (std::vector<SinkCall>{
                SinkCall::Heading("VelMaris Detector", 0),
                SinkCall::BlankLine(1, 0),
                SinkCall::LineInt("Wavelength 1 (nm) \t%d", 254),
                SinkCall::LineFloat("Signal Range \t%.1f", 1.0f),
                SinkCall::LineInt("Wavelength 2 (nm) \t%d", 254),
                SinkCall::LineFloat("Time Constant \t%.1f", 1.0f),
                SinkCall::LineFloat("Maximum Output Voltage \t%.1f", 10.0f),
                SinkCall::LineInt("Dual Ratio \t%d", 1),
                SinkCall::BlankLine(1, 0),
            }));
  EXPECT_EQ(Export(r),
            (std::vector<SinkCall>{
                SinkCall::Text("VelMaris Detector\n\n"),
                SinkCall::FormatInt("Wavelength 1 (nm) \t%d", 254),
                SinkCall::FormatFloat("Signal Range \t%.1f", 1.0f),
                SinkCall::FormatInt("Wavelength 2 (nm) \t%d", 254),
                SinkCall::FormatFloat("Time Constant \t%.1f", 1.0f),
                SinkCall::FormatFloat("Maximum Output Voltage \t%.1f", 10.0f),
                SinkCall::FormatInt("Dual Ratio \t%d", 1),
            }));
  TextExportRecord bytes;
  r.Print(&bytes);
  EXPECT_EQ(bytes.Text(),
            "VelMaris Detector\n\n"
            "Wavelength 1 (nm) \t254\n"
            "Signal Range \t1.0\n"
            "Wavelength 2 (nm) \t254\n"
            "Time Constant \t1.0\n"
            "Maximum Output Voltage \t10.0\n"
            "Dual Ratio \t1\n");
}

TEST(UVDetectorMethodTest, PrintsShowEachMemberInItsOwnLine) {
  const Record r = NonDefault();
  const std::vector<SinkCall> report = Report(r);
  EXPECT_EQ(report[2], SinkCall::LineInt("Wavelength 1 (nm) \t%d", 214));
  EXPECT_EQ(report[3], SinkCall::LineFloat("Signal Range \t%.1f", 0.5f));
  EXPECT_EQ(report[4], SinkCall::LineInt("Wavelength 2 (nm) \t%d", 280));
  EXPECT_EQ(report[5], SinkCall::LineFloat("Time Constant \t%.1f", 2.5f));
  EXPECT_EQ(report[6],
            SinkCall::LineFloat("Maximum Output Voltage \t%.1f", 1.0f));
  EXPECT_EQ(report[7], SinkCall::LineInt("Dual Ratio \t%d", 3));
  const std::vector<SinkCall> exported = Export(r);
  ASSERT_EQ(exported.size(), 7u);
  EXPECT_EQ(exported[3], SinkCall::FormatInt("Wavelength 2 (nm) \t%d", 280));
  EXPECT_EQ(exported[6], SinkCall::FormatInt("Dual Ratio \t%d", 3));
}

TEST(UVDetectorMethodTest, NullSinksPrintNothing) {
  const Record r;
  r.Print(static_cast<ReportPrinter*>(nullptr));
  r.Print(static_cast<ExportRecord*>(nullptr));
}

// The two comparisons walk the members in different orders; each must still
// see a difference in any one of them.
TEST(UVDetectorMethodTest, EveryMemberTakesPartInBothComparisons) {
  const std::vector<std::pair<const char*, std::function<void(Record&)>>>
      changes = {
          {"wavelength 1", [](Record& r) { r.m_Wavelength1 = 255; }},
          {"wavelength 2", [](Record& r) { r.m_Wavelength2 = 255; }},
          {"signal range", [](Record& r) { r.m_SignalRange = 2.0f; }},
          {"time constant", [](Record& r) { r.m_TimeConstant = 0.5f; }},
          {"max output voltage",
           [](Record& r) { r.m_MaxOutputVoltage = 5.0f; }},
          {"dual ratio", [](Record& r) { r.m_DualRatio = 2; }},
      };
  const Record base;
  for (const auto& [name, apply] : changes) {
    SCOPED_TRACE(name);
    Record changed;
    apply(changed);
    EXPECT_EQ(base == changed, 0);
    EXPECT_EQ(base != changed, 1);
    EXPECT_EQ(changed == base, 0);
    EXPECT_EQ(changed != base, 1);
  }
  EXPECT_EQ(base == Record(), 1);
  EXPECT_EQ(base != Record(), 0);
}

TEST(UVDetectorMethodTest, CopiesMakeEqualRecords) {
  Record source;
  source.m_MaxOutputVoltage = 1.0f;
  source.m_DualRatio = 4;

  Record assigned;
  EXPECT_EQ(assigned == source, 0);
  assigned = source;
  ExpectSameMembers(assigned, source);
  EXPECT_EQ(assigned == source, 1);
  EXPECT_EQ(assigned != source, 0);

  Record viewed;
  viewed.GetViewMethod(source);
  EXPECT_EQ(viewed == source, 1);

  Record target;
  const Record unchanged = source;
  source.SetViewMethod(target);
  EXPECT_EQ(target == source, 1);
  EXPECT_EQ(source == unchanged, 1);
}

TEST(UVDetectorMethodTest, FieldsTellWavelength2AndDualRatioApartByABlank) {
  Record r;
  PersistentFieldList fields(9);
  fields[8]("Stale", nullptr, 99);
  PersistErrorHandler handler = nullptr;
  static_cast<PersistentObject&>(r).Fields(fields, handler);
  EXPECT_EQ(handler, nullptr);

  struct Expected {
    const char* name;
    const void* address;
  };
  const std::vector<Expected> expected = {
      {"Wavelength 1", &r.m_Wavelength1},
      {"Signal Range", &r.m_SignalRange},
      {"Wavelength 2 ", &r.m_Wavelength2},
      {"Maximum Output Voltage", &r.m_MaxOutputVoltage},
      {"Time Constant", &r.m_TimeConstant},
      {"Wavelength 2", &r.m_DualRatio},
  };
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fields[i].Name(), expected[i].name);
    EXPECT_EQ(fields[i].Address(), expected[i].address);
    EXPECT_EQ(fields[i].TypeCode(), 4);
  }
}

// The stored field: u16 name length, name, i32 type code, u32 payload
// length, payload (all little-endian).
std::vector<unsigned char> StoredField(const std::string& name, int value) {
  std::vector<unsigned char> bytes;
  auto put32 = [&bytes](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF);
  };
  bytes.push_back(name.size() & 0xFF);
  bytes.push_back((name.size() >> 8) & 0xFF);
  bytes.insert(bytes.end(), name.begin(), name.end());
  put32(4);
  put32(4);
  put32(static_cast<std::uint32_t>(value));
  return bytes;
}

bool Contains(const std::vector<unsigned char>& haystack,
              const std::vector<unsigned char>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(),
                     needle.end()) != haystack.end();
}

TEST(UVDetectorMethodTest, ArchiveKeepsWavelength2AndDualRatioApart) {
  Record saving = NonDefault();
  std::vector<unsigned char> buffer;
  SecureArchive out(buffer, kModeSave);
  ASSERT_EQ(saving.Archive(out), 1) << saving.LastError().ToString();
  EXPECT_TRUE(Contains(buffer, StoredField("Wavelength 2 ", 280)));
  EXPECT_TRUE(Contains(buffer, StoredField("Wavelength 2", 3)));

  Record loaded;
  SecureArchive in(buffer, kModeLoad);
  ASSERT_EQ(loaded.Archive(in), 1) << loaded.LastError().ToString();
  ExpectSameMembers(loaded, NonDefault());
}

// A fresh folder for one test, removed with everything in it.
struct TempDir {
  TempDir() {
    std::mt19937_64 random{std::random_device{}()};
    m_Path = std::filesystem::temp_directory_path() /
             ("velmaris-detector-" + std::to_string(random()));
    std::filesystem::create_directories(m_Path);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_Path, ignored);
  }
  std::filesystem::path m_Path;
};

TEST(UVDetectorMethodTest, FileRoundTripKeepsEveryValue) {
  const TempDir dir;
  const std::string path = (dir.m_Path / "detector.vmm").string();
  {
    Record saving = NonDefault();
    SecureFile file;
    ASSERT_NE(file.Open(path.c_str(), SecureFile::kOpenWrite, nullptr), 0);
    ASSERT_GT(saving.Archive(&file, kModeSave), 0)
        << saving.LastError().ToString();
  }
  Record loaded;
  {
    SecureFile file;
    ASSERT_NE(file.Open(path.c_str(), SecureFile::kOpenRead, nullptr), 0)
        << file.LastError().ToString();
    ASSERT_GT(loaded.Archive(&file, kModeLoad), 0)
        << loaded.LastError().ToString();
  }
  ExpectSameMembers(loaded, NonDefault());
}

}  // namespace
