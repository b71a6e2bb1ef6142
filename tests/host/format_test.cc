/*
 * Checks that velmaris::FormatValue puts one number or text into a printf-style format as
 * expected. The float and int tables are run through both FormatValue and snprintf, so a wrong
 * table entry can be told from a wrong formatter. The other tests use fixed expectations alone,
 * for texts, values that are not finite, placeholders that do not fit the value, bounded widths
 * and precisions, and a locale with a decimal comma.
 */
#include "host/report/format.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/comma_locale.h"

namespace {

// The value is kept as a float so that its rounding error is part of the case; a double literal
// such as 9.995 could round differently.
struct FloatCase {
  const char* format;
  float value;
  const char* expected;
};

// Every expected text is what the C library's printf gives in the "C"
// locale for the same float widened to double.
const FloatCase kFloatCases[] = {
    {"%.1f", 0.0f, "0.0"},
    {"%.1f", -0.0f, "-0.0"},
    {"%.2f", 0.3f, "0.30"},
    {"%.1f", 0.3f, "0.3"},
    {"%.01f", 0.3f, "0.3"},
    {"%.02f", 2.4f, "2.40"},
    {"%.03f", 0.7f, "0.700"},
    {"%.1f", 0.7f, "0.7"},
    {"%.2f", 9.995f, "9.99"},  // the float lies just below 9.995
    {"%.1f", 12.5f, "12.5"},
    {"%.0f", 12.5f, "12"},    // an exact tie rounds to even
    {"%.0f", 13.5f, "14"},
    {"%.2f", 0.125f, "0.12"},
    {"%.2f", 0.375f, "0.38"},
    {"%5.2f", 2.4f, " 2.40"},
    {"%5.2f", 123.456f, "123.46"},
    {"%.3f", 123.456f, "123.456"},
    {"%.03f", 123.456f, "123.456"},
    {"%f", 1.5f, "1.500000"},
    {"%8.3f", -1.5f, "  -1.500"},
    {"%08.3f", -1.5f, "-001.500"},
    {"%-8.1f|", 1.5f, "1.5     |"},
    {"%.1f", 3.4028235e38f, "340282346638528859811704183484516925440.0"},
    {"%.3f", 1e-10f, "0.000"},
    {"Flow\t%.3f ml/min", 1.0f, "Flow\t1.000 ml/min"},
    {"Signal Range \t%.1f", 2.0f, "Signal Range \t2.0"},
};

TEST(FormatValueTest, FloatsMatchTheCLibrary) {
  for (const FloatCase& c : kFloatCases) {
    EXPECT_EQ(velmaris::FormatValue(c.format, static_cast<double>(c.value)),
              c.expected)
        << "format \"" << c.format << "\"";
    // The longest row is the largest float, with 39 digits, a point and one decimal, so 512 bytes
    // cut nothing off.
    char buffer[512];
    // snprintf follows the process locale, so this comparison needs one with a decimal point.
    std::snprintf(buffer, sizeof buffer, c.format,
                  static_cast<double>(c.value));
    EXPECT_EQ(std::string(buffer), c.expected)
        << "printf disagrees with the table for \"" << c.format << "\"";
  }
}

struct IntCase {
  const char* format;
  int value;
  const char* expected;
};

// Width is a minimum that counts the sign: -7 in "%03d" gives "-07", and 12345 in "%3d" is not
// cut. The smallest int is written as a subtraction because 2147483648 does not fit an int.
const IntCase kIntCases[] = {
    {"%d", 0, "0"},
    {"%d", 7, "7"},
    {"%3d", 7, "  7"},
    {"%3d", -7, " -7"},
    {"%3d", 12345, "12345"},
    {"%d", -42, "-42"},
    {"%d", 2147483647, "2147483647"},
    {"%d", -2147483647 - 1, "-2147483648"},
    {"%3d", -2147483647 - 1, "-2147483648"},
    {"%03d", -7, "-07"},
    {"%-3d|", 7, "7  |"},
    {"%.3d", 7, "007"},
    {"Wavelength 1 (nm) \t%d", 254, "Wavelength 1 (nm) \t254"},
    {"%d%%", 50, "50%"},
};

TEST(FormatValueTest, IntsMatchTheCLibrary) {
  for (const IntCase& c : kIntCases) {
    EXPECT_EQ(velmaris::FormatValue(c.format, c.value), c.expected)
        << "format \"" << c.format << "\"";
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, c.format, c.value);
    EXPECT_EQ(std::string(buffer), c.expected)
        << "printf disagrees with the table for \"" << c.format << "\"";
  }
}

TEST(FormatValueTest, Texts) {
  EXPECT_EQ(velmaris::FormatValue("Solvent\t%s", std::string("Water")),
            "Solvent\tWater");
  // Width pads on the left unless a minus sign is given, so "ab" in 8 places gets six blanks; a
  // precision cuts the text instead.
  EXPECT_EQ(velmaris::FormatValue("[%8s]", std::string("ab")), "[      ab]");
  EXPECT_EQ(velmaris::FormatValue("[%-4s]", std::string("ab")), "[ab  ]");
  EXPECT_EQ(velmaris::FormatValue("[%.2s]", std::string("abcd")), "[ab]");
  // The value is copied, never interpreted.
  EXPECT_EQ(velmaris::FormatValue("%s", std::string("%s%n%x%d")), "%s%n%x%d");
  // The hex escape ends before the l, which is no hex digit. The lone byte B5 is not valid UTF-8
  // and must still come through unchanged.
  EXPECT_EQ(velmaris::FormatValue("%s", std::string("\xB5l")), "\xB5l");
}

