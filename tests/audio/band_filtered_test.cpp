#include "audio/band_filtered.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "audio/amplitude_follower.h"
#include "envelope/conversion_error.h"
#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

using test_support::ReadAll;
using test_support::Sine;
using test_support::VectorValues;

constexpr double kMax = std::numeric_limits<double>::infinity();

// The gain of `taps` at `frequency`, summed from the definition of the
// Fourier transform.
double Gain(const std::vector<double>& taps, double frequency, double rate) {
  std::complex<double> sum;
  for (std::size_t n = 0; n < taps.size(); ++n) {
    sum += taps[n] *
           std::polar(1.0, -2 * std::numbers::pi * frequency * static_cast<double>(n) / rate);
  }
  return std::abs(sum);
}

struct ResponseCase {
  const char* name;
  Band band;
  double frequency;
  double lowest;  // the gain's bounds
  double highest;
  friend void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }
};

class BandResponse : public ::testing::TestWithParam<ResponseCase> {};

// Within 0.002 of 1 from 1.125 x LO to 0.875 x HI, below 0.002 under
// 0.875 x LO and above 1.125 x HI, half at each edge.
TEST_P(BandResponse, PassesTheBandAndStopsTheRest) {
  const double gain = Gain(BandKernel(GetParam().band, 44100), GetParam().frequency, 44100);
  EXPECT_GE(gain, GetParam().lowest);
  EXPECT_LE(gain, GetParam().highest);
}

constexpr double kPass = 0.998, kPassTop = 1.002, kStop = 0.002;

INSTANTIATE_TEST_SUITE_P(
    Bands, BandResponse,
    ::testing::Values(
        ResponseCase{"KickBandPassesTheKick", {0, 150}, 60, kPass, kPassTop},
        ResponseCase{"KickBandPassesBelowItsTransition", {0, 150}, 131, kPass, kPassTop},
        ResponseCase{"KickBandHalvesAtItsTop", {0, 150}, 150, 0.49, 0.51},
        ResponseCase{"KickBandStopsAboveItsTransition", {0, 150}, 169, 0, kStop},
        ResponseCase{"KickBandStopsTheHats", {0, 150}, 9000, 0, kStop},
        ResponseCase{"HatsBandStopsTheKick", {6000, kMax}, 60, 0, kStop},
        ResponseCase{"HatsBandStopsSilencesOffset", {6000, kMax}, 0, 0, kStop},
        ResponseCase{"HatsBandStopsBelowItsTransition", {6000, kMax}, 5240, 0, kStop},
        ResponseCase{"HatsBandPassesTheHats", {6000, kMax}, 9000, kPass, kPassTop},
        ResponseCase{"HatsBandPassesUpToTheTop", {6000, kMax}, 21000, kPass, kPassTop},
        ResponseCase{"BandStopsBelow", {200, 2000}, 170, 0, kStop},
        ResponseCase{"BandHalvesAtItsBottom", {200, 2000}, 200, 0.49, 0.51},
        ResponseCase{"BandPassesItsMiddle", {200, 2000}, 700, kPass, kPassTop},
        ResponseCase{"BandStopsAbove", {200, 2000}, 2260, 0, kStop}),
    [](const auto& info) { return info.param.name; });

// The filter by its definition, one output at a time: the taps' middle at
// the output's own frame, silence beyond the ends.
std::vector<double> Convolved(const std::vector<double>& waveform, const std::vector<double>& taps,
                              double silence) {
  const auto n = static_cast<std::int64_t>(waveform.size());
  const auto half = static_cast<std::int64_t>(taps.size() / 2);
  std::vector<double> out;
  for (std::int64_t i = 0; i < n; ++i) {
    double sum = 0;
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(taps.size()); ++k) {
      const std::int64_t j = i + half - k;
      if (j >= 0 && j < n) sum += taps[static_cast<std::size_t>(k)] * (waveform[j] - silence);
    }
    out.push_back(std::clamp(silence + sum, 0.0, 1.0));
  }
  return out;
}

