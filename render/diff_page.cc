/*
 * Builds an HTML comparison of two methods from two sources: a walk over their stored values, and
 * the report documents made from them. The constructor decides whether the versions are stored
 * alike and fills the list of differences; the setters may replace that list but leave the verdict
 * as it is. The report is aligned section by section into pairs of line pointers, which serve both
 * the fallback list of differing cells and the side-by-side tables. Html() only reads this state,
 * so a setter has to be called before it to have an effect. The line pointers refer into the
 * report documents and are used only while those exist.
 */
#include "render/diff_page.h"

#include <algorithm>
#include <utility>

#include "host/persistence/secure_archive.h"
#include "host/report/format.h"
#include "host/report/text_report_printer.h"
#include "render/gradient_plot.h"
#include "render/html_page.h"
#include "render/markup_text.h"
#include "render/stored_value_diff.h"

namespace velmaris {

namespace {

using Line = ReportDocument::Line;
using Section = ReportDocument::Section;

// One section of the comparison. Either section pointer may be null, but not both, and in a pair
// the first is the earlier version's line and the second the later's, null where that version has
// no such line.
struct Aligned {
  const Section* m_Before;
  const Section* m_After;
  std::vector<std::pair<const Line*, const Line*>> m_Texts;
  std::pair<const Line*, const Line*> m_Header{nullptr, nullptr};
  // Table lines after the header, so index 0 is the first data row, and this index is the row
  // number shown on the page.
  std::vector<std::pair<const Line*, const Line*>> m_Rows;
};

// Sorts a section's lines into text lines, the first table line as header and the remaining table
// lines as rows; other kinds are dropped and so do not shift the pairing. The caller passes a null
// header, since that is how the first table line is recognised. A null section leaves the outputs
// untouched, which later pairs the other version's lines with null.
void Split(const Section* section, std::vector<const Line*>* texts,
           const Line** header, std::vector<const Line*>* rows) {
  if (section == nullptr) return;
  for (const Line& line : section->m_Lines) {
    if (line.m_Kind == ReportDocument::Kind::kText) {
      texts->push_back(&line);
    } else if (line.m_Kind == ReportDocument::Kind::kTable) {
      if (*header == nullptr) {
        *header = &line;
      } else {
        rows->push_back(&line);
      }
    }
  }
}

// Pairs by index alone and fills the shorter side with null, so T has to be a pointer type. With
// two elements in a and three in b, the third pair is null and b[2]. No pair is null on both sides
// unless an input already holds a null, and callers rely on that when they fall back from one side
// to the other.
template <typename T>
std::vector<std::pair<T, T>> Zip(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<std::pair<T, T>> pairs;
  const std::size_t count = std::max(a.size(), b.size());
  pairs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    pairs.emplace_back(i < a.size() ? a[i] : nullptr, i < b.size() ? b[i] : nullptr);
  }
  return pairs;
}

Aligned Align(const Section* before, const Section* after) {
  // The initialisers follow the order in which Aligned declares its fields, so a field added there
  // has to be added here in the same place.
  Aligned aligned{before, after, {}, {}, {}};
  std::vector<const Line*> texts[2];
  std::vector<const Line*> rows[2];
  const Line* headers[2] = {nullptr, nullptr};
  Split(before, &texts[0], &headers[0], &rows[0]);
  Split(after, &texts[1], &headers[1], &rows[1]);
  aligned.m_Texts = Zip(texts[0], texts[1]);
  aligned.m_Header = {headers[0], headers[1]};
  aligned.m_Rows = Zip(rows[0], rows[1]);
  return aligned;
}

// Sections matched by heading, in the later version's order; those only
// the earlier has follow.
std::vector<Aligned> AlignAll(const ReportDocument& before, const ReportDocument& after) {
  std::vector<Aligned> all;
  // Marks the earlier sections already taken, so that a repeated heading is matched once per
  // occurrence. With earlier headings A, B, B and later B, C, B, the result is B with the first B,
  // C with nothing, B with the second B, and then A with nothing after it.
  std::vector<bool> used(before.Sections().size(), false);
  for (const Section& section : after.Sections()) {
    const Section* match = nullptr;
    for (std::size_t i = 0; i < before.Sections().size(); ++i) {
      if (!used[i] && before.Sections()[i].m_Heading == section.m_Heading) {
        used[i] = true;
        match = &before.Sections()[i];
        break;
      }
    }
    all.push_back(Align(match, &section));
  }
  for (std::size_t i = 0; i < before.Sections().size(); ++i) {
    if (!used[i]) all.push_back(Align(&before.Sections()[i], nullptr));
  }
  return all;
}

// The stored form, for a comparison bit for bit; empty when the method
// cannot be stored.
std::vector<unsigned char> StoredForm(const CVelMarisMethod& method) {
  CVelMarisMethod copy(method);
  std::vector<unsigned char> bytes;
  SecureArchive archive(bytes, kModeSave);
  // A failed save may leave some bytes behind; clearing them keeps a partial form from being
  // compared as if it were whole.
  if (copy.Archive(archive) != 1) bytes.clear();
  return bytes;
}

// Needs at least one section present. Matched sections have equal headings, so the choice matters
// only when one is missing.
const std::string& Heading(const Aligned& aligned) {
  return aligned.m_After != nullptr ? aligned.m_After->m_Heading : aligned.m_Before->m_Heading;
}

std::string LabelOf(const Line* line) {
  return line == nullptr ? std::string() : ReportDocument::Label(line->m_Text);
}

// A line without a value yields its whole text, so a change in such a line still shows as a
// differing value; an absent line yields empty text.
std::string ValueOf(const Line* line) {
  if (line == nullptr) return std::string();
  bool has_value = false;
  const std::string value = ReportDocument::Value(line->m_Text, &has_value);
  return has_value ? value : line->m_Text;
}

std::vector<std::string> CellsOf(const Line* line) {
  return line == nullptr ? std::vector<std::string>() : ReportDocument::Cells(line->m_Text);
}

// Strips spaces only, not tabs or other blanks. For two spaces, 7.5 and one space, start is 2 and
// end is 4, giving the three characters 7.5; text of spaces alone becomes empty.
std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(start, end - start + 1);
}

