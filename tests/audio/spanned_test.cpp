#include "audio/spanned.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

using test_support::ReadAll;
using test_support::VectorValues;

struct SpanCase {
  const char* name;
  std::vector<double> values;
  std::int64_t count;
  SpanValue value;
  Reach reach;
  std::vector<double> expected;
  friend void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }
};

class SpannedValues : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpannedValues, KeepEachStretchsPeakOrMean) {
  const SpanCase& c = GetParam();
  // Reads of at most 3 values, so that stretches cross the source's reads.
  VectorValues source(c.values, 100, 0, 3);
  Spanned spanned(source, c.count, c.value, c.reach);
  EXPECT_EQ(spanned.size(), c.count);
  EXPECT_DOUBLE_EQ(spanned.rate(),
                   100.0 * static_cast<double>(c.count) / static_cast<double>(c.values.size()));
  const std::vector<double> values = ReadAll(spanned, 2);
  ASSERT_EQ(values.size(), c.expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << "value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, SpannedValues,
    ::testing::Values(
        SpanCase{"Peaks",
                 {0.1, 0.9, 0.2, 0.3, 0.0, 0.4, 0.5, 0.5, 0.6},
                 3,
                 SpanValue::kPeak,
                 {},
                 {0.9, 0.4, 0.6}},
        SpanCase{"Means", {0.1, 0.3, 0.2, 0.6, 0.5, 0.5}, 3, SpanValue::kMean, {}, {0.2, 0.4, 0.5}},
        // Ten values in three stretches: 0-2, 3-5, 6-9.
        SpanCase{"UnevenStretches",
                 {1, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.25},
                 3,
                 SpanValue::kPeak,
                 {},
                 {1, 0.5, 0.25}},
        // A level over a window of one value before and one after: the
        // values at the inner edges of a stretch see into the next, and
        // do not count; at the sound's ends the window is cut short.
        SpanCase{"WindowsWithinTheStretch",
                 {0.2, 0.1, 0.1, 0.9, 0.9, 0.3, 0.3, 0.3, 0.8},
                 3,
                 SpanValue::kPeak,
                 {.before = 1, .after = 1},
                 {0.2, 0.9, 0.8}},
        SpanCase{"MeanOfTheWindowsWithin",
                 {0.6, 0.2, 0.4, 0.9, 0.1, 0.3, 0.9, 0.5, 0.7, 0.9},
                 2,
                 SpanValue::kMean,
                 {.before = 1, .after = 1},
                 {0.525, 0.75}},
        // A stretch within the sound shorter than the window takes its
        // middle value; those at the ends keep the values whose cut windows
        // lie within them.
        SpanCase{"StretchShorterThanTheWindow",
                 {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
                 3,
                 SpanValue::kPeak,
                 {.before = 2, .after = 2},
                 {0.1, 0.5, 0.9}},
        // More points than values: each value stands for the points that
        // begin within it.
        SpanCase{"MorePointsThanValues",
                 {0.1, 0.7},
                 5,
                 SpanValue::kMean,
                 {},
                 {0.1, 0.1, 0.1, 0.7, 0.7}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvelin::audio