TEST(FormatValueTest, NotANumberAndInfinities) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(velmaris::FormatValue("%.1f", nan), "nan");
  // The sign of a NaN is dropped. C libraries differ here, some printing "-nan", so this test does
  // not compare with snprintf.
  EXPECT_EQ(velmaris::FormatValue("%.1f", -nan), "nan");
  EXPECT_EQ(velmaris::FormatValue("%.1f", inf), "inf");
  EXPECT_EQ(velmaris::FormatValue("%.1f", -inf), "-inf");
  EXPECT_EQ(velmaris::FormatValue("%5.2f", inf), "  inf");
  // The zero flag does not apply to infinities: "-inf" is filled to five places with a blank.
  EXPECT_EQ(velmaris::FormatValue("%05.2f", -inf), " -inf");
  EXPECT_EQ(
      velmaris::FormatValue("x=%.3f;", static_cast<double>(std::nanf(""))),
      "x=nan;");
}

// One format with its result for each kind of value. A number is not converted to fit: the int 7
// leaves "%.1f" as it stands, and 1.5 leaves "%d".
struct MismatchCase {
  const char* format;
  const char* int_result;
  const char* float_result;  // the value 1.5
  const char* text_result;   // the value "ab"
};

// The first placeholder that fits the value takes it; every other
// placeholder and every unknown conversion is copied as it stands.
const MismatchCase kMismatchCases[] = {
    {"Flow\t%d", "Flow\t7", "Flow\t%d", "Flow\t%d"},
    {"Flow\t%.1f", "Flow\t%.1f", "Flow\t1.5", "Flow\t%.1f"},
    {"Name\t%s", "Name\t%s", "Name\t%s", "Name\tab"},
    {"no placeholder", "no placeholder", "no placeholder", "no placeholder"},
    {"", "", "", ""},
    {"%d %d", "7 %d", "%d %d", "%d %d"},
    {"%.1f %.1f", "%.1f %.1f", "1.5 %.1f", "%.1f %.1f"},
    {"%s then %d then %.2f", "%s then 7 then %.2f", "%s then %d then 1.50",
     "ab then %d then %.2f"},
    {"%n%x%p%ld%i%u%e%g%c", "%n%x%p%ld%i%u%e%g%c", "%n%x%p%ld%i%u%e%g%c",
     "%n%x%p%ld%i%u%e%g%c"},
    {"100%", "100%", "100%", "100%"},
    {"%", "%", "%", "%"},
    {"%%d", "%d", "%d", "%d"},
    {"%%%d", "%7", "%%d", "%%d"},
    {"%5", "%5", "%5", "%5"},
    {"%.", "%.", "%.", "%."},
    {"%-", "%-", "%-", "%-"},
};

TEST(FormatValueTest, MismatchedMissingAndSeveralPlaceholders) {
  for (const MismatchCase& c : kMismatchCases) {
    // In "%%%d" the first two signs become one and "%d" takes the 7, giving "%7". For the other
    // two values "%d" is copied, giving "%%d".
    EXPECT_EQ(velmaris::FormatValue(c.format, 7), c.int_result) << c.format;
    EXPECT_EQ(velmaris::FormatValue(c.format, 1.5), c.float_result) << c.format;
    EXPECT_EQ(velmaris::FormatValue(c.format, std::string("ab")), c.text_result)
        << c.format;
  }
}

TEST(FormatValueTest, WidthAndPrecisionAreBounded) {
  EXPECT_EQ(velmaris::FormatValue("%999999d", 1).size(), 256u);
  // This width has twenty digits and exceeds even 64 bits, so reading it must stop at the limit
  // and not wrap round to some small number.
  EXPECT_EQ(velmaris::FormatValue("%99999999999999999999d", 1).size(), 256u);
  EXPECT_EQ(velmaris::FormatValue("%999999s", std::string("x")).size(), 256u);
  const std::string many = velmaris::FormatValue("%.999999f", 1.0);
  EXPECT_EQ(many.size(), 102u);  // "1." and 100 decimals
  EXPECT_EQ(many.substr(0, 5), "1.000");
  // The longest number a double can give: a minus sign, 309 digits, the point and 100 decimals,
  // 411 characters in all. The width limit of 256 must not shorten it.
  EXPECT_EQ(velmaris::FormatValue("%.100f", -1.7976931348623157e308).size(),
            1 + 309 + 1 + 100u);
}

TEST(FormatValueTest, CommaDecimalLocaleChangesNothing) {
  CommaLocale locale;
  // If the locale cannot be set, the test fails here; the checks below would otherwise pass
  // without testing anything.
  ASSERT_TRUE(locale.Ok()) << locale.Why();

  EXPECT_EQ(velmaris::FormatValue("%.1f", 0.3), "0.3");
  EXPECT_EQ(velmaris::FormatValue("%5.2f", static_cast<double>(2.4f)), " 2.40");
  // A locale may also group thousands, so an int large enough to be grouped is checked as well.
  EXPECT_EQ(velmaris::FormatValue("%d", 1234567), "1234567");
}

}  // namespace
