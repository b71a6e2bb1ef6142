#include "audit/method_changes.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/persistence/secure_archive.h"
#include "method/velmaris_method.h"
#include "tests/support/sample_methods.h"

namespace {

std::vector<unsigned char> Body(CVelMarisMethod& method) {
  std::vector<unsigned char> body;
  SecureArchive archive(body, kModeSave);
  EXPECT_EQ(method.Archive(archive), 1);
  return body;
}

std::vector<std::pair<std::size_t, std::size_t>> Differing(
    const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (!ranges.empty() && ranges.back().second == i) {
      ++ranges.back().second;
    } else {
      ranges.emplace_back(i, i + 1);
    }
  }
  return ranges;
}

// The shortcut that leaves components out of an audited edit's walk: only
// a component whose bytes, and every header before it, are untouched.
TEST(AlikeTopFieldsTest, OnlyUntouchedComponentsAreLeftOut) {
  CVelMarisMethod before = sample_methods::Edited(50);
  CVelMarisMethod after = before;
  CVelMarisUVDetectorMethod detector;
  after.GetUVDetector(detector);
  detector.m_Wavelength1 += 1;
  after.SetUVDetector(detector);
  const std::vector<unsigned char> old_body = Body(before);
  const std::vector<unsigned char> new_body = Body(after);
  ASSERT_EQ(old_body.size(), new_body.size());
  const auto ranges = Differing(old_body, new_body);
  ASSERT_FALSE(ranges.empty());

  const std::set<std::string> alike =
      velmaris::AlikeTopFields(old_body.data(), old_body.size(), ranges);
  EXPECT_EQ(alike.count("VelMarisUVDetectorMethod"), 0u);
  EXPECT_EQ(alike.count("VelMarisPumpGradient"), 1u);
  EXPECT_EQ(alike.count("VelMarisPumpInitialConditions"), 1u);
  EXPECT_EQ(alike.size(), 5u);

  // With the shortcut the same single change is found as without it.
  velmaris::MethodChanges with;
  velmaris::MethodChanges without;
  std::string error;
  ASSERT_TRUE(velmaris::FindMethodChanges(before, after, 100, &with, &error, true, &alike));
  ASSERT_TRUE(velmaris::FindMethodChanges(before, after, 100, &without, &error));
  EXPECT_EQ(with.m_Changes, without.m_Changes);
  ASSERT_EQ(with.m_Changes.size(), 1u);

  // A touched count, or a header that may move every place after it.
  EXPECT_TRUE(velmaris::AlikeTopFields(old_body.data(), old_body.size(), {{0, 1}}).empty());
  const std::set<std::string> after_header =
      velmaris::AlikeTopFields(old_body.data(), old_body.size(), {{5, 6}});
  EXPECT_TRUE(after_header.empty());
  // A body that is no object of fields: nothing is left out.
  EXPECT_TRUE(velmaris::AlikeTopFields(old_body.data(), 3, {}).empty());
  EXPECT_TRUE(velmaris::AlikeTopFields(old_body.data(), old_body.size() - 1, {}).empty());
}

}  // namespace
