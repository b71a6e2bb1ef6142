/*
 * Parses decimal shares into integer units, rounds a row of them to whole percents and measures
 * how far a share moved. Shares with different decimal counts are compared or summed only after
 * Scaled brings them to a common count. For parsed shares this fits 64 bits: at most 100 with 16
 * decimals is 10^18 units.
 */
#include "host/report/format.h"
#include "pump/share_rounding.h"

#include <algorithm>
#include <cstddef>

namespace velmaris {

namespace {

// Fits 64 bits up to exponent 18; zero or a negative exponent gives 1.
std::int64_t PowerOfTen(int exponent) {
  std::int64_t power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// `decimals` must not be below the share's own count, or the units stay unscaled. 5 units at 1
// decimal become 50 at 2.
std::int64_t Scaled(const CVelMarisShareRounding::Share& share, int decimals) {
  return share.m_Units * PowerOfTen(decimals - share.m_Decimals);
}

}  // namespace

// Writes to `share` only on success, so a refused text leaves the caller's value as it was.
bool CVelMarisShareRounding::ParseShare(const std::string& text,
                                        Share* share) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '+') ++i;
  std::int64_t whole = 0;
  int whole_digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    ++whole_digits;
    // Tested after each digit, so a long run of digits is refused before `whole` can overflow.
    if (whole > 100) return false;
  }
  std::int64_t fraction = 0;
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (++decimals > kMaxDecimals) return false;
      fraction = fraction * 10 + (text[i] - '0');
    }
  }
  // Refuses leftover characters and texts without a digit, such as "+" or "."; "5." passes.
  if (i != text.size() || whole_digits + decimals == 0) return false;
  const std::int64_t units = whole * PowerOfTen(decimals) + fraction;
  // The whole part alone may be 100: "100.5" gives 1005 units against 1000 and is refused, "100.0"
  // passes.
  if (units > 100 * PowerOfTen(decimals)) return false;
  share->m_Units = units;
  share->m_Decimals = decimals;
  return true;
}

std::string CVelMarisShareRounding::ShareText(const Share& share) {
  const std::int64_t scale = PowerOfTen(share.m_Decimals);
  std::string text = velmaris::FormatDecimal(
      static_cast<std::uint64_t>(share.m_Units / scale));
  std::int64_t fraction = share.m_Units % scale;
  if (fraction == 0) return text;
  std::string digits =
      velmaris::FormatDecimal(static_cast<std::uint64_t>(fraction));
  // Restores the zeros the remainder lost: 12.05 leaves 5 with 2 decimals, padded to "05". The
  // fraction is not zero here, so the stripping loop stops at a digit.
  digits.insert(0, static_cast<std::size_t>(share.m_Decimals) - digits.size(),
                '0');
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

int CVelMarisShareRounding::Compare(const Share& a, const Share& b) {
  const int decimals = std::max(a.m_Decimals, b.m_Decimals);
  const std::int64_t x = Scaled(a, decimals);
  const std::int64_t y = Scaled(b, decimals);
  return x < y ? -1 : (x > y ? 1 : 0);
}

CVelMarisShareRounding::Share CVelMarisShareRounding::Deviation(
    const Share& share, int whole) {
  const std::int64_t scaled_whole =
      static_cast<std::int64_t>(whole) * PowerOfTen(share.m_Decimals);
  Share deviation;
  deviation.m_Decimals = share.m_Decimals;
  deviation.m_Units = scaled_whole > share.m_Units ? scaled_whole - share.m_Units
                                                   : share.m_Units - scaled_whole;
  return deviation;
}

std::vector<int> CVelMarisShareRounding::Round(
    const std::vector<Share>& shares) {
  int decimals = 0;
  for (const Share& share : shares) {
    decimals = std::max(decimals, share.m_Decimals);
  }
  const std::int64_t scale = PowerOfTen(decimals);
  std::vector<int> wholes;
  std::vector<std::int64_t> fractions;
  std::int64_t fraction_sum = 0;
  for (const Share& share : shares) {
    const std::int64_t scaled = Scaled(share, decimals);
    wholes.push_back(static_cast<int>(scaled / scale));
    fractions.push_back(scaled % scale);
    fraction_sum += scaled % scale;
  }
  // Percents the cut-down shares lack to the row's rounded total; never more
  // than the count of shares with a fractional part.
  std::int64_t missing = fraction_sum / scale;
  // For 50.6 and 49.3 the scale is 10 and the fractions sum to 9: the division gives 0, then 18 >=
  // 10 adds the one missing percent.
  if (2 * (fraction_sum % scale) >= scale) ++missing;

  std::vector<std::size_t> order(shares.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts positions, not shares, so the result keeps the input order; a stable sort leaves equal
  // shares in channel order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     if (fractions[a] != fractions[b]) {
                       return fractions[a] > fractions[b];
                     }
                     // With 99.5 and 0.5 the fractions tie, so whole part 0 comes before 99 and
                     // the result is 99 and 1.
                     return wholes[a] < wholes[b];
                   });
  for (std::size_t k = 0; k < order.size() && missing > 0; ++k, --missing) {
    ++wholes[order[k]];
  }
  return wholes;
}

}  // namespace velmaris
