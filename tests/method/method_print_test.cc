// The whole method's report and export: which sections the configured
// instruments and the selector choose, in which order, what the
// configuration is asked, and the exact text of a default method.
//
// Expected sections are the components' own prints, recorded the same way,
// so these tests say what the method adds: the choice, the order and the
// export's "\n" between sections. The golden files hold the full text.
//
// VELMARIS_UPDATE_GOLDEN=1 in the environment rewrites the golden files
// from the current output instead of comparing (review the diff).
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/configuration/file_registry.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "method/velmaris_method.h"
#include "tests/method/method_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_registry.h"
#include "tests/support/recording_sinks.h"
#include "tests/support/sample_methods.h"
#include "tests/support/scratch_folder.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

using Calls = std::vector<SinkCall>;

// The second list must not be the first one itself, because a vector cannot insert a range of its
// own elements.
void Append(Calls& calls, const Calls& more) {
  calls.insert(calls.end(), more.begin(), more.end());
}

// Records what one component prints by itself. The component is passed by value, so printing works
// on a copy and needs no const access.
template <class Component>
Calls ReportOf(Component component) {
  RecordingReportPrinter printer;
  component.Print(&printer);
  return printer.Calls();
}

// The counterpart of ReportOf for the export. The same component can print differently to the two
// sinks, so the expectations are recorded separately.
template <class Component>
Calls ExportOf(Component component) {
  RecordingExportRecord record;
  component.Print(&record);
  return record.Calls();
}

// Sections are chosen by instrument, not by component: the pump stands for three components, the
// sampler for two and the detector for one.
struct Chosen {
  bool m_Pump;
  bool m_Sampler;
  bool m_Detector;
};

// What the method's report holds when these sections are chosen.
Calls ExpectedReport(const CVelMarisMethod& method, Chosen chosen) {
  CVelMarisInitialConditions pump;
  CVelMarisInitialEvents events;
  CVelMarisGradient gradient;
  CTavikAutoSamplerInitialCons sampler;
  CTavikAutoSamplerMethodConfig config;
  CVelMarisUVDetectorMethod detector;
  method.GetInitialCons(pump);
  method.GetInitialEvents(events);
  method.GetGradient(gradient);
  method.GetSamplerInitialCons(sampler);
  method.GetSamplerMethodConfig(config);
  method.GetUVDetector(detector);
  Calls calls;
  // The print order is not the stored order. Events come before the gradient here, and the
  // sampler's method configuration before the detector, while the stored list has both pairs the
  // other way round.
  if (chosen.m_Pump) {
    Append(calls, ReportOf(pump));
    Append(calls, ReportOf(events));
    Append(calls, ReportOf(gradient));
  }
  if (chosen.m_Sampler) {
    Append(calls, ReportOf(sampler));
    Append(calls, ReportOf(config));
  }
  if (chosen.m_Detector) Append(calls, ReportOf(detector));
  return calls;
}

Calls ExpectedExport(const CVelMarisMethod& method, Chosen chosen) {
  CVelMarisInitialConditions pump;
  CVelMarisInitialEvents events;
  CVelMarisGradient gradient;
  CTavikAutoSamplerInitialCons sampler;
  CTavikAutoSamplerMethodConfig config;
  CVelMarisUVDetectorMethod detector;
  method.GetInitialCons(pump);
  method.GetInitialEvents(events);
  method.GetGradient(gradient);
  method.GetSamplerInitialCons(sampler);
  method.GetSamplerMethodConfig(config);
  method.GetUVDetector(detector);
  const SinkCall line_feed = SinkCall::Text("\n");
  Calls calls;
  // The line feeds are not evenly placed: the pump has one after its initial conditions and one
  // after the gradient, but none between events and gradient. The sampler has one on each side and
  // the detector one in front. A full export therefore has five, with two in a row wherever two
  // instruments meet.
  if (chosen.m_Pump) {
    Append(calls, ExportOf(pump));
    calls.push_back(line_feed);
    Append(calls, ExportOf(events));
    Append(calls, ExportOf(gradient));
    calls.push_back(line_feed);
  }
  if (chosen.m_Sampler) {
    calls.push_back(line_feed);
    Append(calls, ExportOf(sampler));
    Append(calls, ExportOf(config));
    calls.push_back(line_feed);
  }
  if (chosen.m_Detector) {
    calls.push_back(line_feed);
    Append(calls, ExportOf(detector));
  }
  return calls;
}

