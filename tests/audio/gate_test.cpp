#include "audio/gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

struct GateCase {
  const char* name;
  std::vector<double> levels;
  double open;
  double close;
  std::vector<double> expected;
  std::optional<double> floor;  // none: 1 and 0
  friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class GatedLevel : public ::testing::TestWithParam<GateCase> {};

TEST_P(GatedLevel, OpensAboveOpenAndClosesBelowClose) {
  const GateCase& c = GetParam();
  test_support::VectorValues level(c.levels, 100, 0, 2);
  Gate gate(level, c.open, c.close, {}, c.floor);
  EXPECT_EQ(test_support::ReadAll(gate, 3), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, GatedLevel,
    ::testing::Values(
        // Between the two levels it stays as it was: open after 0.6, closed
        // after 0.2.
        GateCase{"Hysteresis",
                 {0, 0.4, 0.6, 0.4, 0.3, 0.2, 0.4, 0.5, 0.51},
                 0.5,
                 0.3,
                 {0, 0, 1, 1, 1, 0, 0, 0, 1}},
        // Exactly at one threshold it neither opens nor closes.
        GateCase{"OneThreshold", {0.5, 0.6, 0.5, 0.4, 0.5}, 0.5, 0.5, {0, 1, 1, 0, 0}},
        GateCase{"ClosedAtTheStart", {0.2, 0.2}, 0.5, 0.1, {0, 0}},
        GateCase{"OpenAtZeroForAnySound", {0, 1e-9, 0}, 0, 0, {0, 1, 1}},
        // Over a floor: the level itself while open, the floor while closed,
        // with the same hysteresis as above.
        GateCase{"LevelOverAFloor",
                 {0, 0.4, 0.6, 0.4, 0.3, 0.2, 0.4, 0.5, 0.51},
                 0.5,
                 0.3,
                 {0.25, 0.25, 0.6, 0.4, 0.3, 0.25, 0.25, 0.25, 0.51},
                 0.25},
        // A floor above the level: while open the level passes all the same.
        GateCase{
            "FloorAboveTheOpenLevel", {0.9, 0.6, 0.7, 0.1}, 0.8, 0.5, {0.9, 0.6, 0.7, 0.75}, 0.75},
        GateCase{"FloorOfZero", {0.7, 0.55, 0.4, 0.6}, 0.5, 0.5, {0.7, 0.55, 0, 0.6}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr double kRate = 1000;  // a millisecond a value

// A level at 1 from value 100 to value 199, 0 elsewhere.
std::vector<double> Burst() {
  std::vector<double> levels(400, 0.0);
  for (std::size_t i = 100; i < 200; ++i) levels[i] = 1;
  return levels;
}

// The attack fades the gate in, from its opening on: after m values open the
// output is 1 - exp(-m / (T x rate)), a time constant's curve.
TEST(Gate, AttackFadesTheOpenedGateIn) {
  test_support::VectorValues level(Burst(), kRate, 0);
  Gate gate(level, 0.5, 0.5, {.attack_seconds = 0.010});
  const std::vector<double> values = test_support::ReadAll(gate);
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(values[i], 0) << i;
  for (int m = 1; m <= 100; ++m) {
    EXPECT_NEAR(values[99 + m], 1 - std::exp(-m / 10.0), 1e-9) << m;
  }
}

// The hold keeps the gate fully open for its time after it closes; the
// release then fades it out.
TEST(Gate, HoldKeepsItOpenThenReleaseFadesItOut) {
  test_support::VectorValues level(Burst(), kRate, 0);
  Gate gate(level, 0.5, 0.5, {.release_seconds = 0.020, .hold_seconds = 0.030});
  const std::vector<double> values = test_support::ReadAll(gate);
  for (std::size_t i = 100; i < 230; ++i) ASSERT_EQ(values[i], 1) << i;
  for (int m = 1; m <= 100; ++m) EXPECT_NEAR(values[229 + m], std::exp(-m / 20.0), 1e-9) << m;
}

// Over a floor the smoothed gate is a gain: after m values open the output
// is g x level + (1 - g) x floor with g = 1 - exp(-m / (T x rate)); held, it
// passes the level (0 after the burst) for the hold's time, then the release
// brings it back to the floor.
TEST(Gate, ShapesTheMoveBetweenFloorAndLevel) {
  std::vector<double> levels = Burst();
  for (double& level : levels) level *= 0.8;
  test_support::VectorValues level(levels, kRate, 0);
  constexpr double kFloor = 0.2;
  Gate gate(level, 0.5, 0.5,
            {.attack_seconds = 0.010, .release_seconds = 0.020, .hold_seconds = 0.030}, kFloor);
  const std::vector<double> values = test_support::ReadAll(gate);
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(values[i], kFloor) << i;
  for (int m = 1; m <= 100; ++m) {
    const double g = 1 - std::exp(-m / 10.0);
    EXPECT_NEAR(values[99 + m], g * 0.8 + (1 - g) * kFloor, 1e-9) << m;
  }
  // The gain at the burst's end, held for 30 values over a level of 0.
  const double held = 1 - std::exp(-100 / 10.0);
  for (std::size_t i = 200; i < 230; ++i) EXPECT_NEAR(values[i], (1 - held) * kFloor, 1e-9) << i;
  for (int m = 1; m <= 100; ++m) {
    const double g = held * std::exp(-m / 20.0);
    EXPECT_NEAR(values[229 + m], (1 - g) * kFloor, 1e-9) << m;
  }
}

}  // namespace
}  // namespace morvelin::audio