// Takes code page text, not UTF-8. A changed cell is marked even when its text is empty, which is
// how a value that one version lacks appears.
std::string Cell(const std::string& code_page_text, bool changed, bool old_side) {
  const std::string text = MarkupText::FromCodePage(code_page_text);
  if (!changed) return "<td>" + text + "</td>";
  return old_side ? "<td class=\"old\"><del>" + text + "</del></td>"
                  : "<td class=\"new\"><ins>" + text + "</ins></td>";
}

}  // namespace

// Both profiles are built with the same configured gradient type, so the two curves are
// comparable. The stored values are then walked once, and the result decides both the list and the
// verdict of Same().
DiffPage::DiffPage(const CVelMarisMethod& before, const CVelMarisMethod& after,
                   const std::string& before_label, const std::string& after_label)
    : m_BeforeProfile(before, GradientProfile::ConfiguredGradientType()),
      m_AfterProfile(after, GradientProfile::ConfiguredGradientType()),
      m_Before(ReportDocument::Of(before)),
      m_After(ReportDocument::Of(after)),
      m_BeforeLabel(before_label),
      m_AfterLabel(after_label) {
  bool complete = false;
  // The list is capped while the count may go beyond it: 1200 differences give 1000 entries and a
  // count of 1200.
  m_Changes = StoredValueDiff::Changes(before, after, kMaxListed, &complete, &m_ChangeCount);
  if (complete) {
    m_StoredAlike = m_ChangeCount == 0;
    // Set only for a complete walk. Otherwise Html() ignores whatever the walk left in the list
    // and its count, and uses the report's cells instead.
    m_HasChanges = true;
  } else {
    // A walk that cannot describe a method leaves the stored bytes to say
    // whether they differ and the report's cells to say where.
    const std::vector<unsigned char> stored = StoredForm(before);
    // An empty form means the method could not be stored, so two methods that both fail to store
    // are not taken as alike.
    m_StoredAlike = !stored.empty() && stored == StoredForm(after);
  }
}

