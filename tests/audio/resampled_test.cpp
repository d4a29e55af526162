#include "audio/resampled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

using test_support::ReadAll;
using test_support::Sine;
using test_support::VectorValues;

std::vector<double> Fit(std::vector<double> values, double rate, std::int64_t count) {
  VectorValues source(std::move(values), rate);
  Resampled fitted(source, count);
  EXPECT_EQ(fitted.size(), count);
  EXPECT_DOUBLE_EQ(fitted.rate(),
                   rate * static_cast<double>(count) / static_cast<double>(source.size()));
  return ReadAll(fitted);
}

struct CountCase {
  std::int64_t from;
  std::int64_t to;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.from << " to " << c.to; }
};

class ResampledCount : public ::testing::TestWithParam<CountCase> {};

// libsoxr's own output may be a value longer or shorter.
TEST_P(ResampledCount, IsExactlyTheCountAskedFor) {
  std::vector<double> values(static_cast<std::size_t>(GetParam().from));
  for (std::int64_t i = 0; i < GetParam().from; ++i) values[i] = 0.5 + Sine(0.3, 3, 1000, i) / 2;
  const std::vector<double> fitted = Fit(values, 1000, GetParam().to);
  EXPECT_EQ(static_cast<std::int64_t>(fitted.size()), GetParam().to);
  for (const double value : fitted) ASSERT_TRUE(value >= 0 && value <= 1) << value;
}

INSTANTIATE_TEST_SUITE_P(Counts, ResampledCount,
                         ::testing::Values(CountCase{1000, 999}, CountCase{1000, 1001},
                                           CountCase{300, 131072}, CountCase{44100, 1},
                                           CountCase{441000, 64}, CountCase{5, 5}, CountCase{1, 1},
                                           CountCase{1, 100}, CountCase{2, 1},
                                           CountCase{12345, 4096}));

struct FarUpCase {
  std::int64_t from;
  std::int64_t to;
  double level;
  double tolerance;    // 0 where the level is the silence, which stays exact
  std::size_t stages;  // at least, for steps of at most 256
  friend void PrintTo(const FarUpCase& c, std::ostream* os) {
    *os << c.from << " values of " << c.level << " to " << c.to;
  }
};

class ResampledFarUp : public ::testing::TestWithParam<FarUpCase> {};

// A constant stays that constant however far it is stretched: exactly where
// it is the silence also taken beyond the ends, within the tolerance away
// from the ends otherwise. One step of such a ratio would take libsoxr
// minutes, so the ratio is split into steps.
TEST_P(ResampledFarUp, KeepsAConstantInSteps) {
  const FarUpCase& c = GetParam();
  VectorValues source(std::vector<double>(static_cast<std::size_t>(c.from), c.level), 1000);
  Resampled fitted(source, c.to);
  EXPECT_GE(fitted.stage_count(), c.stages);
  const std::vector<double> values = ReadAll(fitted, 4096);
  ASSERT_EQ(static_cast<std::int64_t>(values.size()), c.to);
  const std::int64_t margin = c.tolerance == 0 ? 0 : c.to / 20;
  for (std::int64_t i = margin; i < c.to - margin; ++i) {
    ASSERT_NEAR(values[static_cast<std::size_t>(i)], c.level, c.tolerance) << "value " << i;
  }
}

// 545,587 is half a second at 999 BPM and 256 lines a beat.
INSTANTIATE_TEST_SUITE_P(Ratios, ResampledFarUp,
                         ::testing::Values(FarUpCase{1, 600000, 0.5, 0, 3},
                                           FarUpCase{1, 545587, 0.5, 0, 3},
                                           FarUpCase{2, 2000000, 0.5, 0, 3},
                                           FarUpCase{1000, 600000, 0.7, 1e-3, 2}));

struct FarDownCase {
  std::int64_t from;
  std::int64_t to;
  friend void PrintTo(const FarDownCase& c, std::ostream* os) {
    *os << c.from << " values to " << c.to;
  }
};

class ResampledFarDown : public ::testing::TestWithParam<FarDownCase> {};

