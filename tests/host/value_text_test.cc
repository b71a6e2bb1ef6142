/*
 * Checks that the texts for NaN and the infinities parse to exact bit patterns in any letter case
 * and survive being written and parsed again, and that near misses are refused with an error
 * quoting the input.
 */
#include "host/text/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace velmaris {
namespace {

// Results are compared as bits because a NaN is unequal even to itself, so == could not tell
// 0x7FC00001 from 0x7FC00000.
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
  // The pattern 0x00000001 has its exponent bits clear, which makes it a subnormal number and not
  // a NaN, so the prefix alone is not enough.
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
