#include "audio/decibels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace morvelin::audio {
namespace {

struct DecibelCase {
  const char* name;
  double level;
  double floor_db;
  double expected;  // worked out by hand from the level in dB
  friend void PrintTo(const DecibelCase& c, std::ostream* os) { *os << c.name; }
};

class DecibelLevel : public ::testing::TestWithParam<DecibelCase> {};

// The level itself, and its square without the root, give the same.
TEST_P(DecibelLevel, MapsTheFloorToZeroAndFullScaleToOne) {
  const DecibelCase& c = GetParam();
  const DecibelScale scale(c.floor_db);
  EXPECT_NEAR(scale.OfLevel(c.level), c.expected, 1e-6);
  EXPECT_NEAR(scale.OfSquare(c.level * c.level), c.expected, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DecibelLevel,
    ::testing::Values(
        DecibelCase{"FullScale", 1, -60, 1},
        // -20 dB is 40 dB above a floor of -60: 40 / 60.
        DecibelCase{"MinusTwentyOverSixty", 0.1, -60, 2.0 / 3},
        DecibelCase{"MinusTenOverTwenty", std::sqrt(0.1), -20, 0.5},
        DecibelCase{"MinusFortyOverTheLowestFloor", 0.01, -120, 2.0 / 3},
        DecibelCase{"AtTheFloor", 0.001, -60, 0}, DecibelCase{"BelowTheFloor", 0.0001, -60, 0},
        DecibelCase{"Silence", 0, -60, 0}, DecibelCase{"FarBelowAnyFloor", 1e-160, -120, 0},
        DecibelCase{"NotANumber", std::nan(""), -60, 0}, DecibelCase{"AboveFullScale", 1.5, -60, 1},
        DecibelCase{"HalfOverTheHighestFloor", 0.5, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Against the library's logarithm, over every level from full scale to below
// the lowest floor, and near full scale where the highest floor magnifies
// any error most.
TEST(DecibelScale, MatchesTheLibrarysLogarithmOverEveryLevel) {
  for (const auto& [floor_db, lowest] : {std::pair(-120.0, 1e-7), std::pair(-1.0, 0.85)}) {
    const DecibelScale scale(floor_db);
    for (double level = 1; level > lowest; level *= 0.9993) {
      const double expected = std::clamp((20 * std::log10(level) - floor_db) / -floor_db, 0.0, 1.0);
      ASSERT_NEAR(scale.OfLevel(level), expected, 2e-6) << level << " over " << floor_db;
      ASSERT_NEAR(scale.OfSquare(level * level), expected, 2e-6) << level << " over " << floor_db;
    }
  }
}

}  // namespace
}  // namespace morvelin::audio
