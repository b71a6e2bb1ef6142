// Helpers shared by the gradient entry, table and program tests: entries
// with chosen values, an entry as a row of numbers, and the stored forms of
// tables and programs built row by row. Saving, loading and scratch folders
// come from tests/support/component_fixture.h.
#ifndef VELMARIS_TESTS_PUMP_GRADIENT_TEST_SUPPORT_H_
#define VELMARIS_TESTS_PUMP_GRADIENT_TEST_SUPPORT_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pump/gradient_entry.h"
#include "tests/support/component_fixture.h"

namespace gradient_test {

// An entry at `time` whose other members are all away from their defaults
// and differ from each other; `seed` varies them.
inline CVelMarisGradientEntry Entry(float time, int seed = 1) {
  CVelMarisGradientEntry entry;
  entry.Time() = time;
  entry.PercentA() = 40 + seed;
  entry.PercentB() = 30 + seed;
  entry.PercentC() = 20 + seed;
  entry.PercentD() = 10 + seed;
  entry.Flow() = 1.25f + static_cast<float>(seed);
  entry.LoadingFlow() = 0.75f + static_cast<float>(seed);
  entry.EventA() = seed;
  entry.EventB() = -seed;
  entry.Event3() = 3 * seed;
  entry.Event6() = 6 * seed;
  entry.Event7() = 7 * seed;
  entry.Event8() = 8 * seed;
  return entry;
}

inline CVelMarisGradientEntry EntryWithFlow(float time, float flow) {
  CVelMarisGradientEntry entry;
  entry.Time() = time;
  entry.Flow() = flow;
  return entry;
}

inline std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// An entry's thirteen members, read through the accessors, as numbers;
// floats by their bits, so that equal rows compare equal even when their
// time is NaN, and 0.0 differs from -0.0.
using RowBits = std::array<std::int64_t, 13>;

inline RowBits Row(CVelMarisGradientEntry e) {
  return {Bits(e.Time()),
          e.PercentA(),
          e.PercentB(),
          e.PercentC(),
          e.PercentD(),
          Bits(e.Flow()),
          Bits(e.LoadingFlow()),
          e.EventA(),
          e.EventB(),
          e.Event3(),
          e.Event6(),
          e.Event7(),
          e.Event8()};
}

inline void PutU16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
  }
}

// An object of one field `name` archived by a routine (type code -2) whose
// items are `payload`.
inline std::vector<unsigned char> RoutineObject(
    const std::string& name, const std::vector<unsigned char>& payload) {
  std::vector<unsigned char> out;
  PutU32(out, 1);
  PutU16(out, static_cast<std::uint32_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  PutU32(out, static_cast<std::uint32_t>(-2));
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The stored form of a table holding `rows` in exactly that order under the
// stored entry count `count`: the field "Gradient Array" with the count
// followed by each entry's own object. Lets a test load rows out of time
// order, as an old or damaged file may hold them.
inline std::vector<unsigned char> StoredTable(
    std::vector<CVelMarisGradientEntry> rows, std::int32_t count) {
  std::vector<unsigned char> payload;
  PutU32(payload, static_cast<std::uint32_t>(count));
  for (auto& row : rows) {
    const std::vector<unsigned char> object =
        component_test::SaveToBuffer(row);
    payload.insert(payload.end(), object.begin(), object.end());
  }
  return RoutineObject("Gradient Array", payload);
}

// The same rows as the stored form of a gradient program: "Gradient Table"
// holding the table as its one item.
inline std::vector<unsigned char> StoredGradient(
    std::vector<CVelMarisGradientEntry> rows) {
  const std::int32_t count = static_cast<std::int32_t>(rows.size());
  return RoutineObject("Gradient Table", StoredTable(std::move(rows), count));
}

}  // namespace gradient_test

#endif  // VELMARIS_TESTS_PUMP_GRADIENT_TEST_SUPPORT_H_
