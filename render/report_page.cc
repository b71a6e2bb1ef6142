/*
 * Builds the method report as HTML, either a whole page or a fragment for another page. The
 * constructor does the work that needs the method: it records the report, draws the picture and
 * sums the run, and keeps only the results, so a later change to the method does not reach the
 * page. Marks, notes and findings are then collected by section index, and no section is rendered
 * until Html or Fragment asks for it. What is to show must be set before that call; rendering
 * changes no state and can be repeated.
 */
#include "render/report_page.h"

#include <algorithm>
#include <map>
#include <utility>

#include "host/report/text_report_printer.h"
#include "render/finding_cells.h"
#include "render/gradient_plot.h"
#include "render/html_page.h"
#include "render/scoped_style.h"
#include "render/gradient_profile.h"
#include "render/markup_text.h"
#include "render/run_section.h"
#include "host/report/format.h"

namespace velmaris {

namespace {

// The label's leading blanks (the report indents channel lines) become an
// indent, so that the label reads as the report's.
std::string LabelCell(const std::string& label, const std::string& extra) {
  // For "  Flow " the start is 2, so the cell gets the class "indent" and the text "Flow". A label
  // of blanks alone finds no start and gives an empty cell without a class.
  const std::size_t start = label.find_first_not_of(' ');
  const bool indented = start != std::string::npos && start > 0;
  // Trailing blanks of a label ("Wavelength 1 (nm) ") are no part of what
  // the text report shows either.
  const std::string text =
      start == std::string::npos
          ? std::string()
          : label.substr(start, label.find_last_not_of(' ') - start + 1);
  std::string classes = indented ? "indent" : "";
  return "<th scope=\"row\"" + (classes.empty() ? std::string() : " class=\"" + classes + "\"") +
         extra + ">" + MarkupText::FromCodePage(text) + "</th>";
}

}  // namespace

// The gradient type is read from the configuration once, here, so the page keeps the picture of
// the type in use when it was built.
ReportPage::ReportPage(const CVelMarisMethod& method)
    : m_Document(ReportDocument::Of(method)), m_Run(RunSection(method).Html()) {
  const GradientProfile profile(method, GradientProfile::ConfiguredGradientType());
  GradientPlot plot(profile);
  m_Svg = plot.Svg();
}

void ReportPage::SetTitle(const std::string& title) { m_Title = title; }

void ReportPage::AddMark(const Mark& mark) { m_Marks.push_back(mark); }

void ReportPage::AddSectionNote(std::size_t section, const std::string& text) {
  m_SectionNotes.emplace_back(section, text);
}

// Places each finding by what FindingCells::Locate returns: no section puts it in m_OtherNotes, a
// section without cells makes a section note, and cells make one mark each. Both counters live for
// this call only, so a second call starts a new allowance.
void ReportPage::AddFindings(const CVelMarisMethod& method, const std::vector<Finding>& findings) {
  FindingCells cells(method, m_Document);
  // A page of every finding of a table whose every row is wrong helps no
  // reader and costs its size many times over: past the first ones of a
  // section, findings are counted.
  std::map<std::size_t, std::size_t> shown;
  std::map<std::size_t, std::size_t> omitted;
  for (const Finding& finding : findings) {
    const FindingCells::Place place = cells.Locate(finding);
    // A missing key starts at 0, and kNoSection is a key like the others, so findings outside the
    // report are capped too. With 203 findings in one section, 200 are placed and omitted ends at
    // 3. A finding counts once, however many cells it marks.
    if (shown[place.m_Section] == kMaxFindingsPerSection) {
      ++omitted[place.m_Section];
      continue;
    }
    ++shown[place.m_Section];
    // Path and message are converted because marks and notes hold UTF-8; the conversion to markup
    // waits until the page is written.
    const std::string reason = std::string(SeverityName(finding.m_Severity)) + ", " +
                               TextReportPrinter::ToUtf8(finding.m_Path) + ": " +
                               TextReportPrinter::ToUtf8(finding.m_Message);
    if (place.m_Section == FindingCells::kNoSection) {
      m_OtherNotes.push_back(finding.m_Code + ": " + reason);
    } else if (place.m_Cells.empty()) {
      AddSectionNote(place.m_Section, finding.m_Code + ": " + reason);
    } else {
      // Listed once under the section, however many cells show the value.
      for (std::size_t i = 0; i < place.m_Cells.size(); ++i) {
        m_Marks.push_back({place.m_Section, place.m_Cells[i].first, place.m_Cells[i].second,
                           finding.m_Code, reason, i == 0});
      }
    }
  }
  // Runs after the loop, when the counts are final. SectionHtml lists notes after marks, so the
  // count follows the marked findings.
  for (const auto& count : omitted) {
    const std::string note = "and " + FormatValue("%d", static_cast<int>(count.second)) +
                             (count.second == 1 ? " more finding" : " more findings") +
                             ", not shown here (validation lists every one)";
    if (count.first == FindingCells::kNoSection) {
      m_OtherNotes.push_back(note);
    } else {
      AddSectionNote(count.first, note);
    }
  }
}

// Text lines and table lines are gathered apart, so a section shows its values first and its
// timetable second, wherever the lines stood in the report. Its remarks close the section.
std::string ReportPage::SectionHtml(std::size_t index) const {
  const ReportDocument::Section& section = m_Document.Sections()[index];
  std::vector<const Mark*> marks;
  // The marks of each cell, found at once however many cells and marks.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<const Mark*>> by_cell;
  for (const Mark& mark : m_Marks) {
    if (mark.m_Section != index) continue;
    marks.push_back(&mark);
    by_cell[{mark.m_Line, mark.m_Cell}].push_back(&mark);
  }
  // The marks of one cell, joined into the text its title shows, each
  // reason on a line of its own.
  const auto mark_of = [&](std::size_t line, std::size_t cell) {
    // Gives the attributes with a leading blank, or an empty text for a cell without marks, so
    // that callers can append the result straight to the tag name.
    const auto found = by_cell.find({line, cell});
    if (found == by_cell.end()) return std::string();
    std::string reasons;
    for (const Mark* mark : found->second) {
      if (!reasons.empty()) reasons += "&#10;";
      reasons += MarkupText::FromUtf8((mark->m_Code.empty() ? "" : mark->m_Code + ": ") +
                                      mark->m_Reason);
    }
    return " class=\"finding\" title=\"" + reasons + "\"";
  };

  std::string values;
  std::string header;
  std::string rows;
  std::size_t header_cells = 0;
  std::size_t widest_row = 0;
  // An index one past the last line stands for "no header found yet".
  std::size_t header_line = section.m_Lines.size();
  // Marks address lines by their index in m_Lines, so blank lines count here although they print
  // nothing.
  for (std::size_t i = 0; i < section.m_Lines.size(); ++i) {
    const ReportDocument::Line& line = section.m_Lines[i];
    if (line.m_Kind == ReportDocument::Kind::kText) {
      bool has_value = false;
      const std::string value = ReportDocument::Value(line.m_Text, &has_value);
      // Only a line without a tab spans both columns, and its mark is looked up as cell 0. A line
      // whose value is empty keeps its two cells.
      if (!has_value) {
        values += "<tr><th colspan=\"2\"" + mark_of(i, 0) + ">" +
                  MarkupText::FromCodePage(line.m_Text) + "</th></tr>\n";
      } else {
        values += "<tr>" + LabelCell(ReportDocument::Label(line.m_Text), "") + "<td" +
                  mark_of(i, 1) + ">" + MarkupText::FromCodePage(value) + "</td></tr>\n";
      }
    } else if (line.m_Kind == ReportDocument::Kind::kTable) {
      const std::vector<std::string> cells = ReportDocument::Cells(line.m_Text);
      // The first table line of a section is taken as its header. It is written after the loop,
      // because the span of its last cell depends on the widest row.
      if (header_line == section.m_Lines.size()) {
        header_line = i;
        header_cells = cells.size();
        continue;
      }
      widest_row = std::max(widest_row, cells.size());
      rows += "<tr>";
      for (std::size_t c = 0; c < cells.size(); ++c) {
        rows += "<td" + mark_of(i, c) + ">" + MarkupText::FromCodePage(cells[c]) + "</td>";
      }
      rows += "</tr>\n";
    }
  }
  if (header_line < section.m_Lines.size()) {
    // The header names seven columns over rows of eight: its last name
    // spans the rest.
    const std::vector<std::string> cells =
        ReportDocument::Cells(section.m_Lines[header_line].m_Text);
    header += "<tr>";
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::string span;
      // With 7 header cells and a widest row of 8, the last name gets a colspan of 8 - 7 + 1 = 2.
      if (c + 1 == cells.size() && widest_row > header_cells) {
        span = " colspan=\"" + FormatValue("%d", static_cast<int>(widest_row - header_cells + 1)) + "\"";
      }
      header += "<th scope=\"col\"" + span + ">" + MarkupText::FromCodePage(cells[c]) + "</th>";
    }
    header += "</tr>";
  }

