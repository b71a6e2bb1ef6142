/*
 * Turns method findings into what the tool prints, as text lines or JSON objects, and works out
 * which findings an edit brought in. FindingBaseline counts the findings of the method before the
 * change. Introduces then uses those counts up one by one as the changed method is validated, and
 * what finds no match is new. IntroducedWarnings joins that baseline to a limit on written lines
 * and sends the text to standard error in pieces, so Finish has to be called to write the rest.
 * The limit is a global setting that is copied when the object is made.
 */
#include "tools/lcmethod/finding_text.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include <nlohmann/json.hpp>

#include "host/report/format.h"
#include "method/validation_limits.h"
#include "host/text/cp1252.h"
#include "host/text/value_text.h"

using velmaris::Cp1252ToUtf8;
using velmaris::EscapeText;
using velmaris::IntText;
using velmaris::OneLine;
using velmaris::ParseNonFiniteText;

namespace {

using velmaris::Finding;

// Each stored name escaped as show escapes it (in UTF-8); a '/' inside a
// name would be "\/".
std::string ShownPath(const std::string& path) {
  std::string shown;
  std::size_t start = 0;
  while (true) {
    // A path without a slash makes one pass. In "a/b" the first step is "a" and the search goes on
    // at index 2.
    const std::size_t slash = path.find('/', start);
    const std::string step =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    shown += EscapeText(step, true);
    if (slash == std::string::npos) break;
    shown += '/';
    start = slash + 1;
  }
  return shown;
}

// Numbers are already held as text and go out as they stand; a text gets quotes, which tell the
// text "5" from the number 5.
std::string ShownValue(const Finding& finding) {
  if (finding.m_Kind == Finding::Kind::kText) {
    return "\"" + EscapeText(finding.m_Value, false) + "\"";
  }
  return finding.m_Value;
}

// For texts in code page 1252, which must become UTF-8 before the JSON library sees them. The
// arguments of dump give one compact line, leave non-ASCII characters unescaped, and put a
// replacement character for invalid bytes where the default would throw.
std::string Json(const std::string& code_page_text) {
  return nlohmann::json(Cp1252ToUtf8(code_page_text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Int and float texts are written without quotes, so they must already be valid JSON numbers. JSON
// has no literal for NaN or infinity, so those floats are written as strings.
std::string JsonValue(const Finding& finding) {
  switch (finding.m_Kind) {
    case Finding::Kind::kInt:
      return finding.m_Value;
    case Finding::Kind::kFloat: {
      float ignored;
      return ParseNonFiniteText(finding.m_Value, &ignored) ? Json(finding.m_Value)
                                                           : finding.m_Value;
    }
    case Finding::Kind::kText:
      return Json(finding.m_Value);
  }
  return "null";
}

}  // namespace

std::string FindingLine(const std::string& file, const Finding& finding) {
  return OneLine(file) + ": " + finding.m_Code + " " +
         velmaris::SeverityName(finding.m_Severity) + ": " +
         ShownPath(finding.m_Path) + " = " + ShownValue(finding) + ": " +
         OneLine(Cp1252ToUtf8(finding.m_Message)) + "\n";
}

// Put together by hand, which keeps the keys in this order; a default nlohmann object would sort
// them by name. The file name skips the code page conversion that the finding's own texts get. A
// negative row means outside the timetable and becomes null.
std::string FindingJson(const std::string& file, const Finding& finding) {
  return "{\"file\": " +
         nlohmann::json(file).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::replace) +
         ", \"code\": " + Json(finding.m_Code) + ", \"severity\": \"" +
         velmaris::SeverityName(finding.m_Severity) + "\", \"path\": " +
         Json(finding.m_Path) + ", \"row\": " +
         (finding.m_Row < 0 ? std::string("null") : IntText(finding.m_Row)) +
         ", \"value\": " + JsonValue(finding) + ", \"message\": " +
         Json(finding.m_Message) + "}";
}

// Neither text is converted from the code page here, so both are expected in UTF-8 already.
std::string UnreadJson(const std::string& file, const std::string& reason) {
  return "{\"file\": " +
         nlohmann::json(file).dump(-1, ' ', false,
                                   nlohmann::json::error_handler_t::replace) +
         ", \"reason\": " +
         nlohmann::json(reason).dump(-1, ' ', false,
                                     nlohmann::json::error_handler_t::replace) +
         "}";
}

std::size_t FindingBaseline::PlaceId(const Finding& finding, bool add) {
  const std::string& path = finding.m_Path;
  // The path with the row's index taken out, so that a row that moved is
  // the same place: [cut, cut_end) is the index with its slashes.
  std::size_t cut = path.size();
  std::size_t cut_end = path.size();
  if (finding.m_Row >= 0) {
    const std::string index = "/" + IntText(finding.m_Row) + "/";
    // For row 3, "Gradient Array/3/Gradient Flow" is cut at "/3/" into "Gradient Array" and
    // "Gradient Flow". Searching from the end takes the last match if an earlier step is also
    // named "3".
    const std::size_t at = path.rfind(index);
    if (at != std::string::npos) {
      cut = at;
      cut_end = at + index.size();
    }
  }
  const bool has_cut = cut != cut_end;
  // The findings of one rule on every row share a place, one after another:
  // the last place is compared in pieces before any text is made.
  if (m_LastValid && has_cut == m_LastHasCut && finding.m_Code == m_LastCode &&
      cut == m_LastPrefix.size() && path.compare(0, cut, m_LastPrefix) == 0 &&
      path.compare(cut_end, std::string::npos, m_LastSuffix) == 0) {
    return m_LastId;
  }
  // The zero byte keeps code and path apart, so that code "G1" with path "1x" cannot give the same
  // key as "G11" with "x". The "//" marks where an index was taken out.
  m_Scratch = finding.m_Code;
  m_Scratch += '\0';
  m_Scratch.append(path, 0, cut);
  if (has_cut) m_Scratch += "//";
  m_Scratch.append(path, cut_end, std::string::npos);
  std::size_t id = kNoPlace;
  const auto found = m_Places.find(m_Scratch);
  if (found != m_Places.end()) {
    id = found->second;
  } else if (add) {
    // The size before the insertion is the new number, so places are numbered 0, 1, 2 and so on
    // without gaps.
    id = m_Places.size();
    m_Places.emplace(m_Scratch, id);
  }
  m_LastValid = true;
  m_LastHasCut = has_cut;
  m_LastCode = finding.m_Code;
  m_LastPrefix.assign(path, 0, cut);
  m_LastSuffix.assign(path, cut_end, std::string::npos);
  m_LastId = id;
  return id;
}

// Counts equal findings instead of storing them: the same code, place and value met twice gives a
// count of 2.
void FindingBaseline::Add(const Finding& finding) {
  if (finding.m_Severity < m_Threshold) return;
  m_Key.m_Place = PlaceId(finding, true);
  m_Key.m_Value = finding.m_Value;
  ++m_Counts[m_Key];
}

// Changes the counts, so the answer depends on what was asked before. With two equal findings held
// and three in the changed method, the first two return false and the third returns true.
bool FindingBaseline::Introduces(const Finding& finding) {
  if (finding.m_Severity < m_Threshold) return false;
  m_Key.m_Place = PlaceId(finding, false);
  if (m_Key.m_Place != kNoPlace) {
    m_Key.m_Value = finding.m_Value;
    const auto known = m_Counts.find(m_Key);
    if (known != m_Counts.end() && known->second > 0) {
      --known->second;
      return false;
    }
  }
  return true;
}

velmaris::MethodValidator ToolValidator() {
  velmaris::MethodValidator validator = velmaris::MethodValidator::FromConfiguration();
  // A limit the configuration holds in a form that cannot be used is worth
  // telling; one that is simply not there is the usual case.
  std::string told;
  // Only the last reason told is remembered, so a run of limits that share one reason gives a
  // single line, naming the first of them.
  for (const auto& definition : velmaris::ValidationLimits::Definitions()) {
    const std::string& reason = validator.Limits().Reason(definition.m_Limit);
    if (reason.empty() || reason == "not configured" || reason == told) continue;
    told = reason;
    WriteStandardError("lcmethod: configuration: " + OneLine(Cp1252ToUtf8(reason)) +
                       "; " + definition.m_Name + " keeps its default\n");
  }
  return validator;
}

FindingBaseline WarningBaseline(const CVelMarisMethod& before) {
  FindingBaseline baseline;
  velmaris::MethodValidator::FromConfiguration().Validate(
      before, [&baseline](Finding& finding) { baseline.Add(finding); });
  return baseline;
}

// The baseline is taken by value because matching uses it up; a caller that moves it in cannot use
// it again.
void WarnIntroduced(const std::string& file, FindingBaseline before,
                    const CVelMarisMethod& after) {
  IntroducedWarnings warnings(file, std::move(before));
  velmaris::MethodValidator::FromConfiguration().Validate(after, warnings.Visitor());
  warnings.Finish();
}

// The file name is held by reference, so the caller's string must outlive this object.
IntroducedWarnings::IntroducedWarnings(const std::string& file, FindingBaseline before)
    : m_File(file), m_Before(std::move(before)) {}

void IntroducedWarnings::Take(const Finding& finding) {
  // The baseline is asked first, so findings the method already had do not count towards the
  // limit.
  if (!m_Before.Introduces(finding)) return;
  if (!m_Past.Take(finding)) return;
  // Written in pieces: a new method of many implausible rows has a line
  // for each.
  m_Text += FindingLine(m_File, finding);
  if (m_Text.size() >= (1u << 20)) {
    WriteStandardError(m_Text);
    m_Text.clear();
  }
}

// The visitor holds a plain pointer to this object and must not be used after it is gone.
velmaris::MethodValidator::Visitor IntroducedWarnings::Visitor() {
  return [this](Finding& finding) { Take(finding); };
}

// Adds the counts of withheld findings after the lines shown. Call it once: the counts are not
// reset, so a second call would write them again.
void IntroducedWarnings::Finish() {
  m_Text += m_Past.Lines(m_File);
  WriteStandardError(m_Text);
  m_Text.clear();
}

namespace {

// 100 for an edit: an import of many implausible rows must not bury the
// lines that matter under hundreds of thousands of the same kind.
std::size_t g_FindingLimit = 100;
// Tells an explicit 100 from the default 100, since lint follows the limit only when it was given.
bool g_FindingLimitGiven = false;

}  // namespace

// Has to run before an IntroducedWarnings is made, which copies the limit at construction.
void SetFindingLimit(std::size_t limit) {
  g_FindingLimit = limit;
  g_FindingLimitGiven = true;
}

std::size_t EditFindingLimit() { return g_FindingLimit; }

std::size_t LintFindingLimit() { return g_FindingLimitGiven ? g_FindingLimit : 0; }

// With a limit of 100, findings 1 to 100 return true and the 101st starts a count for its code.
bool FindingsPastLimit::Take(const Finding& finding) {
  if (m_Limit == 0 || m_Taken < m_Limit) {
    ++m_Taken;
    return true;
  }
  for (Rest& rest : m_Rest) {
    if (rest.m_Code == finding.m_Code) {
      ++rest.m_Count;
      return false;
    }
  }
  // The severity shown for a code is that of its first withheld finding.
  m_Rest.push_back(Rest{finding.m_Code, finding.m_Severity, 1});
  return false;
}

std::string FindingsPastLimit::Lines(const std::string& file) const {
  std::string lines;
  for (const Rest& rest : m_Rest) {
    lines += OneLine(file) + ": " + rest.m_Code + " " +
             velmaris::SeverityName(rest.m_Severity) + ": " +
             velmaris::FormatDecimal(static_cast<std::uint64_t>(rest.m_Count)) +
             " more not shown (--max-findings 0 shows all)\n";
  }
  return lines;
}

void WriteStandardError(const std::string& bytes) {
  if (bytes.empty()) return;
  std::cerr.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cerr.flush();
}
