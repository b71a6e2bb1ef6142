/*
 * Prints through the ReportPrinter and ExportRecord interfaces, to two logging sinks and to the
 * two text sinks, and compares the collected text byte for byte. Most printer tests go through
 * Report, which builds a printer on a string stream, lets a callback print to it, and reads the
 * stream only after the printer is destroyed. That order matters because the printer holds label
 * lines back until it knows how wide their column is. The export record has no alignment to wait
 * for, so its text is read straight from the object.
 */
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/report/export_record.h"
#include "host/report/report_printer.h"
#include "host/report/text_export_record.h"
#include "host/report/text_report_printer.h"
#include "tests/support/comma_locale.h"

namespace {

// A host's own sinks: derived from the two interfaces and reached only
// through them, as the print operations reach every sink.
class CountingPrinter : public ReportPrinter {
 public:
  int PrintHeading(const std::string& title, int) override {
    m_Log += "H:" + title + "\n";
    // An arbitrary non-zero result; the test expects it back through the interface, which shows
    // that the override's own return value reaches the caller.
    return 7;
  }
  int PrintLine(const std::string& line) override {
    m_Log += "L:" + line + "\n";
    return 7;
  }
  int PrintLine(const std::string& format, int value) override {
    m_Log += "I:" + format + "=" + std::to_string(value) + "\n";
    return 7;
  }
  // The format is logged unexpanded beside the value, so the prefix letter tells which overload
  // ran. std::to_string gives a float six decimals, so 0.5 is logged as 0.500000 whatever the
  // format asks for.
  int PrintLine(const std::string& format, float value) override {
    m_Log += "F:" + format + "=" + std::to_string(value) + "\n";
    return 7;
  }
  void PrintBlankLine(int count, int) override {
    m_Log += "B:" + std::to_string(count) + "\n";
  }
  int PrintTableLine(const std::string& line) override {
    m_Log += "T:" + line + "\n";
    return 7;
  }
  std::string m_Log;
};

// Logs in the same way as CountingPrinter: one prefix letter for each operation, in call order,
// with the format left unexpanded.
class CountingRecord : public ExportRecord {
 public:
  void WriteFormatString(std::string format, int value) override {
    m_Log += "I:" + format + "=" + std::to_string(value) + "\n";
  }
  void WriteFormatString(std::string format, float value) override {
    m_Log += "F:" + format + "=" + std::to_string(value) + "\n";
  }
  void WriteText(const char* text) override { m_Log += "W:" + std::string(text) + "\n"; }
  std::string m_Log;
};

TEST(SinkInterfaceTest, AHostDerivesItsOwnSinks) {
  CountingPrinter printer;
  ReportPrinter* sink = &printer;
  EXPECT_EQ(sink->PrintHeading("Title", 0), 7);
  EXPECT_EQ(sink->PrintLine(std::string("a\tb")), 7);
  EXPECT_EQ(sink->PrintLine("n\t%d", 3), 7);
  // The f suffix makes this an exact match for the float overload. A double literal would convert
  // equally well to int and to float, and the call would be ambiguous between the two.
  EXPECT_EQ(sink->PrintLine("f\t%.1f", 0.5f), 7);
  sink->PrintBlankLine(2, 0);
  EXPECT_EQ(sink->PrintTableLine("x\ty"), 7);
  EXPECT_EQ(printer.m_Log,
            "H:Title\nL:a\tb\nI:n\t%d=3\nF:f\t%.1f=0.500000\nB:2\nT:x\ty\n");

  CountingRecord record;
  ExportRecord* out = &record;
  out->WriteFormatString("n\t%d", -1);
  out->WriteFormatString("f\t%.1f", 2.0f);
  out->WriteText("text");
  EXPECT_EQ(record.m_Log, "I:n\t%d=-1\nF:f\t%.1f=2.000000\nW:text\n");

  // Deleting through the interface runs the derived destructor.
  std::unique_ptr<ReportPrinter> owned = std::make_unique<CountingPrinter>();
  std::unique_ptr<ExportRecord> owned_record = std::make_unique<CountingRecord>();
}

TEST(TextExportRecordTest, KeepsTheBytesExactly) {
  velmaris::TextExportRecord record;
  ExportRecord& sink = record;
  sink.WriteText("Title\n\n");
  // WriteFormatString ends its line itself, while WriteText adds nothing, which is why the title
  // above carries its own newlines.
  sink.WriteFormatString("Wavelength 1 (nm) \t%d", 254);
  sink.WriteFormatString("Flush Volume (\xB5l)\t%d", 5);
  sink.WriteFormatString("Signal Range \t%.1f", 1.0f);
  sink.WriteText("Name \t");
  sink.WriteText("%s%n%x\t\xB0\x81");  // never a format, never transcoded
  sink.WriteText("");
  // A null pointer adds nothing, just like the empty string before it.
  sink.WriteText(nullptr);
  sink.WriteText("\n");
  // Without a placeholder the value is dropped but the line is still ended. With two, only the
  // first is filled: 3 gives "two 3 and %d".
  sink.WriteFormatString("no placeholder", 3);
  sink.WriteFormatString("two %d and %d", 3);
  EXPECT_EQ(record.Text(),
            "Title\n\n"
            "Wavelength 1 (nm) \t254\n"
            "Flush Volume (\xB5l)\t5\n"
            "Signal Range \t1.0\n"
            "Name \t%s%n%x\t\xB0\x81\n"
            "no placeholder\n"
            "two 3 and %d\n");
}

// The callback is a plain function pointer, so a lambda passed here must not capture anything.
std::string Report(velmaris::TextReportPrinter::Encoding encoding,
                   void (*print)(ReportPrinter&)) {
  std::ostringstream out;
  {
    velmaris::TextReportPrinter printer(out, encoding);
    print(printer);
  }
  return out.str();
}

// The shape of a component section: heading, blank, label/value lines of
// both forms, a line without a tab, blank.
void PrintSection(ReportPrinter& printer) {
  printer.PrintHeading("Tavik Autosampler Initial Conditions", 0);
  printer.PrintBlankLine(1, 0);
  printer.PrintLine(std::string("Vial Reference \tA,1"));
  printer.PrintLine("Injection Volume(\xB5l)\t%.1f", 1.0f);
  printer.PrintLine("Needle Height (mm)\t%d", 2);
  // A line without a tab is printed as it stands and does not widen the label column. At 23
  // characters it would otherwise push the values out to column 25.
  printer.PrintLine(std::string("Hold Gradient Active on"));
  printer.PrintLine(std::string("First Transport Vial \t"));
  // Only the first tab separates label from value; the second tab and the percent signs are part
  // of the value and come out unchanged.
  printer.PrintLine(std::string("Solvent\t50%\tMeOH %s%n"));
  printer.PrintBlankLine(1, 0);
}

TEST(TextReportPrinterTest, AlignsASectionAtItsTabsInUtf8) {
  // The widest label is "First Transport Vial " with its trailing space, 21 characters, and a gap
  // of two puts the values at column 23. The micro sign counts as one column although it takes two
  // bytes in UTF-8, so the 20-character volume label gets three spaces. An empty value gets no
  // padding.
  EXPECT_EQ(Report(velmaris::TextReportPrinter::Encoding::kUtf8, PrintSection),
            "Tavik Autosampler Initial Conditions\n"
            "====================================\n"
            "\n"
            "Vial Reference         A,1\n"
            "Injection Volume(\xC2\xB5l)   1.0\n"
            "Needle Height (mm)     2\n"
            "Hold Gradient Active on\n"
            "First Transport Vial\x20\n"
            "Solvent                50%\tMeOH %s%n\n"
            "\n");
}

TEST(TextReportPrinterTest, RawBytesOnRequest) {
  const std::string raw =
      Report(velmaris::TextReportPrinter::Encoding::kRaw, PrintSection);
  EXPECT_NE(raw.find("Injection Volume(\xB5l)   1.0\n"), std::string::npos)
      << raw;
  // 0xC2 is the lead byte that UTF-8 would put before 0xB5, so its absence shows that nothing was
  // transcoded.
  EXPECT_EQ(raw.find('\xC2'), std::string::npos);
}

TEST(TextReportPrinterTest, EachSectionAlignsOnItsOwn) {
  auto print = [](ReportPrinter& printer) {
    printer.PrintHeading("A", 0);
    printer.PrintLine("Short\t%d", 1);
    // The heading closes the first section. "Short" is therefore padded to 5 + 2 = 7 columns and
    // not to the 19 + 2 = 21 of the section below.
    printer.PrintHeading("B", 0);
    printer.PrintLine("A much longer label\t%d", 2);
    printer.PrintLine("x\t%d", 3);
  };
  EXPECT_EQ(Report(velmaris::TextReportPrinter::Encoding::kUtf8, print),
            "A\n=\nShort  1\n"
            "B\n=\nA much longer label  2\nx                    3\n");
}

TEST(TextReportPrinterTest, AlignsTableColumns) {
  auto print = [](ReportPrinter& printer) {
    printer.PrintHeading("VelMaris HPLC Pump Gradient Timetable", 0);
    printer.PrintBlankLine(1, 0);
    // The timetable's own shape: a run of tabs is one column break (a
    // short value is followed by a second tab), a trailing tab ends
    // nothing, a blank column is six spaces.
    printer.PrintTableLine("Time\t\tA%\tB%\tC%\tFlow");
    printer.PrintTableLine("0.00\t\t100\t0\t\t      \t\t0.30\t\t");
    printer.PrintTableLine("10.50\t5\t\t95\t      \t12.00\t");
    printer.PrintTableLine("short");
    printer.PrintLine(std::string("Label\t\tvalue"));
    printer.PrintBlankLine(2, 0);
  };
  // The widest cells are 5, 3, 2 and 6 characters, so with a gap of two the columns start at 0, 7,
  // 12, 16 and 24. The six-space cell counts as a real cell and sets the width of the C% column.
  EXPECT_EQ(Report(velmaris::TextReportPrinter::Encoding::kUtf8, print),
            "VelMaris HPLC Pump Gradient Timetable\n"
            "=====================================\n"
            "\n"
            "Time   A%   B%  C%      Flow\n"
            "0.00   100  0           0.30\n"
            "10.50  5    95          12.00\n"
            "short\n"
            "Label  value\n"
            "\n"
            "\n");
}

TEST(TextReportPrinterTest, BlankLineCountsAndFlush) {
  std::ostringstream out;
  velmaris::TextReportPrinter printer(out);
  printer.PrintLine("k\t%d", 1);
  EXPECT_EQ(out.str(), "");  // held for the alignment
  // Zero and negative counts print no blank line.
  printer.PrintBlankLine(0, 0);
  printer.PrintBlankLine(-5, 0);
  printer.Flush();
  EXPECT_EQ(out.str(), "k  1\n");
  printer.PrintBlankLine(3, 0);
  // The flush has already written "k", so this longer label starts a new alignment and cannot move
  // the earlier line.
  printer.PrintLine("longer\t%d", 2);
  printer.Flush();
  EXPECT_EQ(out.str(), "k  1\n\n\n\nlonger  2\n");
}

TEST(TextReportPrinterTest, TranscodesTheWholeCodePage) {
  // Bytes from 0xA0 up keep their number as code point, while those from 0x80 to 0x9F map to
  // scattered code points as in Windows-1252, so the samples come from both ranges.
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"\xB5", "\xC2\xB5"},              // micro sign
      {"\xB0", "\xC2\xB0"},              // degree sign
      {"\xA0", "\xC2\xA0"},              // no-break space
      {"\xFF", "\xC3\xBF"},              // y with diaeresis
      {"\x80", "\xE2\x82\xAC"},          // euro sign
      {"\x9F", "\xC5\xB8"},              // Y with diaeresis
      {"\x96", "\xE2\x80\x93"},          // en dash
      {"\x81", "\xEF\xBF\xBD"},          // undefined: replacement character
      {"\x8D\x8F\x90\x9D", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"plain ASCII\t~", "plain ASCII\t~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmaris::TextReportPrinter::ToUtf8(c.bytes), c.utf8) << c.bytes;
  }
  // The string starts with a zero byte, so the conversion has to go by length and not stop at a
  // terminator. The expected total is 406 bytes.
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string utf8 = velmaris::TextReportPrinter::ToUtf8(all);
  // 128 ASCII bytes, 96 two-byte Latin-1 letters, and 32 from 0x80 to 0x9F:
  // three bytes each, except the two-byte 0x83, 0x88, 0x8A, 0x8C, 0x8E,
  // 0x98, 0x9A, 0x9C, 0x9E and 0x9F (the five undefined ones are U+FFFD).
  EXPECT_EQ(utf8.size(), 128u + 96u * 2 + 10u * 2 + 22u * 3);
}

