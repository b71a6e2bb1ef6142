// How the tool writes and reads single stored values as text, the same way
// in every command (show, set, diff, gradient).
//
// Floats: the shortest text that reads back to the same 32-bit float, with
// ".0" added to whole numbers so that a float never looks like an int
// ("0.3", "1.0", "-0.0", "1e+10"); non-finite values as "Infinity",
// "-Infinity", "NaN" (the usual quiet NaN) or "NaN:0x7FC00001" (any other
// NaN, by its bits), so that every float round-trips bit for bit.
//
// Texts are code-page bytes; as text they are UTF-8 with escapes: "\\" a
// backslash, "\t" "\n" "\r", "\xHH" any other control byte or a byte with no
// printable character; in field names also "\/" and "\=" (a slash or an
// equals sign that is part of the name). "\"" reads as a double quote, the
// form a quoted text shows it in (method_tree.h).
#ifndef LCMETHOD_VALUE_TEXT_H_
#define LCMETHOD_VALUE_TEXT_H_

#include <string>

std::string IntText(int value);
std::string FloatText(float value);
// The non-finite forms of FloatText alone; false for anything else.
bool ParseNonFiniteText(const std::string& text, float* value);

// Strict parsers: the whole text must be the number. On failure `*error`
// says why ("not an integer", "out of range for a 32-bit integer", ...).
bool ParseIntText(const std::string& text, int* value, std::string* error);
bool ParseFloatText(const std::string& text, float* value,
                    std::string* error);

std::string EscapeText(const std::string& bytes, bool is_name);
bool UnescapeText(const std::string& text, std::string* bytes,
                  std::string* error);

// A message made safe for one line of a terminal: control bytes escaped.
std::string OneLine(const std::string& message);

#endif  // LCMETHOD_VALUE_TEXT_H_