Calls ReportCalls(CVelMarisMethod& method) {
  RecordingReportPrinter printer;
  method.Print(&printer);
  return printer.Calls();
}

// The selector may be null, which the tests treat as a selector that chooses nothing.
Calls ExportCalls(CVelMarisMethod& method, const char* selector) {
  RecordingExportRecord record;
  method.Print(&record, selector);
  return record.Calls();
}

// The configuration reads that concern instruments, in order.
std::vector<std::string> InstrumentReads(const RecordingRegistry& registry) {
  std::vector<std::string> reads;
  const std::string prefix = InstrumentsKey();
  for (const std::string& read : registry.Reads()) {
    // Keeps only reads below the instruments key and cuts that key off, so a pump's make appears
    // as "\PUMP\Make".
    if (read.compare(0, prefix.size(), prefix) == 0) {
      reads.push_back(read.substr(prefix.size()));
    }
  }
  return reads;
}

// Installs a recording store, so that a test can both set up instruments and see what a print
// asked. The tests keep their own pointer to it, because ScopedRegistry gives no access to the
// backend.
class MethodPrintTest : public ::testing::Test {
 protected:
  MethodPrintTest()
      : m_Registry(std::make_shared<RecordingRegistry>()),
        m_Scope(m_Registry) {
    m_Registry->Set(velmaris::kConfigurationKey, "Gradient",
                    velmaris::RegistryValue::Dword(4));
  }

  // Must stay declared before m_Scope: members are initialised in the order of declaration, and
  // m_Scope is built from this pointer.
  std::shared_ptr<RecordingRegistry> m_Registry;
  ScopedRegistry m_Scope;
};

TEST_F(MethodPrintTest, ANullSinkPrintsNothingAndAsksNothing) {
  // With the whole line configured, a print that carried on despite the null sink would have
  // instruments to ask about.
  ConfigureWholeLine(*m_Registry);
  CVelMarisMethod method = sample_methods::Edited(4);
  EXPECT_EQ(ConfigurationCallsOf([&method] {
              // The cast settles which of the two Print overloads is meant.
              method.Print(static_cast<ReportPrinter*>(nullptr));
              method.Print(static_cast<ExportRecord*>(nullptr), "ALL");
            }),
            std::vector<std::string>());
  // The same count sees the prints to real sinks ask for the line.
  RecordingReportPrinter printer;
  RecordingExportRecord record;
  EXPECT_FALSE(ConfigurationCallsOf([&] { method.Print(&printer); }).empty());
  EXPECT_FALSE(
      ConfigurationCallsOf([&] { method.Print(&record, "ALL"); }).empty());
}

