#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "envelope_document.h"
#include "envelope_picture.h"
#include "output.h"
#include "output_file.h"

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
    lines.push_back(morvelin::PointLine(16'000'000 + i, static_cast<std::uint8_t>(generator())));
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

// What --preview adds to a run of a pattern's worth of points (131,072):
// reading each Point line back as it goes by, and drawing the SVG at the end.
// The lines come 4,096 bytes at a time, as the byte document commits them.
void BM_PictureOfAPattern(benchmark::State& state) {
  constexpr std::int32_t kPoints = 131072;
  std::mt19937 generator(42);
  std::vector<std::string> chunks(1);
  for (const std::string& line : morvelin::EnvelopeHeaderLines(kPoints)) chunks.push_back(line);
  chunks.emplace_back();
  for (std::int32_t i = 0; i < kPoints; ++i) {
    if (chunks.back().size() > 4000) chunks.emplace_back();
    chunks.back() += morvelin::PointLine(i, static_cast<std::uint8_t>(generator())) + "\n";
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    morvelin::picture::PictureOfLines picture;
    for (const std::string& chunk : chunks) picture.TakeLines(chunk);
    const std::string svg = picture.picture()->Svg("pattern.raw", "every byte a point", 4);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PictureOfAPattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