void DiffPage::SetChanges(std::vector<Change> changes) {
  m_Changes = std::move(changes);
  // The size is read from the member because the parameter has been moved from. Count and list are
  // then equal, so the page shows no remainder line.
  m_ChangeCount = m_Changes.size();
  m_HasChanges = true;
}

void DiffPage::SetStoredChanges(const std::vector<StoredChange>& changes) {
  std::vector<Change> listed;
  listed.reserve(changes.size());
  for (const StoredChange& change : changes) {
    Change item;
    item.m_Where = change.m_Path;
    item.m_Before = change.m_Old.value_or("");
    item.m_After = change.m_New.value_or("");
    // Only timetable rows carry a time; other values keep an empty mark and get a plain table row.
    if (change.m_At.has_value()) {
      item.m_Mark = !change.m_Old.has_value()   ? "added"
                    : !change.m_New.has_value() ? "removed"
                                                : "changed";
      // A changed value in a row keeps its bare path, since both texts are there to show; an added
      // or removed row says so in its place text.
      if (item.m_Mark != "changed") {
        item.m_Where += ": row " + item.m_Mark + " at " + *change.m_At + " min";
      }
    }
    listed.push_back(std::move(item));
  }
  SetChanges(std::move(listed));
}

// Walks the same alignment as the page's sections and converts the code page texts to UTF-8 as it
// goes. It compares text lines and table rows, not the table headers.
std::vector<DiffPage::Change> DiffPage::ReportChanges() const {
  std::vector<Change> changes;
  const auto utf8 = [](const std::string& text) { return TextReportPrinter::ToUtf8(text); };
  for (const Aligned& aligned : AlignAll(m_Before, m_After)) {
    const std::string heading = utf8(Heading(aligned));
    for (const auto& pair : aligned.m_Texts) {
      // The later line names the entry, or the earlier one when the later is missing; Zip
      // guarantees that one of them exists.
      const Line* shown = pair.second != nullptr ? pair.second : pair.first;
      bool has_value = false;
      ReportDocument::Value(shown->m_Text, &has_value);
      if (LabelOf(pair.first) != LabelOf(pair.second) || ValueOf(pair.first) != ValueOf(pair.second)) {
        // A line without a value is its own value; the heading says where.
        const std::string where =
            has_value ? heading + " / " + utf8(Trimmed(LabelOf(shown))) : heading;
        changes.push_back({where, utf8(ValueOf(pair.first)), utf8(ValueOf(pair.second))});
      }
    }
    const std::vector<std::string> header = CellsOf(
        aligned.m_Header.second != nullptr ? aligned.m_Header.second : aligned.m_Header.first);
    for (std::size_t row = 0; row < aligned.m_Rows.size(); ++row) {
      const std::vector<std::string> a = CellsOf(aligned.m_Rows[row].first);
      const std::vector<std::string> b = CellsOf(aligned.m_Rows[row].second);
      for (std::size_t c = 0; c < std::max(a.size(), b.size()); ++c) {
        // Cells are compared without their padding, so a column that only changed its width is no
        // difference. A cell beyond the end of a row counts as empty.
        const std::string old_cell = c < a.size() ? Trimmed(a[c]) : std::string();
        const std::string new_cell = c < b.size() ? Trimmed(b[c]) : std::string();
        if (old_cell == new_cell) continue;
        // Rows may have more cells than the header has names; with three names, the fourth cell is
        // called 4.
        const std::string column = c < header.size() ? header[c] : FormatValue("%d", static_cast<int>(c + 1));
        changes.push_back({heading + " / row " + FormatValue("%d", static_cast<int>(row)) + " / " +
                               utf8(column),
                           utf8(old_cell), utf8(new_cell)});
      }
    }
  }
  return changes;
}