// Each instrument setup against each selector. The report ignores the
// selector; the export needs both the setup and the selector.
TEST_F(MethodPrintTest, SectionsFollowTheConfiguredInstrumentsAndSelector) {
  using Setup = std::function<void(velmaris::MemoryRegistry&)>;
  // The table fixes a difference between the two outputs. The report accepts the pump's and
  // sampler's makes only in their exact spelling, the export in any case. The detector's maker may
  // be in any case for both.
  const struct {
    const char* m_What;
    Setup m_Setup;
    Chosen m_Report;
    Chosen m_Export;  // under "ALL"
  } setups[] = {
      {"the whole line",
       ConfigureWholeLine,
       {true, true, true},
       {true, true, true}},
      {"nothing configured",
       [](velmaris::MemoryRegistry&) {},
       {false, false, false},
       {false, false, false}},
      {"pump make in capitals",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetMake(r, "PUMP", "VELMARIS");
       },
       {false, true, true},
       {true, true, true}},
      {"makes in small letters",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetMake(r, "PUMP", "velmaris");
         SetMake(r, "AUTOSAMPLER", "tavik");
       },
       {false, false, true},
       {true, true, true}},
      {"makes with a trailing blank",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         // The blank is part of the make and is not trimmed, so even the export turns these two
         // away. The detector keeps its own make and still prints.
         SetMake(r, "PUMP", "VelMaris ");
         SetMake(r, "AUTOSAMPLER", "Tavik ");
       },
       {false, false, true},
       {false, false, true}},
      {"a UV detector of another maker",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         // Writes over the first detector of the whole line, so its key is reused and the count
         // does not need to grow.
         SetDetector(r, 1, "Elsewhere", "UV");
       },
       {true, true, false},
       {true, true, false}},
      {"no detector counted, though one is described",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         // The description of detector 1 stays in the store; the count alone must keep it out.
         r.Set(InstrumentsKey(), "Detectors",
               velmaris::RegistryValue::Dword(0));
       },
       {true, true, false},
       {true, true, false}},
      {"the expected maker, but not a UV detector",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetDetector(r, 1, "VelMaris", "DAD");
       },
       {true, true, false},
       {true, true, false}},
      {"a UV detector of the maker in any case, second of two",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         // The first detector has the right maker but another type, which must not end the search.
         // The second call raises the count to 2.
         SetDetector(r, 1, "VELMARIS", "Fluorescence");
         SetDetector(r, 2, "vELMARIs", "UV");
       },
       {true, true, true},
       {true, true, true}},
      // A damaged count: the search still ends, with the answer a search up
      // to the count would give.
      {"a UV detector of the maker third, the count near 2^31",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetDetector(r, 1, "VelMaris", "DAD");
         SetDetector(r, 3, "VelMaris", "UV");
         // Set after the detectors, because SetDetector changes the count only when it is below
         // the number being added. 0x7fffffff is 2147483647, so detector 3 lies far inside the
         // range.
         r.Set(InstrumentsKey(), "Detectors",
               velmaris::RegistryValue::Dword(0x7fffffffu));
       },
       {true, true, true},
       {true, true, true}},
      {"a UV detector of the maker numbered far up",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetDetector(r, 1, "VelMaris", "DAD");
         // This number is one below the count set next, so the detector belongs to the range.
         // Trying each number in turn would take more than two billion steps to get there.
         SetDetector(r, 2147483646, "VelMaris", "UV");
         r.Set(InstrumentsKey(), "Detectors",
               velmaris::RegistryValue::Dword(0x7fffffffu));
       },
       {true, true, true},
       {true, true, true}},
      {"a UV detector of the maker numbered beyond the count",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetDetector(r, 1, "VelMaris", "DAD");
         SetDetector(r, 9, "VelMaris", "UV");
         // SetDetector had just raised the count to 9. Writing 8 afterwards puts detector 9 one
         // past the end, so the order of these calls matters.
         r.Set(InstrumentsKey(), "Detectors",
               velmaris::RegistryValue::Dword(8));
       },
       {true, true, false},
       {true, true, false}},
      {"no UV detector of the maker, the count near 2^31",
       [](velmaris::MemoryRegistry& r) {
         ConfigureWholeLine(r);
         SetDetector(r, 1, "VelMaris", "DAD");
         // No detector matches here, so the search has to end with a plain no, in spite of the
         // huge count.
         r.Set(InstrumentsKey(), "Detectors",
               velmaris::RegistryValue::Dword(0x7fffffffu));
       },
       {true, true, false},
       {true, true, false}},
  };
  // Selectors are compared exactly: another case, a trailing blank, an empty text and a null
  // pointer each select nothing.
  const struct {
    const char* m_Text;
    Chosen m_Selects;
  } selectors[] = {
      {"ALL", {true, true, true}},
      {"PUMP", {true, false, false}},
      {"AUTOSAMPLER", {false, true, false}},
      {"UVDETECTOR", {false, false, true}},
      {"pump", {false, false, false}},
      {"All", {false, false, false}},
      {"", {false, false, false}},
      {"PUMP ", {false, false, false}},
      {nullptr, {false, false, false}},
  };

  for (const auto& setup : setups) {
    SCOPED_TRACE(setup.m_What);
    // A new store for each setup keeps the detectors of one from showing up in the next. It
    // replaces the fixture's store, so the "Gradient" value has to be set again.
    auto registry = std::make_shared<velmaris::MemoryRegistry>();
    registry->Set(velmaris::kConfigurationKey, "Gradient",
                  velmaris::RegistryValue::Dword(4));
    setup.m_Setup(*registry);
    ScopedRegistry scope(registry);
    CVelMarisMethod method = sample_methods::Edited(4);

    EXPECT_EQ(ReportCalls(method), ExpectedReport(method, setup.m_Report));
    for (const auto& selector : selectors) {
      SCOPED_TRACE(selector.m_Text == nullptr ? "(null selector)"
                                              : selector.m_Text);
      // A section is exported only if both sides allow it. With trailing blanks in the makes,
      // "ALL" leaves just the detector and "PUMP" leaves nothing.
      const Chosen expected = {
          setup.m_Export.m_Pump && selector.m_Selects.m_Pump,
          setup.m_Export.m_Sampler && selector.m_Selects.m_Sampler,
          setup.m_Export.m_Detector && selector.m_Selects.m_Detector};
      EXPECT_EQ(ExportCalls(method, selector.m_Text),
                ExpectedExport(method, expected));
    }
  }
}

