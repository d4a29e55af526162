#include "audio/resampled.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "envelope/conversion_error.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockValues = 4096;

// libsoxr's time grows quickly with the ratio beyond some thousands, both
// ways, as its filter grows with the ratio (bench/README.md). Steps of at
// most this ratio keep each to a cost that follows its input and output.
constexpr double kLargestStepRatio = 256;

// Past its input's end, a step would go on filtering the held value, which
// by then gives back the held value, for as long as the steps after it ask:
// for a few points from a long sound that is many times the sound itself.
// Once the end has left the filter, the step gives the held value without
// filtering.
constexpr std::int64_t kSettlingMargin = 16;

struct SoxrDeleter {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

[[noreturn]] void Fail(soxr_error_t error) {
  throw envelope::ConversionError(std::string("The resampler failed: ") + error + ".");
}

}  // namespace

// One libsoxr resampler that pulls its input from the step before it.
//
// Beyond its ends the input holds its edge values: libsoxr takes what lies
// before the start to be zeros, so it is given each value less the first,
// and after the end the last one again and again, so that its output never
// ends. A sound that stays at one level thus gives that level at every
// point, where silence beyond the ends would drag the first and last points
// toward it.
class Resampled::Stage {
 public:
  using Pull = std::function<std::size_t(std::span<double>)>;

  Stage(double input_rate, double output_rate, double fallback, Pull pull)
      : pull_(std::move(pull)), input_(kBlockValues), first_(fallback), last_(fallback) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    resampler_.reset(soxr_create(input_rate, output_rate, 1, &error, &io, &quality, nullptr));
    if (error != nullptr) Fail(error);
  }

  // Fills all of `into`: past the input's end the last value is held.
  void Read(std::span<double> into) {
    std::size_t filled = 0;
    while (filled < into.size()) {
      if (settled_) {
        std::fill(into.begin() + static_cast<std::ptrdiff_t>(filled), into.end(), last_ - first_);
        break;
      }
      if (used_ == held_) Refill();
      std::size_t taken = 0;
      std::size_t given = 0;
      const soxr_error_t error =
          soxr_process(resampler_.get(), input_.data() + used_, held_ - used_, &taken,
                       into.data() + filled, into.size() - filled, &given);
      if (error != nullptr) Fail(error);
      used_ += taken;
      filtered_ += static_cast<std::int64_t>(taken);
      filled += given;
      if (input_ended_) {
        tail_given_ += static_cast<std::int64_t>(given);
        settled_ = tail_given_ >= tail_needed_;
      }
    }
    for (double& value : into) value += first_;
  }

  std::int64_t filtered() const { return filtered_; }
  // Past the input's end, and beyond the filter's reach from it: every value
  // from here on is the held one.
  bool settled() const { return settled_; }

 private:
  void Refill() {
    used_ = 0;
    held_ = input_ended_ ? 0 : pull_(input_);
    if (held_ == 0) {
      if (!input_ended_) {
        input_ended_ = true;
        // What is still owed of the input's end, then as much again for the
        // filter's reach past it: beyond that every value is the held one.
        tail_needed_ = 2 * static_cast<std::int64_t>(std::ceil(soxr_delay(resampler_.get()))) +
                       kSettlingMargin;
      }
      held_ = input_.size();
      std::fill(input_.begin(), input_.end(), last_ - first_);
      return;
    }
    if (!started_) {
      first_ = input_[0];
      started_ = true;
    }
    last_ = input_[held_ - 1];
    for (std::size_t i = 0; i < held_; ++i) input_[i] -= first_;
  }

  Pull pull_;
  std::unique_ptr<soxr, SoxrDeleter> resampler_;
  std::vector<double> input_;
  std::size_t used_ = 0;
  std::size_t held_ = 0;
  bool input_ended_ = false;
  bool started_ = false;
  std::int64_t filtered_ = 0;
  // Values given since the input ended, and how many are needed before the
  // held value is all that comes out.
  std::int64_t tail_given_ = 0;
  std::int64_t tail_needed_ = 0;
  bool settled_ = false;
  double first_;  // the input's first value, or the fallback when it has none
  double last_;
};

Resampled::Resampled(ValueStream& source, std::int64_t count) : source_(source), count_(count) {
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
    // Each later stage is asked for as much as it takes to give its share
    // of the count; the one before it never runs dry, but once it gives
    // only its held value the later one holds that value itself.
    Stage::Pull pull =
        stages_.empty() ? Stage::Pull([this](std::span<double> into) { return source_.Read(into); })
                        : Stage::Pull([previous = stages_.back().get()](std::span<double> into) {
                            if (previous->settled()) return std::size_t{0};
                            previous->Read(into);
                            return into.size();
                          });
    stages_.push_back(std::make_unique<Stage>(rate, next, source.silence(), std::move(pull)));
    rate = next;
  }
}

Resampled::~Resampled() = default;

std::int64_t Resampled::values_filtered() const {
  std::int64_t filtered = 0;
  for (const std::unique_ptr<Stage>& stage : stages_) filtered += stage->filtered();
  return filtered;
}

double Resampled::rate() const {
  return source_.rate() * static_cast<double>(count_) / static_cast<double>(source_.size());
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
  stages_.back()->Read(into);
  for (double& value : into) value = ClampToUnit(value);
  given_ += static_cast<std::int64_t>(wanted);
  return wanted;
}

}  // namespace morvelin::audio
