// How a row of solvent shares written with decimals (99.5 / 0.5) becomes the
// whole percentages a gradient entry stores, without changing what the row
// adds up to.
//
// The rule is largest remainder. The row's total is rounded to the nearest
// whole percent (a half rounds up); every share is first cut down to its
// whole part, and the percents still missing to that total go, one each, to
// the shares with the largest fractional parts. A tie between equal
// fractional parts goes to the smaller share, so that a trace channel
// (0.5 % of modifier) stays in the method instead of vanishing; equal shares
// give it to the earlier channel. Each share therefore moves by less than 1,
// a whole share never moves, and a row of whole shares is kept as it is.
// Examples: 99.5/0.5 gives 99/1, 99.9/0.1 gives 100/0, 87.5/12.5 gives 87/13,
// 33.3/33.3/33.4 gives 33/33/34, 50.6/49.3 (total 99.9) gives 51/49.
//
// Shares are exact decimals (no binary rounding on the way): a count of
// units of 10^-decimals, with at most kMaxDecimals decimals and a whole part
// of at most 100. Pure functions; safe from any thread.
#ifndef VELMARIS_PUMP_SHARE_ROUNDING_H_
#define VELMARIS_PUMP_SHARE_ROUNDING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/runtime/export.h"

namespace velmaris {

class VELMARIS_METHOD_API CVelMarisShareRounding {
 public:
  static constexpr int kMaxDecimals = 16;

  // value = m_Units / 10^m_Decimals.
  struct Share {
    std::int64_t m_Units = 0;
    int m_Decimals = 0;
  };

  // Reads a plain non-negative decimal ("99.5", "0.50", ".5", "100", "+3");
  // false for anything else (signs other than '+', exponents, more than
  // kMaxDecimals decimals, a whole part above 100).
  static bool ParseShare(const std::string& text, Share* share);
  // The share's shortest decimal text ("0.5", "33", "12.25").
  static std::string ShareText(const Share& share);

  // The whole percentages of `shares`, in the same order, by the rule above.
  static std::vector<int> Round(const std::vector<Share>& shares);
  // |whole - share| as a share (exact).
  static Share Deviation(const Share& share, int whole);
  // -1, 0 or 1 as a is smaller than, equal to or larger than b.
  static int Compare(const Share& a, const Share& b);
};

}  // namespace velmaris

#endif  // VELMARIS_PUMP_SHARE_ROUNDING_H_