// The detector search: the count asked before the first detector and again
// after each, the type asked only where the maker matches, and the search
// ending at the first UV detector of the maker.
TEST_F(MethodPrintTest, TheDetectorSearchAsksOnlyWhatItNeeds) {
  SetMake(*m_Registry, "PUMP", "VelMaris");
  SetMake(*m_Registry, "AUTOSAMPLER", "Tavik");
  // Each detector tests one step: the first has another maker, so its type is not asked; the
  // second fails on its type; the third matches and ends the search; the fourth must not be asked
  // about at all.
  SetDetector(*m_Registry, 1, "Elsewhere", "UV");
  SetDetector(*m_Registry, 2, "VELMARIS", "DAD");
  SetDetector(*m_Registry, 3, "Velmaris", "UV");
  SetDetector(*m_Registry, 4, "VelMaris", "UV");
  CVelMarisMethod method;
  // The count stands here three times, ahead of each of the three detectors looked at. Both makes
  // come first even when the selector names only the detector.
  const std::vector<std::string> expected = {
      "\\PUMP\\Make",       "\\AUTOSAMPLER\\Make", "\\Detectors",
      "\\DETECTOR1\\Make",  "\\Detectors",         "\\DETECTOR2\\Make",
      "\\DETECTOR2\\Type",  "\\Detectors",         "\\DETECTOR3\\Make",
      "\\DETECTOR3\\Type"};

  // Drops whatever was read during the setup, so the list holds the reads of one print.
  m_Registry->ClearReads();
  ReportCalls(method);
  EXPECT_EQ(InstrumentReads(*m_Registry), expected);
  m_Registry->ClearReads();
  ExportCalls(method, "UVDETECTOR");
  EXPECT_EQ(InstrumentReads(*m_Registry), expected);
}

TEST_F(MethodPrintTest, WithNoDetectorCountedNoDetectorIsAskedFor) {
  ConfigureWholeLine(*m_Registry);
  m_Registry->Set(InstrumentsKey(), "Detectors",
                  velmaris::RegistryValue::Dword(0));
  CVelMarisMethod method;
  m_Registry->ClearReads();
  ReportCalls(method);
  EXPECT_EQ(ExportCalls(method, "UVDETECTOR"), Calls());
  // One count covers the report and the export, since the reads are not cleared between them.
  EXPECT_EQ(m_Registry->ReadsOf("DETECTOR"), 0);
}