struct ConvolutionCase {
  const char* name;
  Band band;
  double silence;
  std::size_t frames;
  friend void PrintTo(const ConvolutionCase& c, std::ostream* os) { *os << c.name; }
};

class BandConvolution : public ::testing::TestWithParam<ConvolutionCase> {};

// Across the blocks of its fast convolution, short reads and the ends, the
// stream gives what the definition gives.
TEST_P(BandConvolution, GivesTheDirectConvolution) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> offset(-0.3, 0.3);
  std::vector<double> waveform(GetParam().frames);
  for (double& v : waveform) v = GetParam().silence + offset(random);
  VectorValues values(waveform, 8000, GetParam().silence, 333);
  BandFiltered filtered(values, GetParam().band, "noise.wav");
  EXPECT_EQ(filtered.silence(), GetParam().silence);
  EXPECT_EQ(filtered.size(), static_cast<std::int64_t>(waveform.size()));
  const std::vector<double> got = ReadAll(filtered, 501);
  const std::vector<double> expected =
      Convolved(waveform, BandKernel(GetParam().band, 8000), GetParam().silence);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, BandConvolution,
    ::testing::Values(ConvolutionCase{"BandOverManyBlocks", {500, 2000}, 0.5, 6000},
                      ConvolutionCase{
                          "LowPassOfBytesAroundTheirSilence", {0, 1000}, 128.0 / 255, 3001},
                      ConvolutionCase{"SoundShorterThanTheFilter", {50, kMax}, 0.5, 100}),
    [](const auto& info) { return info.param.name; });

// A click comes out where it went in, as the middle of a symmetric ring.
TEST(BandFiltered, KeepsAClickAtItsTime) {
  for (const Band band : {Band{0, 150}, Band{6000, kMax}, Band{200, 2000}}) {
    std::vector<double> waveform(20000, 0.5);
    waveform[9000] = 0.9;
    VectorValues values(waveform, 44100);
    BandFiltered filtered(values, band, "click.wav");
    const std::vector<double> out = ReadAll(filtered);
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (std::abs(out[i] - 0.5) > std::abs(out[loudest] - 0.5)) loudest = i;
    }
    EXPECT_EQ(loudest, 9000u) << band.low << ":" << band.high;
    for (std::size_t k = 1; k < 3000; k += 37) {
      ASSERT_NEAR(out[9000 - k], out[9000 + k], 1e-6) << k;
    }
  }
}

// Two seconds of a beat at 44.1 kHz around silence 0.5: a kick (60 Hz)
// every half second from 0, a hat (8 and 11 kHz) every half second from
// 0.25 s, each dying away.
constexpr double kRate = 44100;
double Kick(std::int64_t frame) {
  const double t = std::fmod(static_cast<double>(frame) / kRate, 0.5);
  return 0.4 * std::exp(-t / 0.08) * Sine(1, 60, kRate, frame);
}
double Hat(std::int64_t frame) {
  const double t = std::fmod(static_cast<double>(frame) / kRate + 0.25, 0.5);
  return 0.2 * std::exp(-t / 0.03) * (Sine(1, 8000, kRate, frame) + Sine(1, 11000, kRate, frame));
}

std::vector<double> Level(const std::vector<double>& waveform, const std::optional<Band>& band) {
  VectorValues values(waveform, kRate);
  std::optional<BandFiltered> filtered;
  if (band) filtered.emplace(values, *band, "beat.wav");
  AmplitudeFollower level(filtered ? static_cast<ValueStream&>(*filtered) : values,
                          audio::Follow::kRms, 0.010);
  return ReadAll(level);
}

std::vector<double> Beat(double (*part)(std::int64_t), double (*other)(std::int64_t)) {
  std::vector<double> waveform;
  for (std::int64_t i = 0; i < 2 * static_cast<std::int64_t>(kRate); ++i) {
    waveform.push_back(0.5 + part(i) + (other ? other(i) : 0));
  }
  return waveform;
}

