#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "envelope_document.h"
#include "output.h"

namespace {

// Writes to /dev/null, so the figures hold the sink's own work and the write
// calls, not a disk's.
class NullDestination final : public morvelin::cli::Destination {
 public:
  NullDestination() : fd_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  NullDestination(const NullDestination&) = delete;
  NullDestination& operator=(const NullDestination&) = delete;
  ~NullDestination() override { ::close(fd_); }
  int Open() override { return fd_; }
  const std::string& name() const override { return name_; }
  void Commit() override {}
  void Discard() noexcept override {}

 private:
  int fd_;
  std::string name_ = "/dev/null";
};

// The converter's sink alone, fed Point lines of random bytes at indices of
// 16 MiB inputs (8 digits), as the whole-process run feeds it.
void BM_StreamingTextSinkAppendLine(benchmark::State& state) {
  std::mt19937 generator(42);
  std::vector<std::string> lines;
  lines.reserve(4096);
  for (std::int32_t i = 0; i < 4096; ++i) {
    lines.push_back(morvelin::PointLine(16'000'000 + i, static_cast<std::uint8_t>(generator())));
  }
  NullDestination destination;
  morvelin::cli::StreamingTextSink sink(destination);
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

}  // namespace

BENCHMARK_MAIN();
