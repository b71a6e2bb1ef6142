// Numbers as the transfer and run reports write them: fixed decimals or a
// given count of significant digits, always with '.', whatever the locale.
#ifndef VELMARIS_TRANSFER_NUMBER_TEXT_H_
#define VELMARIS_TRANSFER_NUMBER_TEXT_H_

#include <string>

namespace velmaris {

// `decimals` digits after the point ("0.298", "-4.76"); "nan", "inf" for
// non-finite values. A value that rounds to zero is written without a sign.
std::string FixedText(double value, int decimals);
// `digits` significant digits, in fixed notation where that is short
// ("0.29773", "2.0842", "150"), else scientific.
std::string SignificantText(double value, int digits);
// A relative change as a signed percentage with two decimals ("-4.76 %",
// "+50.00 %").
std::string PercentChangeText(double change);

}  // namespace velmaris

#endif  // VELMARIS_TRANSFER_NUMBER_TEXT_H_