struct SeparationCase {
  const char* name;
  Band band;
  double (*kept)(std::int64_t);
  double (*left_out)(std::int64_t);
  double kept_offset;  // of its hits, in seconds into each half second
  double left_out_offset;
  friend void PrintTo(const SeparationCase& c, std::ostream* os) { *os << c.name; }
};

class BeatSeparation : public ::testing::TestWithParam<SeparationCase> {};

// Followed within its band, the whole beat's level is the level of the one
// part alone, followed unfiltered: high at its hits, low at the other's.
// The kick has the lower rings of its tail at the hats' hits.
TEST_P(BeatSeparation, FollowsOnePartAndNotTheOther) {
  const SeparationCase& c = GetParam();
  const std::vector<double> level = Level(Beat(c.kept, c.left_out), c.band);
  const std::vector<double> alone = Level(Beat(c.kept, nullptr), std::nullopt);
  const std::vector<double> other = Level(Beat(c.left_out, nullptr), std::nullopt);
  for (int hit = 0; hit < 4; ++hit) {
    SCOPED_TRACE("hit " + std::to_string(hit));
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * kRate); };
    // 10 ms into each hit, past its onset.
    const std::size_t kept_at = at(0.5 * hit + c.kept_offset + 0.010);
    const std::size_t other_at = at(0.5 * hit + c.left_out_offset + 0.010);
    EXPECT_GT(alone[kept_at], 0.1);
    EXPECT_NEAR(level[kept_at], alone[kept_at], 0.05 * alone[kept_at]);
    // At the other's hits, what the kept part's tail gives there, and
    // hardly anything of the other.
    EXPECT_GT(other[other_at], 0.1);
    EXPECT_NEAR(level[other_at], alone[other_at], 0.05 * other[other_at]);
    EXPECT_LT(level[other_at], 0.1 * other[other_at]);
  }
}

INSTANTIATE_TEST_SUITE_P(Beats, BeatSeparation,
                         ::testing::Values(SeparationCase{"KickBand", {0, 150}, Kick, Hat, 0, 0.25},
                                           SeparationCase{
                                               "HatsBand", {6000, kMax}, Hat, Kick, 0.25, 0}),
                         [](const auto& info) { return info.param.name; });

struct RefusalCase {
  const char* name;
  Band band;
  const char* reason;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class BandRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BandRefusal, NamesTheFileAndTheSoundsHighestFrequency) {
  VectorValues values(std::vector<double>(100, 0.5), 8000);
  try {
    BandFiltered filtered(values, GetParam().band, "loop.wav");
    FAIL() << "not refused";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "loop.wav");
    EXPECT_EQ(error.reason(), GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, BandRefusal,
    ::testing::Values(RefusalCase{"TopBeyondHalfTheRate",
                                  {0, 4000.5},
                                  "the band's top, 4000.5 Hz, lies beyond this sound's highest "
                                  "frequency, 4000 Hz (half its rate of 8000 Hz)"},
                      RefusalCase{"BottomAtHalfTheRate",
                                  {4000, kMax},
                                  "the band's bottom, 4000 Hz, lies beyond this sound's highest "
                                  "frequency, 4000 Hz (half its rate of 8000 Hz)"}),
    [](const auto& info) { return info.param.name; });

TEST(BandFiltered, PassesTheWaveformUntouchedWithATopOfHalfTheRate) {
  std::vector<double> waveform(500);
  for (std::size_t i = 0; i < waveform.size(); ++i)
    waveform[i] = 0.5 + Sine(0.3, 3900, 8000, static_cast<std::int64_t>(i));
  VectorValues values(waveform, 8000);
  BandFiltered filtered(values, {0, 4000}, "loop.wav");
  EXPECT_EQ(filtered.taps(), 1u);
  const std::vector<double> out = ReadAll(filtered);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], waveform[i], 1e-12) << i;
}

}  // namespace
}  // namespace morvelin::audio
