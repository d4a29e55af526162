#include "audio/excerpt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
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

// A part given in frames, as a caller that counts frames writes it: frame /
// rate in seconds with 17 significant digits (printf's %.17g, which Lua's
// string.format gives too), read back as the converter reads its options.
// Times round to the nearest frame, so the part is exactly those frames.
class FramesAsSeconds : public ::testing::TestWithParam<std::tuple<int, std::int64_t>> {};

TEST_P(FramesAsSeconds, SelectExactlyThoseFrames) {
  // Named, not bound: clang 14 captures no structured binding.
  const int rate = std::get<0>(GetParam());
  const std::int64_t first = std::get<1>(GetParam());
  constexpr std::int64_t kFrames = 200'000;
  std::vector<double> values(kFrames);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
  test_support::VectorValues sound(values, rate, 0, 4096);
  const auto seconds = [rate](std::int64_t frame) {
    std::array<char, 32> text{};
    const int length =
        std::snprintf(text.data(), text.size(), "%.17g", static_cast<double>(frame) / rate);
    double read = -1;
    std::from_chars(text.data(), text.data() + length, read);
    return read;
  };
  const std::int64_t end = std::min(kFrames, first + 3);
  Excerpt part(sound, seconds(first), seconds(end), "long.raw");
  std::vector<double> expected;
  for (std::int64_t frame = first; frame < end; ++frame) {
    expected.push_back(static_cast<double>(frame));
  }
  EXPECT_EQ(test_support::ReadAll(part, 5), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FramesAsSeconds,
    ::testing::Combine(::testing::Values(8000, 11025, 22050, 44100, 48000, 96000, 192000),
                       ::testing::Values(std::int64_t{1}, 7, 12'345, 199'997)));

struct LateStartCase {
  double start;
  const char* reason;
};

class LateStart : public ::testing::TestWithParam<LateStartCase> {};

// The start is compared with the end in frames, as the part is cut: 9.96 s
// rounds to frame 100 of 100, the end, though it is short of 10 s.
TEST_P(LateStart, IsRefusedInFramesNamingTheFile) {
  test_support::VectorValues ramp = Ramp();
  try {
    Excerpt part(ramp, GetParam().start, std::nullopt, "ramp.raw");
    ADD_FAILURE() << "no ConversionError for " << GetParam().start;
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "ramp.raw");
    EXPECT_EQ(error.reason(), GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LateStart,
    ::testing::Values(LateStartCase{9.96,
                                    "the start, 9.96 s, is the sound's last frame boundary (10 s "
                                    "at 10 Hz): nothing would be left"},
                      LateStartCase{10,
                                    "the start, 10 s, is the sound's last frame boundary (10 s "
                                    "at 10 Hz): nothing would be left"},
                      LateStartCase{12.5,
                                    "the start, 12.5 s, is beyond the sound's end (10 s at "
                                    "10 Hz): nothing would be left"}));

}  // namespace
}  // namespace morvelin::audio