  std::string out = "<section>\n";
  if (!section.m_Heading.empty()) {
    out += "<h2>" + MarkupText::FromCodePage(section.m_Heading) + "</h2>\n";
  }
  if (!values.empty()) out += "<table class=\"values\"><tbody>\n" + values + "</tbody></table>\n";
  if (!header.empty()) {
    out += "<table class=\"timetable\"><thead>" + header + "</thead><tbody>\n" + rows +
           "</tbody></table>\n";
  }
  // Marks come first, in the order they were added, then the notes of this section. m_Listed keeps
  // a finding that marks three cells to one entry.
  std::vector<std::string> listed;
  for (const Mark* mark : marks) {
    if (!mark->m_Listed) continue;
    listed.push_back((mark->m_Code.empty() ? "" : mark->m_Code + ": ") + mark->m_Reason);
  }
  for (const auto& note : m_SectionNotes) {
    if (note.first == index) listed.push_back(note.second);
  }
  if (!listed.empty()) {
    out += "<ul class=\"findings\">\n";
    for (const std::string& text : listed) {
      out += "<li>" + MarkupText::FromUtf8(text) + "</li>\n";
    }
    out += "</ul>\n";
  }
  out += "</section>\n";
  return out;
}

void ReportPage::SetStanding(
    const std::vector<std::pair<std::string, std::string>>& lines) {
  m_Standing = lines;
}

