// The rule table and docs/validation.md: the page's two tables are the
// rules and limits of the code, byte for byte, so neither can change alone.
// VELMARIS_UPDATE_GOLDEN=1 in the environment rewrites them in the page.
#include "method/validation_rule.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "method/validation_limits.h"
#include "tests/support/file_bytes.h"

namespace {

using velmaris::ValidationLimits;
using velmaris::ValidationRule;

// Both markers are matched in the page byte for byte, newline included, and Tables() writes them
// back, so a change here needs the same change in the page by hand: even an update run stops when
// a marker is not found.
const char kBegin[] = "<!-- generated from the rule table: begin -->\n";
const char kEnd[] = "<!-- generated from the rule table: end -->\n";

// The code's texts are code-page bytes; the page is UTF-8.
std::string Utf8(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and pass as
  // ASCII. Each byte is taken as the code point of the same value, so two output bytes are enough:
  // 0xE9 becomes 0xC3 0xA9.
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Number(double value) {
  char buffer[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double,
  // whatever the locale: 0.5 gives "0.5". It writes no terminating zero, so the string ends at
  // result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string LimitCell(ValidationLimits::Limit limit) {
  const ValidationLimits::Definition& d = ValidationLimits::DefinitionOf(limit);
  return "`" + std::string(d.m_Name) + "` (" + Number(d.m_Default) + " " + velmaris::UnitText(d.m_Unit) + ")";
}

std::string Tables() {
  std::string text = kBegin;
  text += "\n| code | severity | value | finds | bounds |\n|---|---|---|---|---|\n";
  for (const ValidationRule& rule : velmaris::ValidationRules()) {
    std::string bounds = rule.m_Bounds;
    for (std::size_t i = 0; i < rule.m_LimitCount; ++i) {
      // The words come first, then "; ", then the limits split by ", ". A rule without words
      // starts directly with its first limit, as bounds is still empty then.
      if (!bounds.empty()) bounds += i == 0 ? "; " : ", ";
      bounds += LimitCell(rule.m_Limits[i]);
    }
    text += "| " + std::string(rule.m_Code) + " | " +
            velmaris::SeverityName(rule.m_Severity) + " | " + rule.m_Values + " | " +
            rule.m_When + " | " + bounds + " |\n";
  }
  text += "\n| limit (value name) | unit | default | what it is | rules |\n"
          "|---|---|---:|---|---|\n";
  for (const ValidationLimits::Definition& d : ValidationLimits::Definitions()) {
    std::string rules;
    // The reverse of the first table: each limit collects the codes of the rules that name it, in
    // rule order. A limit that no rule names gets an empty cell.
    for (const ValidationRule& rule : velmaris::ValidationRules()) {
      for (std::size_t i = 0; i < rule.m_LimitCount; ++i) {
        if (rule.m_Limits[i] != d.m_Limit) continue;
        if (!rules.empty()) rules += ", ";
        rules += rule.m_Code;
      }
    }
    text += "| `" + std::string(d.m_Name) + "` | " + velmaris::UnitText(d.m_Unit) + " | " +
            Number(d.m_Default) + " | " + d.m_Meaning +
            (d.m_MustBePositive ? " (above 0)" : "") + " | " + rules + " |\n";
  }
  // Converting once at the end covers every cell; the markers are ASCII and pass unchanged.
  return Utf8(text + "\n" + kEnd);
}

TEST(ValidationRuleTest, TheDocumentationHoldsTheRuleTable) {
  const std::string path = std::string(VELMARIS_SOURCE_DIR) + "/docs/validation.md";
  std::string page;
  ASSERT_TRUE(test_support::ReadBytes(path, &page)) << path << " is missing";
  const std::size_t begin = page.find(kBegin);
  const std::size_t end = page.find(kEnd);
  ASSERT_NE(begin, std::string::npos) << "no begin marker in " << path;
  ASSERT_NE(end, std::string::npos) << "no end marker in " << path;
  // The slice includes both markers, as does the result of Tables(), so the two compare directly.
  const std::string shown = page.substr(begin, end + std::string(kEnd).size() - begin);
  const char* update = std::getenv("VELMARIS_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    // Only the slice is replaced, so the prose around it stays. This run returns without
    // comparing.
    page.replace(begin, shown.size(), Tables());
    ASSERT_TRUE(test_support::WriteBytes(path, page)) << path;
    return;
  }
  EXPECT_EQ(shown, Tables()) << "docs/validation.md differs from the rule table";
}

TEST(ValidationRuleTest, RulesAreWellFormed) {
  for (const ValidationRule& rule : velmaris::ValidationRules()) {
    SCOPED_TRACE(rule.m_Code);
    const std::string code = rule.m_Code;
    // Fatal, because code[0] is read next.
    ASSERT_EQ(code.size(), 4u);
    EXPECT_NE(std::string("PGESD").find(code[0]), std::string::npos);
    // Compares addresses, not contents: the lookup must return this very table entry, so two rules
    // with the same code cannot both pass.
    EXPECT_EQ(velmaris::FindValidationRule(rule.m_Code), &rule);
    EXPECT_LE(rule.m_LimitCount, 2u);
    EXPECT_FALSE(std::string(rule.m_When).empty());
    // A rule is bounded by words, by limits, or both.
    EXPECT_TRUE(*rule.m_Bounds != '\0' || rule.m_LimitCount > 0);
    // A '|' inside a text would split its Markdown cell and shift the rest of the row.
    for (const char* text : {rule.m_Values, rule.m_When, rule.m_Bounds}) {
      EXPECT_EQ(std::string(text).find('|'), std::string::npos) << text;
    }
  }
}

}  // namespace
