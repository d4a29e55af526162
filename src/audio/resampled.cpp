#include "resampled.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "conversion_error.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockValues = 4096;

// libsoxr's time grows quickly with the ratio beyond some thousands, both
// ways: 6.6 million values to 64 took 1.6 s in one step, and 1 value to
// 600,000 did not finish in minutes (its filter grows with the ratio). Steps
// of at most this ratio keep each to a cost that follows its input and output.
constexpr double kLargestStepRatio = 256;

struct SoxrDeleter {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

[[noreturn]] void Fail(soxr_error_t error) {
  throw ConversionError(std::string("The resampler failed: ") + error + ".");
}

}  // namespace

// One libsoxr resampler that pulls its input from the step before it.
class Resampled::Stage {
 public:
  using Pull = std::function<std::size_t(std::span<double>)>;

  Stage(double input_rate, double output_rate, Pull pull)
      : pull_(std::move(pull)), input_(kBlockValues) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    resampler_.reset(soxr_create(input_rate, output_rate, 1, &error, &io, &quality, nullptr));
    if (error != nullptr) Fail(error);
  }

  // Less than asked only once the input has ended and the resampler has
  // given out all it held.
  std::size_t Read(std::span<double> into) {
    std::size_t filled = 0;
    while (filled < into.size() && !done_) {
      if (used_ == held_ && !input_ended_) {
        held_ = pull_(input_);
        used_ = 0;
        input_ended_ = held_ == 0;
      }
      std::size_t taken = 0;
      std::size_t given = 0;
      const soxr_error_t error =
          soxr_process(resampler_.get(), input_ended_ ? nullptr : input_.data() + used_,
                       held_ - used_, &taken, into.data() + filled, into.size() - filled, &given);
      if (error != nullptr) Fail(error);
      used_ += taken;
      filled += given;
      done_ = input_ended_ && given == 0;
    }
    return filled;
  }

 private:
  Pull pull_;
  std::unique_ptr<soxr, SoxrDeleter> resampler_;
  std::vector<double> input_;
  std::size_t used_ = 0;
  std::size_t held_ = 0;
  bool input_ended_ = false;
  bool done_ = false;
};

Resampled::Resampled(ValueStream& source, std::int64_t count)
    : source_(source), count_(count), last_(source.silence()) {
  const auto from = static_cast<double>(source.size());
  const auto to = static_cast<double>(count);
  if (source.size() == count) return;
  const double ratio = from / to;
  const double spread = std::max(ratio, 1 / ratio);
  const int steps =
      spread > kLargestStepRatio
          ? static_cast<int>(std::ceil(std::log(spread) / std::log(kLargestStepRatio)))
          : 1;
  double rate = from;
  for (int step = 1; step <= steps; ++step) {
    const double next = step == steps ? to : from / std::pow(ratio, double(step) / steps);
    Stage::Pull pull =
        stages_.empty()
            ? Stage::Pull([this](std::span<double> into) { return ReadFromSource(into); })
            : Stage::Pull([previous = stages_.back().get()](std::span<double> into) {
                return previous->Read(into);
              });
    stages_.push_back(std::make_unique<Stage>(rate, next, std::move(pull)));
    rate = next;
  }
}

Resampled::~Resampled() = default;

double Resampled::rate() const {
  return source_.rate() * static_cast<double>(count_) / static_cast<double>(source_.size());
}

// The resampler works on the distance from silence, so that what it takes to
// lie beyond the ends (zeros) is silence too.
std::size_t Resampled::ReadFromSource(std::span<double> into) {
  const std::size_t got = source_.Read(into);
  const double silence = source_.silence();
  for (std::size_t i = 0; i < got; ++i) into[i] -= silence;
  return got;
}

std::size_t Resampled::Read(std::span<double> into) {
  const auto wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(count_ - given_, static_cast<std::int64_t>(into.size())));
  into = into.first(wanted);
  if (stages_.empty()) {
    const std::size_t got = source_.Read(into);
    given_ += static_cast<std::int64_t>(got);
    return got;
  }
  const std::size_t got = stages_.back()->Read(into);
  const double silence = source_.silence();
  for (std::size_t i = 0; i < got; ++i) {
    into[i] = ClampToUnit(into[i] + silence);
  }
  if (got > 0) last_ = into[got - 1];
  // libsoxr may end a value short of the count: the last one stands in.
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(got), into.end(), last_);
  given_ += static_cast<std::int64_t>(wanted);
  return wanted;
}

}  // namespace morvelin::audio
