// How single stored values are written and read as text, the same way on
// every face (the tool's show, set, diff and gradient; JSON; Python).
//
// Floats: the shortest text that reads back to the same 32-bit float, with
// ".0" added to whole numbers so that a float never looks like an int
// ("0.3", "1.0", "-0.0", "1e+10"); non-finite values as "Infinity",
// "-Infinity", "NaN" (the usual quiet NaN) or "NaN:0x7FC00001" (any other
// NaN, by its bits), so that every float round-trips bit for bit. They
// are read case-blind ("nan", "infinity", "-INFINITY"), as users type them.
//
// Texts are code-page bytes; as text they are UTF-8 with escapes: "\\" a
// backslash, "\t" "\n" "\r", "\xHH" any other control byte or a byte with no
// printable character; in field names also "\/" and "\=" (a slash or an
// equals sign that is part of the name). "\"" reads as a double quote, the
// form a quoted text shows it in (method_tree.h).
#ifndef VELMARIS_HOST_TEXT_VALUE_TEXT_H_
#define VELMARIS_HOST_TEXT_VALUE_TEXT_H_

#include <string>

#include "host/runtime/export.h"

namespace velmaris {

VELMARIS_HOST_API std::string IntText(int value);
VELMARIS_HOST_API std::string FloatText(float value);
// The non-finite forms of FloatText alone, in any case; false for anything
// else.
VELMARIS_HOST_API bool ParseNonFiniteText(const std::string& text, float* value);

// Strict parsers: the whole text must be the number. On failure `*error`
// says why ("not an integer", "out of range for a 32-bit integer", ...).
VELMARIS_HOST_API bool ParseIntText(const std::string& text, int* value, std::string* error);
VELMARIS_HOST_API bool ParseFloatText(const std::string& text, float* value,
                    std::string* error);

VELMARIS_HOST_API std::string EscapeText(const std::string& bytes, bool is_name);
VELMARIS_HOST_API bool UnescapeText(const std::string& text, std::string* bytes,
                  std::string* error);

// A stored text as show, diff and a trail's history print it: escaped as
// above, in double quotes, a quote inside it escaped too ("\"A\\\"B\"").
VELMARIS_HOST_API std::string QuotedText(const std::string& bytes);

// A message made safe for one line of a terminal: control bytes escaped.
VELMARIS_HOST_API std::string OneLine(const std::string& message);

}  // namespace velmaris

#endif  // VELMARIS_HOST_TEXT_VALUE_TEXT_H_
