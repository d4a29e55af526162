#include "audio/excerpt.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "envelope/conversion_error.h"
#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

// 100 values at 10 a second, value i being i / 100.
test_support::VectorValues Ramp() {
  std::vector<double> values(100);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) / 100;
  return test_support::VectorValues(values, 10, 0.5, 7);
}

struct ExcerptCase {
  const char* name;
  double start;
  std::optional<double> end;
  int first;  // the first frame of the part
  int count;
  friend void PrintTo(const ExcerptCase& c, std::ostream* os) { *os << c.name; }
};

class PartOfRamp : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(PartOfRamp, GivesTheFramesFromStartToEnd) {
  const ExcerptCase& c = GetParam();
  test_support::VectorValues ramp = Ramp();
  Excerpt part(ramp, c.start, c.end, "ramp.raw");
  EXPECT_EQ(part.size(), c.count);
  EXPECT_EQ(part.rate(), 10);
  EXPECT_EQ(part.silence(), 0.5);
  std::vector<double> expected;
  expected.reserve(static_cast<std::size_t>(c.count));
  for (int i = 0; i < c.count; ++i) expected.push_back(static_cast<double>(c.first + i) / 100);
  EXPECT_EQ(test_support::ReadAll(part, 5), expected);
}

INSTANTIATE_TEST_SUITE_P(Parts, PartOfRamp,
                         ::testing::Values(ExcerptCase{"Middle", 2.5, 5.0, 25, 25},
                                           ExcerptCase{"ToTheEnd", 9, std::nullopt, 90, 10},
                                           ExcerptCase{"EndBeyondTheSound", 9.5, 30.0, 95, 5},
                                           ExcerptCase{"FromTheStart", 0, 0.3, 0, 3},
                                           // 2.04 and 2.06 s are frames 20 and 21, rounded.
                                           ExcerptCase{"TimesRoundedToFrames", 2.04, 2.06, 20, 1},
                                           ExcerptCase{"AtLeastOneFrame", 2.01, 2.02, 20, 1},
                                           ExcerptCase{"LastFrame", 9.9, std::nullopt, 99, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Excerpt, RefusesAStartAtOrBeyondTheEndNamingTheFile) {
  for (const double start : {10.0, 12.5}) {
    test_support::VectorValues ramp = Ramp();
    try {
      Excerpt part(ramp, start, std::nullopt, "ramp.raw");
      ADD_FAILURE() << "no ConversionError for " << start;
    } catch (const envelope::ConversionError& error) {
      EXPECT_EQ(error.file(), "ramp.raw");
      EXPECT_EQ(error.reason(), "the start, " + std::string(start == 10 ? "10" : "12.5") +
                                    " s, is at or beyond the sound's end: it lasts 10 s");
    }
  }
}

}  // namespace
}  // namespace morvelin::audio
