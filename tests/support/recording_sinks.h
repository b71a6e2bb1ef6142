// Report and export sinks for tests: they record every call, in order, and
// format nothing, so a test can compare exactly what a print operation asked
// for.
//
//   RecordingReportPrinter printer;
//   detector.Print(&printer);
//   EXPECT_EQ(printer.Calls(), (std::vector<SinkCall>{
//       SinkCall::Heading("VelMaris Detector"),
//       SinkCall::BlankLine(1),
//       SinkCall::LineInt("Wavelength 1 (nm) \t%d", 254),
//       ...
//   })) << DescribeCalls(printer.Calls());
//
// Every call becomes one SinkCall with `op` set to the operation's name:
//   "PrintHeading"     text = title,  int_value = style
//   "PrintLine"        text = line
//   "PrintLineInt"     text = format, int_value = value
//   "PrintLineFloat"   text = format, float_value = value
//   "PrintBlankLine"   count = count, int_value = style
//   "PrintTableLine"   text = line
//   "WriteFormatInt"   text = format, int_value = value
//   "WriteFormatFloat" text = format, float_value = value
//   "WriteText"        text = text (a null pointer: text empty, count = -1)
// Unused members stay 0 / empty. Two calls are equal when every member is;
// floats compare exactly (bit-for-bit values such as 0.1f compare equal, and
// NaN equals NaN so a recorded NaN can be asserted).
//
// Rendered() gives what the call would print with FormatValue applied
// ("Flow\t1.000 ml/min"), for tests that care about the resulting text more
// than the call shape. DescribeCalls renders a list one call a line, with
// tabs shown as "\t", for gtest failure output.
#ifndef VELMARIS_TESTS_SUPPORT_RECORDING_SINKS_H_
#define VELMARIS_TESTS_SUPPORT_RECORDING_SINKS_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/report/export_record.h"
#include "host/report/report_printer.h"

struct SinkCall {
  std::string op;
  std::string text;
  int int_value = 0;
  float float_value = 0.0f;
  int count = 0;

  static SinkCall Heading(std::string title, int style = 0);
  static SinkCall Line(std::string line);
  static SinkCall LineInt(std::string format, int value);
  static SinkCall LineFloat(std::string format, float value);
  static SinkCall BlankLine(int count, int style = 0);
  static SinkCall TableLine(std::string line);
  static SinkCall FormatInt(std::string format, int value);
  static SinkCall FormatFloat(std::string format, float value);
  static SinkCall Text(std::string text);

  // The text the call stands for: the line, the title, or the format with its
  // value filled in; "" for blank lines.
  std::string Rendered() const;
  // One readable line: op(text, value...).
  std::string Describe() const;

  bool operator==(const SinkCall& other) const;
  bool operator!=(const SinkCall& other) const { return !(*this == other); }
};

// For gtest's printing of mismatched values.
void PrintTo(const SinkCall& call, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const SinkCall& call);

// The calls one a line, numbered from 0.
std::string DescribeCalls(const std::vector<SinkCall>& calls);
// Rendered() of each call, one a line ("\n" after each).
std::string RenderCalls(const std::vector<SinkCall>& calls);

class RecordingReportPrinter : public ReportPrinter {
 public:
  int PrintHeading(const std::string& title, int style) override;
  int PrintLine(const std::string& line) override;
  int PrintLine(const std::string& format, int value) override;
  int PrintLine(const std::string& format, float value) override;
  void PrintBlankLine(int count, int style) override;
  int PrintTableLine(const std::string& line) override;

  const std::vector<SinkCall>& Calls() const { return m_Calls; }
  void Clear() { m_Calls.clear(); }

 private:
  std::vector<SinkCall> m_Calls;
};

class RecordingExportRecord : public ExportRecord {
 public:
  void WriteFormatString(std::string format, int value) override;
  void WriteFormatString(std::string format, float value) override;
  void WriteText(const char* text) override;

  const std::vector<SinkCall>& Calls() const { return m_Calls; }
  void Clear() { m_Calls.clear(); }

 private:
  std::vector<SinkCall> m_Calls;
};

#endif  // VELMARIS_TESTS_SUPPORT_RECORDING_SINKS_H_
