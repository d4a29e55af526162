#include "decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "sound_fixtures.h"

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

TEST_P(DecibelLevel, MapsTheFloorToZeroAndFullScaleToOne) {
  const DecibelCase& c = GetParam();
  test_support::VectorValues level({c.level}, 100, 0);
  Decibels decibels(level, c.floor_db);
  EXPECT_NEAR(test_support::ReadAll(decibels).at(0), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DecibelLevel,
    ::testing::Values(DecibelCase{"FullScale", 1, -60, 1},
                      // -20 dB is 40 dB above a floor of -60: 40 / 60.
                      DecibelCase{"MinusTwentyOverSixty", 0.1, -60, 2.0 / 3},
                      DecibelCase{"MinusTenOverTwenty", std::sqrt(0.1), -20, 0.5},
                      DecibelCase{"MinusFortyOverTheLowestFloor", 0.01, -120, 2.0 / 3},
                      DecibelCase{"AtTheFloor", 0.001, -60, 0},
                      DecibelCase{"BelowTheFloor", 0.0001, -60, 0},
                      DecibelCase{"Silence", 0, -60, 0},
                      DecibelCase{"HalfOverTheHighestFloor", 0.5, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What the fitting after it needs: one value per level, at the level's rate,
// read in short pieces as in long.
TEST(Decibels, KeepsTheLevelsCountAndRate) {
  std::vector<double> levels(2500);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = i % 2 == 0 ? 1.0 : 0.1;
  test_support::VectorValues level(levels, 8000, 0, 300);
  Decibels decibels(level, -40);
  EXPECT_EQ(decibels.size(), 2500);
  EXPECT_EQ(decibels.rate(), 8000);
  const std::vector<double> values = test_support::ReadAll(decibels, 777);
  ASSERT_EQ(values.size(), 2500U);
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_NEAR(values[i], i % 2 == 0 ? 1.0 : 0.5, 1e-12) << i;
  }
}

}  // namespace
}  // namespace morvelin::audio
