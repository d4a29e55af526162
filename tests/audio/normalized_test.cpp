#include "audio/normalized.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "envelope/conversion_error.h"
#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

constexpr double kEightBitSilence = 128.0 / 255;

struct NormalizeCase {
  const char* name;
  std::vector<double> values;
  double silence;
  std::vector<double> expected;  // worked out by hand
  bool silent;
  bool quiet = false;  // below -60 dBFS, left as it is
  friend void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }
};

class NormalizedValues : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizedValues, ScaleTheLargestSwingToTheEndItHeadsFor) {
  const NormalizeCase& c = GetParam();
  test_support::VectorValues source(c.values, 100, c.silence, 2);
  Normalized normalized(source, "in.wav");
  const std::vector<double> values = test_support::ReadAll(normalized, 3);
  ASSERT_EQ(values.size(), c.expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The swings are kept as floats.
    EXPECT_NEAR(values[i], c.expected[i], 1e-7) << i;
  }
  EXPECT_EQ(normalized.silent(), c.silent);
  EXPECT_EQ(normalized.quiet(), c.quiet);
  EXPECT_EQ(normalized.silence(), c.silence);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, NormalizedValues,
    ::testing::Values(
        // The loudest, 0.25, times 4.
        NormalizeCase{"QuietLevel", {0, 0.1, 0.25, 0.2}, 0, {0, 0.4, 1, 0.8}, false},
        // Ringing past the ends counts as what is written: 1 and 0.
        NormalizeCase{"LevelThatRangBeyondOne", {0, 1.2, -0.1, 0.6}, 0, {0, 1, 0, 0.6}, false},
        // 0.2 below the silence, 0.1 above: the swing down reaches 0 first,
        // at 2.5 times.
        NormalizeCase{
            "WaveformSwingingFurtherDown", {0.5, 0.6, 0.3, 0.5}, 0.5, {0.5, 0.75, 0, 0.5}, false},
        NormalizeCase{"WaveformSwingingFurtherUp", {0.45, 0.7, 0.5}, 0.5, {0.375, 1, 0.5}, false},
        // About the 8-bit silence, which stays exactly where it was.
        NormalizeCase{"EightBitWaveform",
                      {kEightBitSilence, kEightBitSilence + 0.1, kEightBitSilence - 0.05},
                      kEightBitSilence,
                      {kEightBitSilence, 1, kEightBitSilence - (1 - kEightBitSilence) / 2},
                      false},
        NormalizeCase{"SilentLevel", {0, 0, 0}, 0, {0, 0, 0}, true},
        NormalizeCase{"SilentWaveform", {0.5, 0.5}, 0.5, {0.5, 0.5}, true},
        NormalizeCase{"SilentEightBitWaveform",
                      {kEightBitSilence, kEightBitSilence},
                      kEightBitSilence,
                      {kEightBitSilence, kEightBitSilence},
                      true},
        // -60 dBFS is 0.001 of full scale: 2^-10 lies below it, 2^-9 above.
        NormalizeCase{
            "LevelBelowMinus60dBFS", {0, 0x1p-10, 0x1p-11}, 0, {0, 0x1p-10, 0x1p-11}, false, true},
        NormalizeCase{"LevelAboveMinus60dBFS", {0, 0x1p-9, 0x1p-10}, 0, {0, 1, 0.5}, false},
        // A waveform's full scale about its middle is half the values' span.
        NormalizeCase{"WaveformBelowMinus60dBFS",
                      {0.5, 0.5 + 0x1p-11, 0.5 - 0x1p-12},
                      0.5,
                      {0.5, 0.5 + 0x1p-11, 0.5 - 0x1p-12},
                      false,
                      true},
        NormalizeCase{"WaveformAboveMinus60dBFS",
                      {0.5, 0.5 + 0x1p-10, 0.5 - 0x1p-11},
                      0.5,
                      {0.5, 1, 0.25},
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Normalized, SilenceStaysExactlySilence) {
  test_support::VectorValues source({kEightBitSilence, 0.9, kEightBitSilence}, 100,
                                    kEightBitSilence);
  Normalized normalized(source, "in.wav");
  const std::vector<double> values = test_support::ReadAll(normalized);
  EXPECT_EQ(values.front(), kEightBitSilence);
  EXPECT_EQ(values.back(), kEightBitSilence);
}

// Claims a size it never gives: only the refusal, before any read, is at
// stake.
class HugeStream final : public ValueStream {
 public:
  std::int64_t size() const override { return Normalized::kMostValues + 1; }
  double rate() const override { return 44100; }
  double silence() const override { return 0; }
  std::size_t Read(std::span<double>) override { return 0; }
};

TEST(Normalized, RefusesMoreValuesThanItHoldsNamingTheFile) {
  HugeStream huge;
  try {
    Normalized normalized(huge, "long.wav");
    ADD_FAILURE() << "no ConversionError";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "long.wav");
    EXPECT_EQ(error.reason(),
              "too many points to normalize: 33554433, the limit is 33554432; fit the sound with "
              "--lines, --tempo or --points");
  }
}

}  // namespace
}  // namespace morvelin::audio