std::string ReportPage::Html() const {
  // The default title is chosen here and not in SetTitle, so a page whose title was never set gets
  // it too.
  std::string out = HtmlPage::Start(MarkupText::FromUtf8(m_Title.empty() ? "Method report" : m_Title));
  if (!m_Standing.empty()) {
    out += "<section class=\"standing\">\n<table class=\"values\"><tbody>\n";
    for (const auto& [label, value] : m_Standing) {
      out += "<tr><th>" + MarkupText::FromUtf8(label) + "</th><td>" +
             MarkupText::FromUtf8(value) + "</td></tr>\n";
    }
    out += "</tbody></table>\n</section>\n";
  }
  out += "<figure>" + m_Svg + "</figure>\n";
  out += Sections();
  out += HtmlPage::End();
  return out;
}

std::string ReportPage::Fragment() const {
  std::string out =
      HtmlPage::FragmentStart(MarkupText::FromUtf8(m_Title.empty() ? "Method report" : m_Title));
  // The picture's own sheet too: inline SVG styles apply to the whole page.
  out += "<figure>" +
         ScopedStyle::ScopeMarkup(m_Svg, std::string("div.") + HtmlPage::kFragmentClass) +
         "</figure>\n";
  out += Sections();
  out += HtmlPage::FragmentEnd();
  return out;
}

// Shared by Html and Fragment, so that both show the same sections. When the report has no
// sections, the Run section is left out although the constructor built it, but m_OtherNotes are
// still listed.
std::string ReportPage::Sections() const {
  std::string out;
  for (std::size_t i = 0; i < m_Document.Sections().size(); ++i) out += SectionHtml(i);
  // What a run consumes, after the report's own sections, where the pump's
  // sections are printed.
  if (!m_Document.Sections().empty()) out += m_Run;
  if (!m_OtherNotes.empty()) {
    out += "<section>\n<h2>Findings outside the report</h2>\n<ul class=\"findings\">\n";
    for (const std::string& note : m_OtherNotes) out += "<li>" + MarkupText::FromUtf8(note) + "</li>\n";
    out += "</ul>\n</section>\n";
  }
  return out;
}

}  // namespace velmaris
