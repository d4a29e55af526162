#include "audio/reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace morvelin::audio {
namespace {

std::vector<EnvelopePoint> Reduce(const std::vector<float>& values, double tolerance) {
  Reduction reduction(tolerance);
  std::vector<EnvelopePoint> kept;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (const auto point = reduction.Add({static_cast<std::int64_t>(i), values[i]})) {
      kept.push_back(*point);
    }
  }
  if (const auto last = reduction.Finish()) kept.push_back(*last);
  return kept;
}

// What a reader of the document sees: the kept points joined by straight
// lines, in double precision from the float values. Returns what is wrong.
std::string Violation(const std::vector<float>& values, const std::vector<EnvelopePoint>& kept,
                      double tolerance) {
  if (kept.empty() || kept.front().index != 0) return "the first point is not kept";
  if (kept.back().index != static_cast<std::int64_t>(values.size()) - 1) {
    return "the last point is not kept";
  }
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const EnvelopePoint& point = kept[k];
    if (point.value != values[static_cast<std::size_t>(point.index)]) {
      return "point " + std::to_string(point.index) + " changed its value";
    }
    if (k == 0) continue;
    const EnvelopePoint& before = kept[k - 1];
    if (point.index <= before.index) return "indices do not rise";
    for (std::int64_t j = before.index + 1; j < point.index; ++j) {
      const double line = before.value + (static_cast<double>(point.value) - before.value) *
                                             static_cast<double>(j - before.index) /
                                             static_cast<double>(point.index - before.index);
      const double distance = std::abs(line - values[static_cast<std::size_t>(j)]);
      if (distance > tolerance) {
        return "dropped point " + std::to_string(j) + " is " + std::to_string(distance) +
               " from the line";
      }
    }
  }
  return {};
}

// Many random inputs of four kinds and random tolerances: whatever is
// dropped lies within the tolerance of the line, and from all but noise
// most points are dropped.
TEST(Reduction, EveryDroppedPointIsWithinTheToleranceOfTheLine) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  std::size_t points = 0;
  std::size_t kept_points = 0;
  for (int run = 0; run < 400; ++run) {
    const auto length = static_cast<std::size_t>(1 + random() % 3000);
    const double tolerance = 0.0005 + 0.2 * unit(random);
    std::vector<float> values(length);
    double walk = 0.5;
    for (std::size_t i = 0; i < length; ++i) {
      double value = 0;
      switch (run % 4) {
        case 0:  // a random walk
          walk = std::clamp(walk + (unit(random) - 0.5) * 0.05, 0.0, 1.0);
          value = walk;
          break;
        case 1:  // noise
          value = unit(random);
          break;
        case 2:  // steps
          if (random() % 50 == 0) walk = unit(random);
          value = walk;
          break;
        default:  // a slow sine with a little noise
          value = 0.5 + 0.4 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 700) +
                  (unit(random) - 0.5) * 0.01;
      }
      values[i] = static_cast<float>(value);
    }
    const std::vector<EnvelopePoint> kept = Reduce(values, tolerance);
    const std::string violation = Violation(values, kept, tolerance);
    ASSERT_EQ(violation, "") << "run " << run << ", " << length << " points, tolerance "
                             << tolerance;
    if (run % 4 != 1) {
      points += length;
      kept_points += kept.size();
    }
  }
  EXPECT_LT(kept_points, points / 10);
}

TEST(Reduction, StraightLineKeepsItsEnds) {
  std::vector<float> ramp(1000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1000.0F;
  EXPECT_EQ(Reduce(ramp, 0.001), (std::vector<EnvelopePoint>{{0, 0.0F}, {999, 0.999F}}));
}

TEST(Reduction, KeepsASpikeBeyondTheTolerance) {
  const std::vector<float> values = {0, 0, 0, 0.5F, 0, 0, 0};
  const std::vector<EnvelopePoint> kept = Reduce(values, 0.1);
  EXPECT_EQ(Violation(values, kept, 0.1), "");
  EXPECT_NE(std::find(kept.begin(), kept.end(), EnvelopePoint{3, 0.5F}), kept.end());
}

TEST(Reduction, OneOrTwoPointsAreAllKept) {
  EXPECT_EQ(Reduce({0.25F}, 0.5), (std::vector<EnvelopePoint>{{0, 0.25F}}));
  EXPECT_EQ(Reduce({0.25F, 0.5F}, 0.5), (std::vector<EnvelopePoint>{{0, 0.25F}, {1, 0.5F}}));
}

}  // namespace
}  // namespace morvelin::audio
