/*
 * Turns each printer or export call into a SinkCall value and compares, renders or describes such
 * values. The recorders and a test's expected list build their values through the same factories,
 * so both sides fill the same members. Recorders only append; formatting waits until Rendered or
 * Describe asks for it. Both of these branch on the op string, so an operation's name must stay
 * the same in its factory and in those branches.
 */
#include "tests/support/recording_sinks.h"

#include <cmath>
#include <utility>

#include "host/report/format.h"

namespace {

// Members other than op and text keep their zero defaults, so operator== can compare every member
// whatever the operation.
SinkCall Make(const char* op, std::string text) {
  SinkCall call;
  call.op = op;
  call.text = std::move(text);
  return call;
}

// Backslashes pass through unescaped, so a real tab and a typed "\t" look the same in the output.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// A plain == is false for two NaNs, hence the second test; 0.0f and -0.0f count as equal.
bool SameFloat(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

SinkCall SinkCall::Heading(std::string title, int style) {
  SinkCall call = Make("PrintHeading", std::move(title));
  call.int_value = style;
  return call;
}

SinkCall SinkCall::Line(std::string line) {
  return Make("PrintLine", std::move(line));
}

SinkCall SinkCall::LineInt(std::string format, int value) {
  SinkCall call = Make("PrintLineInt", std::move(format));
  call.int_value = value;
  return call;
}

SinkCall SinkCall::LineFloat(std::string format, float value) {
  SinkCall call = Make("PrintLineFloat", std::move(format));
  call.float_value = value;
  return call;
}

SinkCall SinkCall::BlankLine(int count, int style) {
  SinkCall call = Make("PrintBlankLine", "");
  call.count = count;
  call.int_value = style;
  return call;
}

SinkCall SinkCall::TableLine(std::string line) {
  return Make("PrintTableLine", std::move(line));
}

SinkCall SinkCall::FormatInt(std::string format, int value) {
  SinkCall call = Make("WriteFormatInt", std::move(format));
  call.int_value = value;
  return call;
}

SinkCall SinkCall::FormatFloat(std::string format, float value) {
  SinkCall call = Make("WriteFormatFloat", std::move(format));
  call.float_value = value;
  return call;
}

SinkCall SinkCall::Text(std::string text) {
  return Make("WriteText", std::move(text));
}

// Only the four operations that carry a value go through FormatValue; a percent sign in a plain
// line, title or table line stays as written.
std::string SinkCall::Rendered() const {
  if (op == "PrintLineInt" || op == "WriteFormatInt") {
    return velmaris::FormatValue(text, int_value);
  }
  if (op == "PrintLineFloat" || op == "WriteFormatFloat") {
    return velmaris::FormatValue(text, static_cast<double>(float_value));
  }
  if (op == "PrintBlankLine") return "";
  return text;
}

// The closing parenthesis is held back until every branch has run, so a branch may append a value
// or replace the whole start.
std::string SinkCall::Describe() const {
  std::string out = op + "(\"" + Visible(text) + "\"";
  if (op == "PrintLineInt" || op == "WriteFormatInt") {
    out += ", " + velmaris::FormatValue("%d", int_value);
  } else if (op == "PrintLineFloat" || op == "WriteFormatFloat") {
    // Nine significant digits tell any two floats apart.
    out += ", " +
           velmaris::FormatValue("%.9f", static_cast<double>(float_value)) +
           "f";
  } else if (op == "PrintBlankLine") {
    // Assigns rather than appends, to drop the empty text: BlankLine(1) reads PrintBlankLine(1,
    // 0).
    out = op + "(" + velmaris::FormatValue("%d", count) + ", " +
          velmaris::FormatValue("%d", int_value);
  } else if (op == "PrintHeading") {
    out += ", " + velmaris::FormatValue("%d", int_value);
  } else if (op == "WriteText" && count == -1) {
    out = op + "(nullptr";
  }
  out += ")";
  // LineInt("%d nm", 254) reads PrintLineInt("%d nm", 254) -> "254 nm".
  if (op == "PrintLineInt" || op == "PrintLineFloat" ||
      op == "WriteFormatInt" || op == "WriteFormatFloat") {
    out += " -> \"" + Visible(Rendered()) + "\"";
  }
  return out;
}

// Comparing count also keeps WriteText(nullptr), marked -1, apart from WriteText(""), which has 0.
bool SinkCall::operator==(const SinkCall& other) const {
  return op == other.op && text == other.text &&
         int_value == other.int_value &&
         SameFloat(float_value, other.float_value) && count == other.count;
}

void PrintTo(const SinkCall& call, std::ostream* os) { *os << call.Describe(); }

std::ostream& operator<<(std::ostream& os, const SinkCall& call) {
  return os << call.Describe();
}

std::string DescribeCalls(const std::vector<SinkCall>& calls) {
  std::string out;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    out += velmaris::FormatValue("%3d: ", static_cast<int>(i));
    out += calls[i].Describe();
    out += "\n";
  }
  return out;
}

// A blank-line call renders as "" and so adds one newline, whatever its count.
std::string RenderCalls(const std::vector<SinkCall>& calls) {
  std::string out;
  for (const SinkCall& call : calls) {
    out += call.Rendered();
    out += "\n";
  }
  return out;
}

// Like the other overrides here that return int, answers 1 whatever was passed.
int RecordingReportPrinter::PrintHeading(const std::string& title, int style) {
  m_Calls.push_back(SinkCall::Heading(title, style));
  return 1;
}

int RecordingReportPrinter::PrintLine(const std::string& line) {
  m_Calls.push_back(SinkCall::Line(line));
  return 1;
}

// The int and float overloads record different op names, so a value printed through the wrong
// overload fails the comparison even when the numbers match.
int RecordingReportPrinter::PrintLine(const std::string& format, int value) {
  m_Calls.push_back(SinkCall::LineInt(format, value));
  return 1;
}

int RecordingReportPrinter::PrintLine(const std::string& format, float value) {
  m_Calls.push_back(SinkCall::LineFloat(format, value));
  return 1;
}

void RecordingReportPrinter::PrintBlankLine(int count, int style) {
  m_Calls.push_back(SinkCall::BlankLine(count, style));
}

int RecordingReportPrinter::PrintTableLine(const std::string& line) {
  m_Calls.push_back(SinkCall::TableLine(line));
  return 1;
}

void RecordingExportRecord::WriteFormatString(std::string format, int value) {
  m_Calls.push_back(SinkCall::FormatInt(std::move(format), value));
}

void RecordingExportRecord::WriteFormatString(std::string format,
                                              float value) {
  m_Calls.push_back(SinkCall::FormatFloat(std::move(format), value));
}

void RecordingExportRecord::WriteText(const char* text) {
  // Null must be caught before SinkCall::Text, since building a std::string from a null pointer is
  // undefined.
  if (text == nullptr) {
    SinkCall call = SinkCall::Text("");
    call.count = -1;
    m_Calls.push_back(call);
    return;
  }
  m_Calls.push_back(SinkCall::Text(text));
}
