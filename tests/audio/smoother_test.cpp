#include "audio/smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

namespace morvelin::audio {
namespace {

constexpr double kRate = 1000;  // frames a second: a millisecond a frame

struct SmoothingCase {
  const char* name;
  double attack_ms;
  double release_ms;
  double hold_ms;
  bool rising;            // a step up at frame 100, or a burst that ends there
  std::int64_t expected;  // the frame that first passes 63 % of the way
  friend void PrintTo(const SmoothingCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<double> Smoothed(const std::vector<double>& levels, const Smoothing& smoothing) {
  Smoother smoother(smoothing, kRate);
  std::vector<double> out(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) out[i] = smoother.Next(levels[i]);
  return out;
}

class SmoothedStep : public ::testing::TestWithParam<SmoothingCase> {};

// A time constant T moves a step 1 - 1/e (63 %) of the way in T: the level
// rising from 0 to 1, or falling from 1 to 0 after the hold, passes that
// point T (and the hold) after the step, within a frame.
TEST_P(SmoothedStep, PassesSixtyThreePercentAfterTheTimeSet) {
  const SmoothingCase& c = GetParam();
  std::vector<double> level(1000);
  for (std::size_t i = 0; i < level.size(); ++i) {
    level[i] = (i >= 100) == c.rising ? 1.0 : 0.0;
  }
  const std::vector<double> out = Smoothed(level, {.attack_seconds = c.attack_ms / 1000,
                                                   .release_seconds = c.release_ms / 1000,
                                                   .hold_seconds = c.hold_ms / 1000});

  const double mark = c.rising ? 1 - std::exp(-1.0) : std::exp(-1.0);
  std::int64_t passed = -1;
  for (std::size_t i = 0; i < out.size() && passed < 0; ++i) {
    if (c.rising ? out[i] >= mark : out[i] <= mark) passed = static_cast<std::int64_t>(i);
  }
  EXPECT_NEAR(static_cast<double>(passed), static_cast<double>(c.expected), 1.0);
  // Before the step the level is held: the start is not an attack.
  EXPECT_EQ(out[0], c.rising ? 0.0 : 1.0);
  EXPECT_EQ(out[99], c.rising ? 0.0 : 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SmoothedStep,
    ::testing::Values(SmoothingCase{"InstantAttack", 0, 0, 0, true, 100},
                      SmoothingCase{"Attack50Ms", 50, 0, 0, true, 150},
                      SmoothingCase{"Attack200MsIgnoresRelease", 200, 5, 0, true, 300},
                      SmoothingCase{"InstantRelease", 0, 0, 0, false, 100},
                      SmoothingCase{"Release80Ms", 0, 80, 0, false, 180},
                      SmoothingCase{"Release80MsAfterAHold", 0, 80, 20, false, 200},
                      SmoothingCase{"HoldAlone", 0, 0, 30, false, 130}),
    [](const auto& info) { return std::string(info.param.name); });

// A level that only wavers under the output during the hold does not start
// the release: every rise back resets the hold.
TEST(Smoother, HoldRestartsWhenTheLevelComesBack) {
  std::vector<double> level(300, 1.0);
  for (std::size_t i = 100; i < 300; i += 10) level[i] = 0.5;  // a dip every 10 ms
  for (const double value : Smoothed(level, {.release_seconds = 0.050, .hold_seconds = 0.015})) {
    ASSERT_EQ(value, 1.0);
  }
}

// A hold whose frames are more than a frame count can hold (a rate no sound
// has) holds for ever rather than not at all.
TEST(Smoother, HoldBeyondAnyFrameCountStillHolds) {
  for (const double rate : {1e16, 1e300, std::numeric_limits<double>::infinity()}) {
    Smoother smoother({.hold_seconds = 10}, rate);
    EXPECT_EQ(smoother.Next(1), 1);
    for (int frame = 0; frame < 100; ++frame) ASSERT_EQ(smoother.Next(0), 1) << rate;
  }
}

}  // namespace
}  // namespace morvelin::audio
