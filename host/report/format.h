// The one placeholder formatter of the line, used by the sinks and by the
// system's own formatting. Locale-independent: the decimal separator is
// always '.', whatever the process locale.
//
// Notation: "%d" a decimal integer; "%3d" the same right-aligned in at least
// three places; "%.1f", "%.01f", "%.2f", "%.03f" a fixed-point number with
// that many decimals; "%5.2f" two decimals right-aligned in at least five
// places; "%s" a text; "%%" a literal percent sign.
//
// A format whose placeholder does not fit the value, or that has none or
// several, is rendered safely and never reads more than its one argument.
// Pure functions: safe to call from any thread.
#ifndef VELMARIS_HOST_FORMAT_H_
#define VELMARIS_HOST_FORMAT_H_

#include <cstdint>
#include <string>

#include "host/runtime/export.h"

namespace velmaris {

VELMARIS_HOST_API std::string FormatValue(const std::string& format,
                                          int value);
VELMARIS_HOST_API std::string FormatValue(const std::string& format,
                                          double value);
VELMARIS_HOST_API std::string FormatValue(const std::string& format,
                                          const std::string& value);
// The decimal digits of `value`, for messages that name sizes and offsets.
VELMARIS_HOST_API std::string FormatDecimal(std::uint64_t value);

}  // namespace velmaris

#endif  // VELMARIS_HOST_FORMAT_H_
