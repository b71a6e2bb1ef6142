#include "tools/lcmethod/finding_text.h"

#include <iostream>
#include <algorithm>
#include <map>
#include <utility>
#include <tuple>

#include <nlohmann/json.hpp>

#include "method/validation_limits.h"
#include "tools/lcmethod/cp1252.h"
#include "tools/lcmethod/value_text.h"

namespace {

using velmaris::Finding;

// Each stored name escaped as show escapes it (in UTF-8); a '/' inside a
// name would be "\/".
std::string ShownPath(const std::string& path) {
  std::string shown;
  std::size_t start = 0;
  while (true) {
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

std::string ShownValue(const Finding& finding) {
  if (finding.m_Kind == Finding::Kind::kText) {
    return "\"" + EscapeText(finding.m_Value, false) + "\"";
  }
  return finding.m_Value;
}

std::string Json(const std::string& code_page_text) {
  return nlohmann::json(Cp1252ToUtf8(code_page_text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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

// The path with the row's index taken out, so that a row that moved is the
// same place.
std::string PlaceOf(const Finding& finding) {
  if (finding.m_Row < 0) return finding.m_Path;
  const std::string index = "/" + IntText(finding.m_Row) + "/";
  const std::size_t at = finding.m_Path.rfind(index);
  if (at == std::string::npos) return finding.m_Path;
  return finding.m_Path.substr(0, at) + "//" + finding.m_Path.substr(at + index.size());
}

}  // namespace

std::string FindingLine(const std::string& file, const Finding& finding) {
  return OneLine(file) + ": " + finding.m_Code + " " +
         velmaris::SeverityName(finding.m_Severity) + ": " +
         ShownPath(finding.m_Path) + " = " + ShownValue(finding) + ": " +
         OneLine(Cp1252ToUtf8(finding.m_Message)) + "\n";
}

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

std::vector<Finding> AtLeast(const std::vector<Finding>& findings,
                             velmaris::Severity threshold) {
  std::vector<Finding> kept;
  for (const Finding& finding : findings) {
    if (finding.m_Severity >= threshold) kept.push_back(finding);
  }
  return kept;
}

std::vector<Finding> AtLeast(std::vector<Finding>&& findings,
                             velmaris::Severity threshold) {
  findings.erase(std::remove_if(findings.begin(), findings.end(),
                                [threshold](const Finding& finding) {
                                  return finding.m_Severity < threshold;
                                }),
                 findings.end());
  return std::move(findings);
}

std::vector<Finding> Introduced(const std::vector<Finding>& before,
                                const std::vector<Finding>& after,
                                velmaris::Severity threshold) {
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, int> known;
  for (const Finding& finding : before) {
    if (finding.m_Severity < threshold) continue;
    ++known[Key(finding.m_Code, PlaceOf(finding), finding.m_Value)];
  }
  std::vector<Finding> introduced;
  for (const Finding& finding : after) {
    if (finding.m_Severity < threshold) continue;
    int& count = known[Key(finding.m_Code, PlaceOf(finding), finding.m_Value)];
    if (count > 0) {
      --count;
    } else {
      introduced.push_back(finding);
    }
  }
  return introduced;
}

velmaris::MethodValidator ToolValidator() {
  velmaris::MethodValidator validator = velmaris::MethodValidator::FromConfiguration();
  // A limit the configuration holds in a form that cannot be used is worth
  // telling; one that is simply not there is the usual case.
  std::string told;
  for (const auto& definition : velmaris::ValidationLimits::Definitions()) {
    const std::string& reason = validator.Limits().Reason(definition.m_Limit);
    if (reason.empty() || reason == "not configured" || reason == told) continue;
    told = reason;
    WriteStandardError("lcmethod: configuration: " + OneLine(Cp1252ToUtf8(reason)) +
                       "; " + definition.m_Name + " keeps its default\n");
  }
  return validator;
}

void WarnIntroduced(const std::string& file, const std::vector<Finding>& before,
                    const CVelMarisMethod& after) {
  const velmaris::MethodValidator validator = velmaris::MethodValidator::FromConfiguration();
  std::string text;
  for (const Finding& finding : Introduced(before, validator.Validate(after),
                                          velmaris::Severity::kWarning)) {
    text += FindingLine(file, finding);
  }
  WriteStandardError(text);
}

void WriteStandardError(const std::string& bytes) {
  if (bytes.empty()) return;
  std::cerr.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cerr.flush();
}
