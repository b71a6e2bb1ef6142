/*
 * Checks the conversion of code-page and UTF-8 text into markup, from literal tables and from a
 * sweep over every byte value. Both conversions are expected to escape markup characters and to
 * put U+FFFD where input has no valid meaning. The shortening variant is measured in characters of
 * the input, not in bytes of the result.
 */
#include "render/markup_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmaris {
namespace {

struct Case {
  const char* m_Name;
  std::string m_In;
  std::string m_Out;
};

TEST(MarkupTextTest, CodePageTextBecomesEscapedUtf8) {
  // Some literals are split because a hex escape takes every hex digit that follows: "\xB0C" would
  // be one escape, "\xB0" "C" is a degree sign and a letter. The NUL row passes its length, 3, as
  // a bare literal would end at the zero byte.
  const Case cases[] = {
      {"markup", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"ampersand", "A & B", "A &amp; B"},
      {"quotes", "\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
      {"micro and degree", "\xB5l \xB0" "C", "\xC2\xB5l \xC2\xB0" "C"},
      {"euro", "\x80", "\xE2\x82\xAC"},
      {"undefined byte", "\x81", "\xEF\xBF\xBD"},
      {"last byte", "\xFF", "\xC3\xBF"},
      {"tab", "a\tb", "a\xE2\x90\x89" "b"},
      {"nul", std::string("a\0b", 3), "a\xE2\x90\x80" "b"},
      {"delete", "\x7F", "\xE2\x90\xA1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupText::FromCodePage(c.m_In), c.m_Out) << c.m_Name;
  }
}

TEST(MarkupTextTest, NoByteOfTheCodePageLeavesMarkupOrAForbiddenCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string out = MarkupText::FromCodePage(std::string(1, static_cast<char>(byte)));
    for (const char c : out) {
      // Where char is signed, UTF-8 bytes from 0x80 up are negative and would fail the 0x20 bound
      // without this cast.
      const unsigned u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && c != '<' && c != '>' && c != '"' && c != '\'')
          << "byte " << byte << " gave " << out;
    }
    // The five characters skipped here become entities, which themselves start with an ampersand.
    if (std::string("&<>\"'").find(static_cast<char>(byte)) == std::string::npos) {
      EXPECT_EQ(out.find('&'), std::string::npos) << byte;
    }
  }
}

TEST(MarkupTextTest, Utf8TextKeepsValidSequencesAndReplacesTheRest) {
  // Replacement goes byte by byte in the overlong and surrogate rows: two bytes give two U+FFFD,
  // three give three.
  const Case cases[] = {
      {"valid", "\xC2\xB5 \xE2\x86\x92 \xF0\x9F\x99\x82", "\xC2\xB5 \xE2\x86\x92 \xF0\x9F\x99\x82"},
      {"cut short", "a\xC2", "a\xEF\xBF\xBD"},
      {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"markup", "<b>&", "&lt;b&gt;&amp;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkupText::FromUtf8(c.m_In), c.m_Out) << c.m_Name;
  }
}

TEST(MarkupTextTest, ShortenedKeepsTheLimitInCharacters) {
  // The ellipsis counts towards the limit: 27 letters and the ellipsis make 28. Text of exactly 28
  // stays whole.
  EXPECT_EQ(MarkupText::FromCodePageShortened(std::string(40, 'x'), 28),
            std::string(27, 'x') + "\xE2\x80\xA6");
  EXPECT_EQ(MarkupText::FromCodePageShortened(std::string(28, 'x'), 28), std::string(28, 'x'));
  // The cut falls between characters of the code page, never inside an
  // escape.
  EXPECT_EQ(MarkupText::FromCodePageShortened("&&&&", 3), "&amp;&amp;\xE2\x80\xA6");
}

}  // namespace
}  // namespace velmaris