TEST_F(MethodPrintTest, TheConfigurationIsReadAnewAtEveryPrint) {
  ConfigureWholeLine(*m_Registry);
  CVelMarisMethod method;
  const Calls whole = ExportCalls(method, "ALL");
  // The same method object is printed throughout and only the store changes, so an answer kept
  // from the first print would show here.
  SetMake(*m_Registry, "AUTOSAMPLER", "Elsewhere");
  EXPECT_EQ(ExportCalls(method, "ALL"),
            ExpectedExport(method, {true, false, true}));
  SetMake(*m_Registry, "AUTOSAMPLER", "Tavik");
  EXPECT_EQ(ExportCalls(method, "ALL"), whole);
}

// The golden texts: a default method with every instrument configured, in
// the form a person reads (TextReportPrinter) and the export's exact bytes.
class MethodGoldenTest : public ::testing::Test {
 protected:
  static std::string GoldenPath(const std::string& name) {
    return std::string(VELMARIS_TEST_DATA_DIR) + "/method/" + name;
  }

  // Compares a text with its golden file, or rewrites the file when the variable is exactly "1". A
  // rewriting run compares nothing, so its passing says nothing about the output.
  static void ExpectGolden(const std::string& name, const std::string& text) {
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("VELMARIS_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      WriteBytes(path, text);
      return;
    }
    // The message carries the whole output, so a new golden file can be judged from the test log.
    // The assertion leaves only this function, and the caller goes on to the next text.
    ASSERT_TRUE(std::filesystem::exists(path))
        << path << " is missing; the output is:\n"
        << text;
    EXPECT_EQ(text, ReadBytes(path)) << "differs from " << path;
  }

  // Prints one default method both ways and checks two files: "quaternary_carousel", for example,
  // leads to quaternary_carousel.report.txt and quaternary_carousel.export.txt. The caller must
  // have installed the configuration first, as this fixture installs none.
  static void ExpectGoldenPrints(const std::string& name) {
    CVelMarisMethod method;
    std::ostringstream report;
    {
      // The inner block ends the printer's life before the report text is taken from the stream.
      velmaris::TextReportPrinter printer(report);
      method.Print(&printer);
    }
    velmaris::TextExportRecord record;
    method.Print(&record, "ALL");
    ExpectGolden(name + ".report.txt", report.str());
    ExpectGolden(name + ".export.txt", record.Text());
  }
};

TEST_F(MethodGoldenTest, QuaternaryLineWithACarousel) {
  auto registry = std::make_shared<velmaris::MemoryRegistry>();
  ConfigureWholeLine(*registry);
  // Set after the whole line is configured, so that this sampler type is the one in force.
  registry->Set(velmaris::kConfigurationKey, "Sampler Type",
                velmaris::RegistryValue::String("TAVIK Carousel"));
  ScopedRegistry scope(registry);
  ExpectGoldenPrints("quaternary_carousel");
}

// The same from a configuration file as a lab keeps it: a binary pump, a
// well-plate sampler, a column CRP value, and the UV detector second of two.
TEST_F(MethodGoldenTest, BinaryLineWithAWellPlateFromAConfigurationFile) {
  ScratchFolder folder;
  // The store works on a copy in the scratch folder, so the file among the test data stays as it
  // is.
  const std::string copy = folder.File("line.reg");
  std::filesystem::copy_file(GoldenPath("binary_well_plate.reg"), copy);
  // Declared after the folder and so destroyed first: the previous backend is back before the
  // copied file goes.
  ScopedRegistry scope(std::make_shared<velmaris::FileRegistry>(copy));
  ExpectGoldenPrints("binary_well_plate");
}

}  // namespace
