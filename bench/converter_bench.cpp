#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/byte_values.h"
#include "audio/envelope_writer.h"
#include "cli/output.h"
#include "cli/preview.h"
#include "envelope/conversion_run.h"
#include "envelope/envelope_document.h"
#include "envelope/sinks.h"
#include "files/output_batch.h"
#include "files/output_file.h"

namespace {

// Writes to /dev/null (in place, as for any device), so the figures hold the
// sink's own work and the write calls, not a disk's.
std::unique_ptr<morvelin::files::OutputFile> OpenNull() {
  return morvelin::files::OpenReplacement("/dev/null");
}

// The converter's sink alone, fed Point lines of random bytes at indices of
// 16 MiB inputs (8 digits), as the whole-process run feeds it.
void BM_StreamingTextSinkAppendLine(benchmark::State& state) {
  std::mt19937 generator(42);
  std::vector<std::string> lines;
  lines.reserve(4096);
  for (std::int32_t i = 0; i < 4096; ++i) {
    lines.push_back(
        morvelin::envelope::PointLine(16'000'000 + i, static_cast<std::uint8_t>(generator())));
  }
  morvelin::cli::StreamingTextSink sink(OpenNull);
  sink.BeginUpdate();
  std::size_t next = 0;
  for (auto _ : state) {
    sink.AppendLine(lines[next]);
    next = (next + 1) & 4095;
  }
  sink.Finish();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StreamingTextSinkAppendLine);

// Sends each document to /dev/null through the converter's own sink.
class NullSinks final : public morvelin::envelope::DocumentSinks {
 public:
  morvelin::envelope::TextSink& Begin(std::int64_t /*number*/, std::int64_t /*count*/) override {
    return sink_.emplace(OpenNull);
  }
  void Finish() override { sink_->Finish(); }

