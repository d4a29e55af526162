#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/conversion_run.h"
#include "envelope/envelope_document.h"
#include "form/sample_file_run.h"

namespace {

class DiscardingTextSink final : public morvelin::envelope::TextSink {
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

class RecordingProgressSink final : public morvelin::envelope::ProgressSink {
 public:
  void SetMinimum(std::int32_t) override {}
  void SetMaximum(std::int32_t) override {}
  void SetPosition(std::int32_t position) override { last_ = position; }
  std::int32_t last() const { return last_; }

 private:
  std::int32_t last_ = -1;
};

class NoBusyIndicator final : public morvelin::envelope::BusyIndicator {
 public:
  void EnterBusy() override {}
};

std::vector<char> RandomBytes(std::size_t count) {
  std::mt19937 generator(42);
  std::vector<char> bytes(count);
  for (char& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

// A random file of `count` bytes in the temporary folder, removed with it.
class RandomFile {
 public:
  explicit RandomFile(std::size_t count)
      : path_(std::filesystem::temp_directory_path() /
              ("morvelin-bench-" + std::to_string(count))) {
    const std::vector<char> bytes = RandomBytes(count);
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(count));
  }
  RandomFile(const RandomFile&) = delete;
  RandomFile& operator=(const RandomFile&) = delete;
  ~RandomFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A whole conversion run from a file on disk, loaded whole as the window
// does, with sinks that cost next to nothing.
void BM_ConvertSampleFile(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const RandomFile file(count);
  morvelin::envelope::SteadyClockCounter counter;
  morvelin::form::WholeFileLoader loader;
  for (auto _ : state) {
    DiscardingTextSink text;
    RecordingProgressSink progress;
    NoBusyIndicator busy;
    benchmark::DoNotOptimize(
        morvelin::form::ConvertSampleFile(file.path(), loader, text, progress, busy, counter));
    benchmark::DoNotOptimize(text.characters());
    benchmark::DoNotOptimize(progress.last());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_ConvertSampleFile)->Arg(100'000)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The size the run works out before its first line, for the text sink.
void BM_EnvelopeDocumentSize(benchmark::State& state) {
  const std::vector<char> random = RandomBytes(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::uint8_t> bytes(random.begin(), random.end());
  for (auto _ : state) {
    benchmark::DoNotOptimize(morvelin::envelope::EnvelopeDocumentSize(bytes));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnvelopeDocumentSize)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The formatting alone, for comparison.
void BM_PointLine(benchmark::State& state) {
  const std::vector<char> bytes = RandomBytes(1 << 16);
  morvelin::envelope::PointLineBuffer buffer;
  std::int32_t index = 0;
  for (auto _ : state) {
    const auto byte = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(index) & 0xFFFF]);
    benchmark::DoNotOptimize(morvelin::envelope::PointLine(index++, byte, buffer));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointLine);

void BM_PointLineSequence(benchmark::State& state) {
  const std::vector<char> bytes = RandomBytes(1 << 16);
  morvelin::envelope::PointLineSequence sequence;
  std::size_t index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sequence.Next(static_cast<std::uint8_t>(bytes[index++ & 0xFFFF])));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointLineSequence)->Iterations(100'000'000);

}  // namespace

BENCHMARK_MAIN();