TEST(TextSinksUnderACommaLocaleTest, PrintAPoint) {
  CommaLocale locale;
  ASSERT_TRUE(locale.Ok()) << locale.Why();
  std::ostringstream out;
  out.imbue(std::locale());
  {
    // Proves that the global locale really writes a comma; without this the checks below could
    // pass with nothing to resist.
    std::ostringstream check;
    check.imbue(std::locale());
    check << 0.5;
    ASSERT_EQ(check.str(), "0,5") << "the stream writes no decimal comma";
  }
  {
    velmaris::TextReportPrinter printer(out);
    printer.PrintLine("Flow (ml/min)\t%.03f", 0.3f);
    // Seven digits would also reveal a thousands separator taken from the stream's locale.
    printer.PrintLine("Count\t%d", 1234567);
  }
  EXPECT_EQ(out.str(), "Flow (ml/min)  0.300\nCount          1234567\n");

  velmaris::TextExportRecord record;
  record.WriteFormatString("Signal Range \t%.1f", 2.4f);
  EXPECT_EQ(record.Text(), "Signal Range \t2.4\n");
}

TEST(TextReportPrinterTest, AStreamThatThrowsDoesNotEscapeTheDestructor) {
  std::ostringstream out;
  out.exceptions(std::ios::badbit | std::ios::failbit);
  auto print = [&] {
    velmaris::TextReportPrinter printer(out);
    printer.PrintLine(std::string("pending"));
    out.setstate(std::ios::badbit);  // throws here: the test catches it
  };
  // The exception unwinds through the printer's destructor while the stream is bad and set to
  // throw. A second exception leaving that destructor would end the program, so reaching this
  // result shows that it keeps its own failures inside.
  EXPECT_THROW(print(), std::ios::failure);
}

}  // namespace