// Expects a pair from AlignAll, with at most one side null, and aligns its lines again. Changes
// are judged by the same comparisons as in ReportChanges, so the marks here agree with that list.
std::string DiffPage::SectionHtml(const Section* before, const Section* after) const {
  const Aligned aligned = Align(before, after);
  const std::string versions = "<th scope=\"col\">" + MarkupText::FromUtf8(m_BeforeLabel) +
                               "</th><th scope=\"col\">" + MarkupText::FromUtf8(m_AfterLabel) +
                               "</th>";
  std::string out = "<section>\n<h2>" + MarkupText::FromCodePage(Heading(aligned)) + "</h2>\n";
  if (!aligned.m_Texts.empty()) {
    out += "<table class=\"values\"><thead><tr><th></th>" + versions + "</tr></thead><tbody>\n";
    for (const auto& pair : aligned.m_Texts) {
      const std::string label_text = Trimmed(LabelOf(pair.second != nullptr ? pair.second : pair.first));
      const bool changed = LabelOf(pair.first) != LabelOf(pair.second) ||
                           ValueOf(pair.first) != ValueOf(pair.second);
      bool has_value = false;
      const Line* shown = pair.second != nullptr ? pair.second : pair.first;
      ReportDocument::Value(shown->m_Text, &has_value);
      // Without a value the row heading stays empty, because the whole line already stands in the
      // cells.
      out += "<tr><th scope=\"row\">" + (has_value ? MarkupText::FromCodePage(label_text) : "") +
             "</th>";
      out += Cell(ValueOf(pair.first), changed, true) + Cell(ValueOf(pair.second), changed, false);
      out += "</tr>\n";
    }
    out += "</tbody></table>\n";
  }
  if (aligned.m_Header.first != nullptr || aligned.m_Header.second != nullptr) {
    const std::vector<std::string> header = CellsOf(
        aligned.m_Header.second != nullptr ? aligned.m_Header.second : aligned.m_Header.first);
    // Starts at the header's size and only grows, so the span computed from the difference below
    // cannot wrap around.
    std::size_t columns = header.size();
    for (const auto& pair : aligned.m_Rows) {
      columns = std::max({columns, CellsOf(pair.first).size(), CellsOf(pair.second).size()});
    }
    // As on the report page, the header's last name spans the columns
    // its rows have beyond it.
    std::string names;
    for (std::size_t c = 0; c < header.size(); ++c) {
      // With 5 names and 7 columns the last name spans 7 - 5 + 1 = 3, and the others span 1.
      const std::size_t span = c + 1 == header.size() ? columns - header.size() + 1 : 1;
      names += "<th scope=\"col\"" +
               (span > 1 ? " colspan=\"" + FormatValue("%d", static_cast<int>(span)) + "\""
                         : std::string()) +
               ">" + MarkupText::FromCodePage(header[c]) + "</th>";
    }
    const std::string span = FormatValue("%d", static_cast<int>(columns));
    out += "<table class=\"timetable\"><thead><tr><th></th><th scope=\"colgroup\" colspan=\"" +
           span + "\">" + MarkupText::FromUtf8(m_BeforeLabel) +
           "</th><th scope=\"colgroup\" colspan=\"" + span + "\">" +
           MarkupText::FromUtf8(m_AfterLabel) + "</th></tr><tr><th scope=\"col\">Row</th>" +
           names + names + "</tr></thead><tbody>\n";
    for (std::size_t row = 0; row < aligned.m_Rows.size(); ++row) {
      const std::vector<std::string> a = CellsOf(aligned.m_Rows[row].first);
      const std::vector<std::string> b = CellsOf(aligned.m_Rows[row].second);
      std::string cells_a;
      std::string cells_b;
      // Runs to the widest row's column count for both versions, so a short or missing row is
      // padded with empty cells and the later version's cells stay under their own heading.
      for (std::size_t c = 0; c < columns; ++c) {
        const std::string old_cell = c < a.size() ? a[c] : std::string();
        const std::string new_cell = c < b.size() ? b[c] : std::string();
        const bool changed = Trimmed(old_cell) != Trimmed(new_cell);
        cells_a += Cell(old_cell, changed, true);
        cells_b += Cell(new_cell, changed, false);
      }
      out += "<tr><th scope=\"row\">" + FormatValue("%d", static_cast<int>(row)) + "</th>" +
             cells_a + cells_b + "</tr>\n";
    }
    out += "</tbody></table>\n";
  }
  out += "</section>\n";
  return out;
}

