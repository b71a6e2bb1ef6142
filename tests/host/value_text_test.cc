// The text forms of stored values that every face shares: escapes read in
// either case of hex digit, every byte written and read back, and what is
// no escape refused with the reason.
#include "host/text/value_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace {

using velmaris::EscapeText;
using velmaris::UnescapeText;

TEST(ValueTextTest, HexEscapesReadInEitherCase) {
  struct Case {
    const char* m_Text;
    std::string m_Bytes;
  };
  const Case kCases[] = {
      {"\\xff\\xFF\\xfF\\xFf", "\xFF\xFF\xFF\xFF"},
      {"\\xab\\xCD\\xeF\\x0a", "\xAB\xCD\xEF\x0A"},
      {"a\\x00b", std::string("a\0b", 3)},
      {"\\x80\\x9f", "\x80\x9F"},
  };
  for (const Case& c : kCases) {
    std::string bytes;
    std::string error;
    ASSERT_TRUE(UnescapeText(c.m_Text, &bytes, &error)) << c.m_Text << ": " << error;
    EXPECT_EQ(bytes, c.m_Bytes) << c.m_Text;
  }
  float value = 0;
  ASSERT_TRUE(velmaris::ParseNonFiniteText("NaN:0x7fc00001", &value));
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  EXPECT_EQ(bits, 0x7FC00001u);
  EXPECT_EQ(velmaris::FloatText(value), "NaN:0x7FC00001");
}

TEST(ValueTextTest, EveryByteIsWrittenAndReadBack) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  for (const bool is_name : {false, true}) {
    SCOPED_TRACE(is_name ? "name" : "value");
    std::string back;
    std::string error;
    ASSERT_TRUE(UnescapeText(EscapeText(all, is_name), &back, &error)) << error;
    EXPECT_EQ(back, all);
  }
}

TEST(ValueTextTest, WhatIsNoEscapeIsRefusedWithTheReason) {
  struct Case {
    const char* m_Text;
    const char* m_Error;
  };
  const Case kCases[] = {
      {"\\xg0", "\\x needs two hex digits in \"\\xg0\""},
      {"\\x0", "\\x needs two hex digits in \"\\x0\""},
      {"\\xf", "\\x needs two hex digits in \"\\xf\""},
      {"a\\", "a lone backslash at the end of \"a\\\""},
      {"\\q", "unknown escape \\q in \"\\q\""},
  };
  for (const Case& c : kCases) {
    std::string bytes = "unchanged";
    std::string error;
    EXPECT_FALSE(UnescapeText(c.m_Text, &bytes, &error)) << c.m_Text;
    EXPECT_EQ(error, c.m_Error) << c.m_Text;
    EXPECT_EQ(bytes, "unchanged") << c.m_Text;
  }
}

}  // namespace

namespace velmaris {
namespace {

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The tool writes NaN, Infinity and -Infinity; users type them in any case.
TEST(ValueTextTest, NonFiniteSpellingsReadCaseBlind) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* m_Text;
    std::uint32_t m_Bits;
  };
  const Case cases[] = {
      {"NaN", 0x7FC00000u},       {"nan", 0x7FC00000u},        {"NAN", 0x7FC00000u},
      {"Infinity", Bits(inf)},    {"infinity", Bits(inf)},     {"INFINITY", Bits(inf)},
      {"-Infinity", Bits(-inf)},  {"-infinity", Bits(-inf)},   {"NaN:0x7FC00001", 0x7FC00001u},
      {"nan:0x7fc00001", 0x7FC00001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Text);
    float value = 0;
    std::string error;
    ASSERT_TRUE(ParseFloatText(c.m_Text, &value, &error)) << error;
    EXPECT_EQ(Bits(value), c.m_Bits);
    // What is read is written back in the one spelling.
    float again = 0;
    ASSERT_TRUE(ParseFloatText(FloatText(value), &again, &error));
    EXPECT_EQ(Bits(again), c.m_Bits);
  }
  for (const char* text : {"inf", "-inf", "nanx", "Infinit", "NaN:0x00000001", "+nan", ""}) {
    SCOPED_TRACE(text);
    float value = 0;
    std::string error;
    EXPECT_FALSE(ParseFloatText(text, &value, &error));
    EXPECT_EQ(error, "\"" + std::string(text) + "\" is not a number");
  }
}

}  // namespace
}  // namespace velmaris
