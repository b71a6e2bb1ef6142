/*
 * Checks how Column reads a text of length x inner diameter / particle size with an optional
 * particle kind, writes it back, and refuses bad input. The second argument of Parse is the option
 * name that opens each error message.
 */
#include "transfer/column.h"

#include <gtest/gtest.h>

#include <string>

#include "transfer/transfer_error.h"

namespace velmaris {
namespace {

TEST(ColumnTest, TextFormsReadAndWriteBack) {
  const Column column = Column::Parse("100x2.1/2.7spp", "--to");
  EXPECT_EQ(column.m_Length, 100.0);
  EXPECT_EQ(column.m_InnerDiameter, 2.1);
  EXPECT_EQ(column.m_ParticleSize, 2.7);
  EXPECT_EQ(column.m_Kind, ParticleKind::kSuperficiallyPorous);
  EXPECT_EQ(column.Text(), "100x2.1/2.7spp");
  // Letter case does not matter on reading, and Text writes the fpp kind without a suffix.
  EXPECT_EQ(Column::Parse("150X4.6/5FPP", "--to").Text(), "150x4.6/5");
  // Volume of the empty tube: π/4 x 4.6² x 150 = 2492.9 mm³, or 2.4929 ml.
  EXPECT_NEAR(Column::Parse("150x4.6/5", "--to").TubeVolume(), 2.4929, 1e-4);
}

TEST(ColumnTest, MalformedTextsAndAbsurdDimensionsAreRefusedNamingTheArgument) {
  const struct {
    const char* m_Text;
    const char* m_Message;
  } cases[] = {
      {"150x4.6", "--from: \"150x4.6\" is not a column"},
      {"150x4.6/5xyz", "--from: \"150x4.6/5xyz\" is not a column"},
      {"-150x4.6/5", "--from: \"-150x4.6/5\" is not a column"},
      {"1e3x4.6/5", "--from: \"1e3x4.6/5\" is not a column"},
      {"", "--from: \"\" is not a column"},
      {"150x4.6/0", "--from: particle size 0 \xC2\xB5m is outside 0.5 to 20 \xC2\xB5m"},
      {"0x4.6/5", "--from: length 0 mm is outside 10 to 1000 mm"},
      {"1001x4.6/5", "--from: length 1001 mm is outside 10 to 1000 mm"},
      {"150x0.04/5", "--from: inner diameter 0.04 mm is outside 0.05 to 50 mm"},
      {"150x51/5", "--from: inner diameter 51 mm is outside 0.05 to 50 mm"},
      {"150x4.6/21", "--from: particle size 21 \xC2\xB5m is outside 0.5 to 20 \xC2\xB5m"},
  };
  for (const auto& c : cases) {
    try {
      Column::Parse(c.m_Text, "--from");
      // Reached only when Parse did not throw.
      ADD_FAILURE() << c.m_Text << ": taken";
    } catch (const TransferError& error) {
      EXPECT_EQ(error.GetKind(), TransferError::Kind::kArgument);
      // rfind from position 0 matches only at the start, so the message may go on after the
      // expected text.
      EXPECT_EQ(std::string(error.what()).rfind(c.m_Message, 0), 0u) << error.what();
    }
  }
  // Both ends of each range are allowed: the smallest and the largest column together.
  EXPECT_NO_THROW(Column::Parse("10x0.05/0.5", "--from"));
  EXPECT_NO_THROW(Column::Parse("1000x50/20", "--from"));
}

}  // namespace
}  // namespace velmaris
