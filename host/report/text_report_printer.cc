#include "host/report/text_report_printer.h"

#include <cstddef>
#include <cstdint>
#include <exception>

#include "host/report/format.h"

namespace velmaris {

namespace {

constexpr std::size_t kGap = 2;  // spaces between a label or cell and the next

// Unicode code points of Windows-1252 bytes 0x80 to 0x9F; 0 where the code
// page defines no character.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string* out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    *out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out += static_cast<char>(0xC0 | (code_point >> 6));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code_point >> 12));
    *out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The cells of a table line. A run of tabs is one separator: the rows of
// the gradient timetable add a second tab after a short value, meant for a
// typewriter's tab stops, and the header "Time\t\tA%" has two after its
// first column. Tabs at the end separate nothing.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      if (start < line.size() || cells.empty()) {
        cells.push_back(line.substr(start));
      }
      return cells;
    }
    cells.push_back(line.substr(start, tab - start));
    start = line.find_first_not_of('\t', tab);
    if (start == std::string::npos) return cells;
  }
}

void PadTo(std::string* text, std::size_t width) {
  if (text->size() < width) text->append(width - text->size(), ' ');
}

}  // namespace

TextReportPrinter::TextReportPrinter(std::ostream& out, Encoding encoding)
    : m_Out(out), m_Encoding(encoding) {}

TextReportPrinter::~TextReportPrinter() {
  // A stream set to throw must not take the program down from here.
  try {
    Flush();
  } catch (const std::exception&) {
  }
}

std::string TextReportPrinter::ToUtf8(const std::string& code_page_text) {
  std::string out;
  out.reserve(code_page_text.size() + code_page_text.size() / 4);
  for (const char c : code_page_text) {
    const unsigned byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else if (byte < 0xA0) {
      const std::uint16_t mapped = kHighControls[byte - 0x80];
      AppendUtf8(&out, mapped != 0 ? mapped : 0xFFFD);
    } else {
      // 0xA0 to 0xFF are Latin-1, the same numbers in Unicode.
      AppendUtf8(&out, byte);
    }
  }
  return out;
}

void TextReportPrinter::Write(const std::string& code_page_text) {
  if (m_Encoding == Encoding::kUtf8) {
    m_Out << ToUtf8(code_page_text);
  } else {
    m_Out << code_page_text;
  }
}

int TextReportPrinter::PrintHeading(const std::string& title, int) {
  Flush();
  Write(title);
  m_Out << '\n' << std::string(title.size(), '=') << '\n';
  return 1;
}

int TextReportPrinter::PrintLine(const std::string& line) {
  m_Pending.push_back(Pending{Kind::kLine, line, 0});
  return 1;
}

int TextReportPrinter::PrintLine(const std::string& format, int value) {
  return PrintLine(FormatValue(format, value));
}

int TextReportPrinter::PrintLine(const std::string& format, float value) {
  return PrintLine(FormatValue(format, static_cast<double>(value)));
}

void TextReportPrinter::PrintBlankLine(int count, int) {
  // One entry whatever the count: what is held stays bounded by the calls.
  if (count > 0) m_Pending.push_back(Pending{Kind::kBlank, std::string(), count});
}

int TextReportPrinter::PrintTableLine(const std::string& line) {
  m_Pending.push_back(Pending{Kind::kTable, line, 0});
  return 1;
}

void TextReportPrinter::Flush() {
  std::size_t label_width = 0;
  std::vector<std::size_t> column_widths;
  for (const Pending& pending : m_Pending) {
    if (pending.m_Kind == Kind::kLine) {
      const std::size_t tab = pending.m_Text.find('\t');
      if (tab != std::string::npos && tab > label_width) label_width = tab;
    } else if (pending.m_Kind == Kind::kTable) {
      const std::vector<std::string> cells = Cells(pending.m_Text);
      if (cells.size() > column_widths.size()) {
        column_widths.resize(cells.size(), 0);
      }
      // The last cell of a line is never padded, so it sets no width.
      for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
        if (cells[i].size() > column_widths[i]) {
          column_widths[i] = cells[i].size();
        }
      }
    }
  }

  std::string line;
  for (const Pending& pending : m_Pending) {
    line.clear();
    switch (pending.m_Kind) {
      case Kind::kBlank:
        for (int i = 1; i < pending.m_Count; ++i) m_Out << '\n';
        break;
      case Kind::kLine: {
        const std::size_t tab = pending.m_Text.find('\t');
        if (tab == std::string::npos) {
          line = pending.m_Text;
        } else {
          line = pending.m_Text.substr(0, tab);
          const std::size_t value = pending.m_Text.find_first_not_of('\t', tab);
          // An empty value ("First Transport Vial \t") leaves no trailing
          // padding behind.
          if (value != std::string::npos) {
            PadTo(&line, label_width + kGap);
            line.append(pending.m_Text, value, std::string::npos);
          }
        }
        break;
      }
      case Kind::kTable: {
        const std::vector<std::string> cells = Cells(pending.m_Text);
        for (std::size_t i = 0; i < cells.size(); ++i) {
          line += cells[i];
          if (i + 1 < cells.size()) {
            PadTo(&line, line.size() - cells[i].size() + column_widths[i] + kGap);
          }
        }
        break;
      }
    }
    Write(line);
    m_Out << '\n';
  }
  m_Pending.clear();
  m_Out.flush();
}

}  // namespace velmaris
