#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "audio/band_filtered.h"
#include "audio/decoded_values.h"
#include "audio/envelope_writer.h"
#include "audio/resampled.h"
#include "cli/options.h"
#include "envelope/byte_source.h"
#include "stages/chain.h"
#include "support/sound_fixtures.h"

namespace {

// 150 s of 16-bit stereo at 44.1 kHz (26 MB), the size the tool's
// instructions warn about: a chord of three sines, different per channel.
const std::vector<std::uint8_t>& Song() {
  static const std::vector<std::uint8_t> song = morvelin::test_support::WriteSound(
      {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2}, std::int64_t{150} * 44100,
      [](std::int64_t i, int channel) {
        using morvelin::test_support::Sine;
        return Sine(0.3, 110 + channel, 44100, i) + Sine(0.3, 277, 44100, i) +
               Sine(0.2, 0.5, 44100, i);
      });
  return song;
}

// Takes the document's lines and keeps nothing.
class CountingSinks final : public morvelin::envelope::DocumentSinks,
                            public morvelin::envelope::TextSink {
 public:
  morvelin::envelope::TextSink& Begin(std::int64_t, std::int64_t) override { return *this; }
  void Finish() override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override {}
  void AppendLine(std::string_view line) override { characters += line.size() + 1; }
  void Rollback() override {}
  std::size_t characters = 0;
};

void BM_DecodeSong(benchmark::State& state) {
  const std::vector<std::uint8_t>& song = Song();
  std::vector<double> values(4096);
  for (auto _ : state) {
    morvelin::envelope::MemoryByteSource source(song, "song.wav");
    morvelin::audio::DecodedValues decoded(source, std::nullopt);
    while (decoded.Read(values) > 0) benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(song.size()));
}
BENCHMARK(BM_DecodeSong)->Unit(benchmark::kMillisecond);

// The argument is the pattern's lines, 256 points each.
void BM_DecodeAndFitSong(benchmark::State& state) {
  const std::vector<std::uint8_t>& song = Song();
  for (auto _ : state) {
    morvelin::envelope::MemoryByteSource source(song, "song.wav");
    morvelin::audio::DecodedValues decoded(source, std::nullopt);
    morvelin::audio::Resampled fitted(decoded, state.range(0) * 256);
    CountingSinks sinks;
    morvelin::audio::ShortestFloatTexts texts;
    morvelin::audio::WriteEnvelopes(fitted, {}, texts, sinks);
    benchmark::DoNotOptimize(sinks.characters);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(song.size()));
}
BENCHMARK(BM_DecodeAndFitSong)->Arg(1)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

// Converts the song as the converter's command line `arguments` ask, through
// the chain of stages the converter builds, to documents that are counted
// and dropped.
void ConvertSong(benchmark::State& state, std::vector<std::string_view> arguments) {
  const std::vector<std::uint8_t>& song = Song();
  arguments.push_back("song.wav");
  const morvelin::cli::ConvertOptions options = morvelin::cli::ParseCommandLine(arguments).convert;
  for (auto _ : state) {
    morvelin::envelope::MemoryByteSource source(song, "song.wav");
    morvelin::stages::Chain chain(source, options.stages);
    CountingSinks sinks;
    morvelin::audio::ShortestFloatTexts texts;
    morvelin::audio::WriteEnvelopes(chain.last(), options.stages.Layout(), texts, sinks);
    benchmark::DoNotOptimize(sinks.characters);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(song.size()));
}

// The song's RMS level over 10 ms fitted to 64 lines, shaped as a musician
// would: the first argument smooths it (attack 5 ms, release 50 ms, hold
// 10 ms), the second inverts it into 0.1 to 0.9; both 0 is the plain fit.
void BM_FollowAndFitSong(benchmark::State& state) {
  std::vector<std::string_view> arguments = {"--decode", "--follow", "rms", "--lines", "64"};
  if (state.range(0) != 0) {
    arguments.insert(arguments.end(), {"--attack", "5", "--release", "50", "--hold", "10"});
  }
  if (state.range(1) != 0) arguments.insert(arguments.end(), {"--range", "0.9:0.1"});
  ConvertSong(state, arguments);
}
BENCHMARK(BM_FollowAndFitSong)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The level stages on the same run, one at a time: 0 none, 1 --db -60 (in
// the follower, on every frame), 2 --normalize (holding the 16,384 fitted
// points), 3 --gate 0.5:0.4 with the smoothing on its output, 4 the same
// gate passing the level over a floor of 0.1.
void BM_FollowLevelSong(benchmark::State& state) {
  std::vector<std::string_view> arguments = {"--decode", "--follow", "rms", "--lines", "64"};
  switch (state.range(0)) {
    case 1:
      arguments.insert(arguments.end(), {"--db", "-60"});
      break;
    case 2:
      arguments.emplace_back("--normalize");
      break;
    case 3:
      arguments.insert(arguments.end(),
                       {"--gate", "0.5:0.4", "--attack", "5", "--release", "50", "--hold", "10"});
      break;
    case 4:
      arguments.insert(arguments.end(), {"--gate", "0.5:0.4", "--gate-floor", "0.1", "--attack",
                                         "5", "--release", "50", "--hold", "10"});
      break;
    default:
      break;
  }
  ConvertSong(state, arguments);
}
BENCHMARK(BM_FollowLevelSong)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// What linking the channels and keeping each point's peak add to the song's
// RMS level over 10 ms at 64 lines: 0 averages the channels (--link mean)
// and fits 256 points a line, 1 links them by their power (the default), 2
// averages them and fits 4 points a line (--line-value fit), 3 keeps each
// of those points' peak (the default below 256).
void BM_LinkAndLineValueSong(benchmark::State& state) {
  std::vector<std::string_view> arguments = {"--decode", "--follow", "rms", "--lines", "64"};
  if (state.range(0) != 1) arguments.insert(arguments.end(), {"--link", "mean"});
  if (state.range(0) >= 2) arguments.insert(arguments.end(), {"--per-line", "4"});
  if (state.range(0) == 2) arguments.insert(arguments.end(), {"--line-value", "fit"});
  ConvertSong(state, arguments);
}
BENCHMARK(BM_LinkAndLineValueSong)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What --band adds to the song's RMS level over 10 ms fitted to 64 lines:
// argument 0 follows the whole sound, 1 the kick's band (0:150 Hz, a long
// filter: 4,265 taps at 44.1 kHz), 2 the hats' (6000:max, 109 taps).
void BM_BandFollowAndFitSong(benchmark::State& state) {
  std::vector<std::string_view> arguments = {"--decode", "--follow", "rms", "--lines", "64"};
  if (state.range(0) == 1) arguments.insert(arguments.end(), {"--band", "0:150"});
  if (state.range(0) == 2) arguments.insert(arguments.end(), {"--band", "6000:max"});
  ConvertSong(state, arguments);
}
BENCHMARK(BM_BandFollowAndFitSong)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Frames held by the caller, a waveform about 0.5.
class FrameValues final : public morvelin::audio::ValueStream {
 public:
  explicit FrameValues(const std::vector<double>& frames) : frames_(frames) {}
  std::int64_t size() const override { return static_cast<std::int64_t>(frames_.size()); }
  double rate() const override { return 44100; }
  double silence() const override { return 0.5; }
  std::size_t Read(std::span<double> into) override {
    const std::size_t count = std::min(into.size(), frames_.size() - next_);
    std::copy_n(frames_.begin() + static_cast<std::ptrdiff_t>(next_), count, into.begin());
    next_ += count;
    return count;
  }

 private:
  const std::vector<double>& frames_;
  std::size_t next_ = 0;
};

// The band filter alone on the song's 6.6 million frames, decoded before:
// argument 1 is the kick's band, 2 the hats', as above.
void BM_BandFilterSong(benchmark::State& state) {
  static const std::vector<double> frames = [] {
    std::vector<double> decoded = morvelin::test_support::DecodeSound(Song());
    for (double& frame : decoded) frame = 0.5 + frame / 2;
    return decoded;
  }();
  const morvelin::audio::Band band =
      state.range(0) == 1 ? morvelin::audio::Band{0, 150} : morvelin::audio::Band{6000};
  std::vector<double> values(4096);
  for (auto _ : state) {
    FrameValues waveform(frames);
    morvelin::audio::BandFiltered filtered(waveform, band, "song.wav");
    while (filtered.Read(values) > 0) benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames.size()));
}
BENCHMARK(BM_BandFilterSong)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