// Past the input's end the steps filter the held value only until the end
// has left their filters: a few points from a long input cost about the
// input and a fixed tail, where filtering on took as many held values as
// the filters' reach times the ratio (7 times the input for 2,000,000
// values to 2, 30 times for 100,000 to 1).
TEST_P(ResampledFarDown, FiltersLittleMoreThanTheInput) {
  const FarDownCase& c = GetParam();
  std::vector<double> ramp(static_cast<std::size_t>(c.from));
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ramp[i] = 0.25 + 0.5 * static_cast<double>(i) / static_cast<double>(ramp.size() - 1);
  }
  VectorValues source(std::move(ramp), 44100);
  Resampled fitted(source, c.to);
  const std::vector<double> values = ReadAll(fitted, 4096);
  ASSERT_EQ(static_cast<std::int64_t>(values.size()), c.to);
  // Each step's tail is about twice its filter's reach, a thousand of its
  // values, each worth at most 256 of its input's; four steps at most here.
  EXPECT_LE(fitted.values_filtered(), c.from + 1'000'000);
  for (const double value : values) ASSERT_TRUE(value >= 0.25 && value <= 0.75) << value;
}

INSTANTIATE_TEST_SUITE_P(Ratios, ResampledFarDown,
                         ::testing::Values(FarDownCase{2'000'000, 2}, FarDownCase{2'000'000, 16},
                                           FarDownCase{441'000, 64}, FarDownCase{100'000, 1}));

struct SineCase {
  const char* name;
  double seconds;
  double rate;
  std::int64_t points;
  double frequency;
  double tolerance;
  friend void PrintTo(const SineCase& c, std::ostream* os) { *os << c.name; }
};

class ResampledSine : public ::testing::TestWithParam<SineCase> {};

// A sine well below the new rate's Nyquist frequency keeps its shape, and
// point i lies at time i * duration / points. Near the ends the silence
// taken to lie beyond them shows, so the first and last 5 % are left out.
TEST_P(ResampledSine, KeepsTheShapeAtThePointsTimes) {
  const SineCase& c = GetParam();
  const auto frames = static_cast<std::int64_t>(std::llround(c.seconds * c.rate));
  std::vector<double> values(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames; ++i) values[i] = 0.5 + Sine(0.8, c.frequency, c.rate, i) / 2;
  const std::vector<double> fitted = Fit(values, c.rate, c.points);
  ASSERT_EQ(static_cast<std::int64_t>(fitted.size()), c.points);
  const std::int64_t margin = c.points / 20;
  for (std::int64_t i = margin; i < c.points - margin; ++i) {
    const double time = static_cast<double>(i) * c.seconds / static_cast<double>(c.points);
    const double expected = 0.5 + 0.4 * std::sin(2 * std::numbers::pi * c.frequency * time);
    ASSERT_NEAR(fitted[i], expected, c.tolerance) << "point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ResampledSine,
                         ::testing::Values(SineCase{"DownBy88", 2, 44100, 1000, 5, 2e-3},
                                           SineCase{"DownBy2756InSteps", 4, 44100, 64, 1, 5e-3},
                                           SineCase{"UpBy100", 1, 100, 10000, 2, 2e-3},
                                           SineCase{"UpBy1500InSteps", 4, 100, 600000, 1, 2e-3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Taking every k-th value would fold a 3 kHz tone down into the points; the
// band-limited fit leaves it out and keeps the slow wave under it.
TEST(Resampled, LeavesOutWhatIsAboveTheNewNyquistFrequency) {
  constexpr int kRate = 44100;
  std::vector<double> values(kRate);
  for (int i = 0; i < kRate; ++i) {
    values[i] = 0.5 + (Sine(0.4, 2, kRate, i) + Sine(0.4, 3000, kRate, i)) / 2;
  }
  const std::vector<double> fitted = Fit(values, kRate, 1000);
  for (int i = 50; i < 950; ++i) {
    const double expected = 0.5 + 0.2 * std::sin(2 * std::numbers::pi * 2 * i / 1000.0);
    ASSERT_NEAR(fitted[i], expected, 0.005) << "point " << i;
  }
}

}  // namespace
}  // namespace morvelin::audio
