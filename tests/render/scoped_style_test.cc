// Style sheets confined to one element, as the report fragment for
// notebooks uses them: nothing of the sheet may select outside the root.
#include <string>

#include <gtest/gtest.h>

#include "render/scoped_style.h"

namespace {

using velmaris::ScopedStyle;

TEST(ScopedStyleTest, EveryRuleSelectsInsideTheRoot) {
  struct Case {
    const char* m_Css;
    const char* m_Scoped;
  };
  const Case cases[] = {
      {"table{border:0}", "div.r table{border:0}"},
      {"th,td{padding:2px}", "div.r th,div.r td{padding:2px}"},
      {":root{--fg:#111}body{margin:0}", "div.r{--fg:#111}div.r{margin:0}"},
      {"body p{margin:0}", "div.r p{margin:0}"},
      {"@media (prefers-color-scheme: dark){:root{--fg:#eee}h1{color:red}}",
       "@media (prefers-color-scheme: dark){div.r{--fg:#eee}div.r h1{color:red}}"},
      // A page box belongs to the document; it cannot be confined.
      {"@media print{@page{size:A4}tr{break-inside:avoid}}",
       "@media print{div.r tr{break-inside:avoid}}"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScopedStyle::Scope(c.m_Css, "div.r"), c.m_Scoped) << c.m_Css;
  }
}

TEST(ScopedStyleTest, MarkupHasEachOfItsStyleElementsScoped) {
  EXPECT_EQ(ScopedStyle::ScopeMarkup("<svg><style>.a{fill:red}</style><g/></svg>"
                                     "<style>p{margin:0}</style>",
                                     "div.r"),
            "<svg><style>div.r .a{fill:red}</style><g/></svg>"
            "<style>div.r p{margin:0}</style>");
  EXPECT_EQ(ScopedStyle::ScopeMarkup("<p>no style</p><style>", "div.r"),
            "<p>no style</p><style>");
}

}  // namespace