 private:
  std::optional<morvelin::cli::StreamingTextSink> sink_;
};

// The byte document of random bytes held in memory: the values, their exact
// texts and the sink, without the file layer (scripts/bench-converter times
// the whole process).
void BM_ByteDocument(benchmark::State& state) {
  std::mt19937 generator(42);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  for (auto _ : state) {
    morvelin::envelope::MemoryByteSource input(bytes, "random.raw");
    morvelin::audio::ByteValues values(input, 22050);
    morvelin::audio::ExactByteTexts texts;
    NullSinks sinks;
    benchmark::DoNotOptimize(morvelin::audio::WriteEnvelopes(values, {}, texts, sinks));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ByteDocument)->Arg(100'000)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// What --preview adds to a run of a pattern's worth of points (131,072):
// drawing each point as the writer shows it, 64 at a time as the byte
// document hands them over, and writing the picture at the end, of the kind
// `name`'s extension says: the SVG, or its pixels as BMP or PNG. The
// argument is the source's values that pass the picture's tap for its
// outline, 4,096 at a time as the writer reads them: none, as many as the
// points, or the 6,615,000 of the 150 s song at 44.1 kHz fitted to the
// pattern.
void BM_PictureOfAPattern(benchmark::State& state, const char* name) {
  constexpr std::int64_t kPoints = 131072;
  std::mt19937 generator(42);
  std::vector<morvelin::audio::WrittenPoint> points;
  for (std::int64_t time = 0; time < kPoints; ++time) {
    points.push_back({time, static_cast<float>(generator() % 256) / 255.0F});
  }
  const std::int64_t source_values = state.range(0);
  std::vector<double> block(4096);
  for (double& value : block) value = static_cast<double>(generator() % 256) / 255.0;
  const double step = static_cast<double>(kPoints) / static_cast<double>(source_values);
  for (auto _ : state) {
    morvelin::cli::PreviewPictures picture(
        name, {"pattern.raw", "every byte a point", 4},
        [](const std::filesystem::path& /*path*/) { return OpenNull(); });
    if (source_values > 0) picture.Spread(kPoints, 150);
    for (std::int64_t at = 0; at < source_values; at += std::ssize(block)) {
      const auto count = static_cast<std::size_t>(std::min(std::ssize(block), source_values - at));
      picture.Values(static_cast<double>(at) * step, step, std::span(block).first(count));
    }
    picture.Begin({.number = 1, .count = 1, .times = kPoints});
    for (std::size_t at = 0; at < points.size(); at += 64) {
      picture.Points(std::span(points).subspan(at, 64));
    }
    picture.Finish();
  }
}
BENCHMARK_CAPTURE(BM_PictureOfAPattern, svg, "pattern.svg")
    ->Arg(0)
    ->Arg(131072)
    ->Arg(6615000)
    ->Unit(benchmark::kMillisecond);
// The same in pixels, as a bitmap and as a PNG.
BENCHMARK_CAPTURE(BM_PictureOfAPattern, bmp, "pattern.bmp")
    ->Arg(131072)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PictureOfAPattern, png, "pattern.png")
    ->Arg(131072)
    ->Unit(benchmark::kMillisecond);

// Holds a document's lines in one buffer and lets a run write them straight
// there, as the window's text area does.
class BufferSink final : public morvelin::envelope::DocumentSinks,
                         public morvelin::envelope::TextSink {
 public:
  explicit BufferSink(std::size_t bytes) { text_.reserve(bytes); }
  morvelin::envelope::TextSink& Begin(std::int64_t, std::int64_t) override { return *this; }
  void Finish() override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override { text_.clear(); }
  void AppendLine(std::string_view line) override {
    text_.append(line);
    text_ += '\n';
  }
  std::span<char> LineRoom(std::size_t bytes) override {
    room_at_ = text_.size();
    text_.resize(room_at_ + bytes);
    return {text_.data() + room_at_, bytes};
  }
  void CommitLines(std::size_t bytes) override { text_.resize(room_at_ + bytes); }
  void Rollback() override {}
  std::size_t size() const { return text_.size(); }

 private:
  std::string text_;
  std::size_t room_at_ = 0;
};

// Follows the run as the window's progress bar does: the last index shown.
class LastPosition final : public morvelin::envelope::ProgressSink,
                           public morvelin::audio::PointWatcher {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t position) override { last = position; }
  void Begin(const morvelin::audio::DocumentStart&) override {}
  void Points(std::span<const morvelin::audio::WrittenPoint> points) override {
    last = static_cast<std::int32_t>(points.back().time);
  }
  void Finish() override {}
  std::int32_t last = -1;
};

class NoBusyIndicator final : public morvelin::envelope::BusyIndicator {
 public:
  void EnterBusy() override {}
};

// A pattern's worth of random bytes (131,072) into a text area's buffer,
// through each of the two point loops: 0 the window's (ConvertSampleBytes,
// a progress position a byte), 1 the converter's (the bytes as a value
// stream through WriteEnvelopes, progress from its watcher).
void BM_PatternThroughEachLoop(benchmark::State& state) {
  std::mt19937 generator(42);
  std::vector<std::uint8_t> bytes(131072);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  const auto size =
      static_cast<std::size_t>(morvelin::envelope::EnvelopeDocumentSize(bytes).WithLineBreaks(1));
  morvelin::envelope::SteadyClockCounter counter;
  for (auto _ : state) {
    BufferSink sink(size);
    LastPosition progress;
    if (state.range(0) == 0) {
      NoBusyIndicator busy;
      morvelin::envelope::ConvertSampleBytes(bytes, "pattern.raw", sink, progress, busy, counter);
    } else {
      morvelin::envelope::MemoryByteSource input(bytes, "pattern.raw");
      morvelin::audio::ByteValues values(input, 22050);
      morvelin::audio::ExactByteTexts texts;
      morvelin::audio::WriteEnvelopes(values, {}, texts, sink, &progress);
    }
    benchmark::DoNotOptimize(sink.size());
    benchmark::DoNotOptimize(progress.last);
  }
  state.SetItemsProcessed(state.iterations() * std::ssize(bytes));
}
BENCHMARK(BM_PatternThroughEachLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A split run's outputs as the batch alone handles them: N small documents
// opened, written and completed in one folder ($TMPDIR, a tmpfs for the
// figures), then put in place together, over the previous iteration's set
// after the first. Every output is checked against the others and kept
// aside while the set goes in, so the time shows whether those steps stay
// linear.
void BM_OutputBatch(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "morvelin-batch-bench";
  fs::remove_all(folder);
  fs::create_directory(folder);
  std::vector<fs::path> paths;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    paths.push_back(folder / ("part-" + std::to_string(i) + ".xml"));
  }
  const std::string document = "<Envelope></Envelope>\n";
  for (auto _ : state) {
    morvelin::files::OutputBatch batch;
    for (const fs::path& path : paths) {
      const std::unique_ptr<morvelin::files::OutputFile> output = batch.OpenReplacement(path);
      output->Write(document);
      output->Commit();
    }
    batch.Commit();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  fs::remove_all(folder);
}
BENCHMARK(BM_OutputBatch)->Arg(1000)->Arg(80'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
