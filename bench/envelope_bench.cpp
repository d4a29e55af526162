#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_run.h"
#include "envelope_document.h"

namespace {

class DiscardingTextSink final : public morvelin::TextSink {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override {}
  void AppendLine(std::string_view line) override { characters_ += line.size(); }
  void Rollback() override {}
  std::size_t characters() const { return characters_; }

 private:
  std::size_t characters_ = 0;
};

class RecordingProgressSink final : public morvelin::ProgressSink {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t position) override { last_ = position; }
  std::int32_t last() const { return last_; }

 private:
  std::int32_t last_ = -1;
};

class NoBusyIndicator final : public morvelin::BusyIndicator {
 public:
  void EnterBusy() override {}
};

std::vector<char> RandomBytes(std::size_t count) {
  std::mt19937 generator(42);
  std::vector<char> bytes(count);
  for (char& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

// A whole conversion run from a file on disk, with sinks that cost next to nothing.
void BM_ConvertSampleFile(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("morvelin-bench-" + std::to_string(count));
  {
    const std::vector<char> bytes = RandomBytes(count);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(count));
  }
  morvelin::SteadyClockCounter counter;
  for (auto _ : state) {
    DiscardingTextSink text;
    RecordingProgressSink progress;
    NoBusyIndicator busy;
    benchmark::DoNotOptimize(morvelin::ConvertSampleFile(path, text, progress, busy, counter));
    benchmark::DoNotOptimize(text.characters());
    benchmark::DoNotOptimize(progress.last());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ConvertSampleFile)->Arg(100'000)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The formatting alone, for comparison.
void BM_PointLine(benchmark::State& state) {
  const std::vector<char> bytes = RandomBytes(1 << 16);
  morvelin::PointLineBuffer buffer;
  std::int32_t index = 0;
  for (auto _ : state) {
    const auto byte = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(index) & 0xFFFF]);
    benchmark::DoNotOptimize(morvelin::PointLine(index++, byte, buffer));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointLine);

void BM_PointLineSequence(benchmark::State& state) {
  const std::vector<char> bytes = RandomBytes(1 << 16);
  morvelin::PointLineSequence sequence;
  std::size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sequence.Next(static_cast<std::uint8_t>(bytes[index++ & 0xFFFF])));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointLineSequence)->Iterations(100'000'000);

}  // namespace

BENCHMARK_MAIN();