bool DiffPage::Same() const { return m_StoredAlike; }

std::string DiffPage::Html() const {
  // The report's cells stand in only when no stored list was set; an empty list that was set stays
  // empty and does not trigger the fallback.
  const std::vector<Change> changes = m_HasChanges ? m_Changes : ReportChanges();
  const std::size_t count = m_HasChanges ? m_ChangeCount : changes.size();
  const std::string title = "Comparison: " + m_BeforeLabel + " \xE2\x86\x92 " + m_AfterLabel;
  std::string out = HtmlPage::Start(MarkupText::FromUtf8(title));
  out += "<p>";
  // An empty list alone does not prove equality, so the stored verdict separates identical
  // versions from those whose difference has no entry to show.
  if (changes.empty() && m_StoredAlike) {
    out += "The two versions hold the same values.";
  } else if (changes.empty()) {
    out += "The two versions differ only in values the report does not show.";
  } else {
    out += FormatValue("%d", static_cast<int>(count)) +
           (count == 1 ? " value differs" : " values differ") + ": " +
           MarkupText::FromUtf8(m_BeforeLabel) + " (dashed, struck) and " +
           MarkupText::FromUtf8(m_AfterLabel) + " (solid, inserted).";
  }
  out += "</p>\n";

  GradientPlot plot(m_AfterProfile);
  // The plot receives the address of a member, which outlives this local plot.
  plot.SetBefore(&m_BeforeProfile, m_BeforeLabel, m_AfterLabel);
  plot.SetTitle("Gradient profiles");
  out += "<figure>" + plot.Svg() + "</figure>\n";

  out += "<section>\n<h2>Differing values</h2>\n";
  if (changes.empty()) {
    out += "<p>None.</p>\n";
  } else {
    out += "<table class=\"changes\"><thead><tr><th scope=\"col\">Value</th><th scope=\"col\">" +
           MarkupText::FromUtf8(m_BeforeLabel) + "</th><th scope=\"col\">" +
           MarkupText::FromUtf8(m_AfterLabel) + "</th></tr></thead><tbody>\n";
    for (const Change& change : changes) {
      out += (change.m_Mark.empty() ? std::string("<tr>")
                                    : "<tr class=\"row-" + change.m_Mark + "\">") +
             "<th scope=\"row\">" + MarkupText::FromUtf8(change.m_Where) +
             "</th><td class=\"old\"><del>" + MarkupText::FromUtf8(change.m_Before) +
             "</del></td><td class=\"new\"><ins>" + MarkupText::FromUtf8(change.m_After) +
             "</ins></td></tr>\n";
    }
    out += "</tbody></table>\n";
    // True only for a list the constructor cut: 1000 of 1200 entries leave 200 to mention.
    if (count > changes.size()) {
      out += "<p>and " + FormatValue("%d", static_cast<int>(count - changes.size())) +
             " more, each marked in its section below.</p>\n";
    }
  }
  out += "</section>\n";

  for (const Aligned& aligned : AlignAll(m_Before, m_After)) {
    out += SectionHtml(aligned.m_Before, aligned.m_After);
  }
  out += HtmlPage::End();
  return out;
}

}  // namespace velmaris
