#include "audio/amplitude_follower.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockFrames = 4096;

// The root held to [0, 1]; it is never negative nor NaN, so holding it below
// 1 is enough, and the compiler takes the roots of a block together.
double RootMeanSquare(double sum_of_squares, double frames) {
  return std::min(std::sqrt(std::max(0.0, sum_of_squares) / frames), 1.0);
}

}  // namespace

AmplitudeFollower::AmplitudeFollower(ValueStream& waveform, audio::Follow follow,
                                     double window_seconds, const Smoothing& smoothing,
                                     const std::string& input_name,
                                     std::optional<DecibelScale> decibels)
    : waveform_(waveform),
      follow_(follow),
      silence_(waveform.silence()),
      per_reach_(1 / std::max(silence_, 1 - silence_)),
      block_(kBlockFrames),
      decibels_(decibels) {
  // From 2n - 1 frames on, the window of every frame holds all n frames of
  // the sound, so a longer one changes nothing; taking it in double first
  // keeps a huge window from overflowing.
  const std::int64_t sound = waveform.size();
  const double asked = window_seconds * waveform.rate();
  const std::int64_t whole = std::max<std::int64_t>(1, 2 * sound - 1);
  const std::int64_t frames =
      asked < static_cast<double>(whole) ? std::max<std::int64_t>(1, std::llround(asked)) : whole;
  // At most the sound's frames are ever in the window at once. A header may
  // claim any rate (2,147,483,647 Hz) for a sound of any length: what the
  // window holds is bounded whatever it says, before any of it is held.
  if (std::min(frames, sound) > kMostWindowFrames) {
    throw envelope::ConversionError::CannotDecode(
        input_name,
        "the window is too long at this rate: " + envelope::ShortestNumberText(std::round(asked)) +
            " frames at " + envelope::ShortestNumberText(waveform.rate()) + " Hz, the limit is " +
            std::to_string(kMostWindowFrames) + " frames");
  }
  before_ = (frames - 1) / 2;
  after_ = frames - 1 - before_;
  // At most the sound's frames are ever in the window at once.
  if (follow_ == audio::Follow::kRms) {
    squares_.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(sound, 1, frames)), 0.0);
  }
  if (smoothing.any()) smoother_.emplace(smoothing, waveform.rate());
}

std::size_t AmplitudeFollower::Read(std::span<double> into) {
  const std::int64_t last = size() - 1;
  std::size_t filled = 0;
  for (; filled < into.size() && next_out_ <= last; ++filled, ++next_out_) {
    if (follow_ == audio::Follow::kRms && next_out_ > before_ && next_out_ + after_ <= last &&
        block_used_ < block_held_) {
      filled = ReadMiddleRms(into, filled, last);
      if (filled == into.size() || next_out_ > last) break;
    }
    // Dropping before taking: a frame that enters has the slot of the one
    // that leaves.
    DropBefore(std::max<std::int64_t>(0, next_out_ - before_));
    const std::int64_t window_end = std::min(next_out_ + after_, last);
    while (next_in_ <= window_end) {
      Take(next_in_, NextSample());
      ++next_in_;
    }
    const double level =
        follow_ == audio::Follow::kPeak
            ? peaks_.front().second
            : RootMeanSquare(sum_of_squares_, static_cast<double>(next_in_ - first_in_window_));
    const double smoothed = smoother_ ? smoother_->Next(level) : level;
    into[filled] = decibels_ ? decibels_->OfLevel(smoothed) : smoothed;
  }
  return filled;
}

// The same steps as Read's where the window lies within the sound, each
// value's window one frame on from the last one's: one frame leaves, one
// enters. On locals, for the loop is most of the follower's time; the same
// sums, in the same order, as the general steps make.
std::size_t AmplitudeFollower::ReadMiddleRms(std::span<double> into, std::size_t filled,
                                             std::int64_t last) {
  const auto available =
      static_cast<std::int64_t>(std::min(into.size() - filled, block_held_ - block_used_));
  const std::int64_t steps = std::min(available, last - after_ + 1 - next_out_);
  const std::size_t slots = squares_.size();
  const auto frames = static_cast<double>(slots);
  double* const squares = squares_.data();
  const double* const samples = block_.data() + block_used_;
  double* const levels = into.data() + filled;
  const double silence = silence_;
  const double per_reach = per_reach_;
  double sum = sum_of_squares_;
  std::size_t oldest = oldest_slot_;
  std::size_t newest = newest_slot_;
  std::int64_t dropped = dropped_since_sum_;
  const auto next_sum = [&](std::int64_t step) {
    sum -= squares[oldest];
    oldest = oldest + 1 == slots ? 0 : oldest + 1;
    if (++dropped >= static_cast<std::int64_t>(slots)) {
      sum = 0;
      std::size_t slot = oldest;
      for (std::size_t i = 1; i < slots; ++i) {
        sum += squares[slot];
        slot = slot + 1 == slots ? 0 : slot + 1;
      }
      dropped = 0;
    }
    const double sample = (samples[step] - silence) * per_reach;
    const double square = sample * sample;
    squares[newest] = square;
    newest = newest + 1 == slots ? 0 : newest + 1;
    sum += square;
    return sum;
  };
  if (!smoother_) {
    // The roots (or decibels, of the mean square without its root) in a
    // second pass, apart from the running sum, where the compiler takes many
    // together.
    for (std::int64_t step = 0; step < steps; ++step) levels[step] = next_sum(step);
    if (decibels_) {
      const DecibelScale decibels = *decibels_;
      for (std::int64_t step = 0; step < steps; ++step) {
        levels[step] = decibels.OfSquare(levels[step] / frames);
      }
    } else {
      for (std::int64_t step = 0; step < steps; ++step) {
        levels[step] = RootMeanSquare(levels[step], frames);
      }
    }
  } else {
    // In one loop, so that the smoother's chain from one output to the next
    // runs beside the sum's instead of after it; a copy, so that its state
    // stays in registers.
    Smoother smoother = *smoother_;
    for (std::int64_t step = 0; step < steps; ++step) {
      levels[step] = smoother.Next(RootMeanSquare(next_sum(step), frames));
    }
    *smoother_ = smoother;
    if (decibels_) {
      const DecibelScale decibels = *decibels_;
      for (std::int64_t step = 0; step < steps; ++step)
        levels[step] = decibels.OfLevel(levels[step]);
    }
  }
  sum_of_squares_ = sum;
  oldest_slot_ = oldest;
  newest_slot_ = newest;
  dropped_since_sum_ = dropped;
  block_used_ += static_cast<std::size_t>(steps);
  first_in_window_ += steps;
  next_in_ += steps;
  next_out_ += steps;
  return filled + static_cast<std::size_t>(steps);
}

// A waveform that ends early is taken to go on in silence.
double AmplitudeFollower::NextSample() {
  if (block_used_ == block_held_) {
    block_held_ = waveform_.Read(block_);
    block_used_ = 0;
    if (block_held_ == 0) return 0;
  }
  return (block_[block_used_++] - silence_) * per_reach_;
}

void AmplitudeFollower::Take(std::int64_t index, double sample) {
  if (follow_ == audio::Follow::kPeak) {
    const double magnitude = std::abs(sample);
    while (!peaks_.empty() && peaks_.back().second <= magnitude) peaks_.pop_back();
    peaks_.emplace_back(index, magnitude);
    return;
  }
  const double square = sample * sample;
  squares_[newest_slot_] = square;
  newest_slot_ = NextSlot(newest_slot_);
  sum_of_squares_ += square;
}

void AmplitudeFollower::DropBefore(std::int64_t first) {
  if (follow_ == audio::Follow::kPeak) {
    while (!peaks_.empty() && peaks_.front().first < first) peaks_.pop_front();
    first_in_window_ = first;
    return;
  }
  for (; first_in_window_ < first; ++first_in_window_) {
    sum_of_squares_ -= squares_[oldest_slot_];
    oldest_slot_ = NextSlot(oldest_slot_);
    ++dropped_since_sum_;
  }
  // Adding and taking away leaves rounding errors behind, which would show
  // as a faint amplitude in the silence after a loud passage: the sum is
  // made again from the window now and then.
  if (dropped_since_sum_ >= static_cast<std::int64_t>(squares_.size())) {
    sum_of_squares_ = 0;
    std::size_t slot = oldest_slot_;
    for (std::int64_t i = first_in_window_; i < next_in_; ++i) {
      sum_of_squares_ += squares_[slot];
      slot = NextSlot(slot);
    }
    dropped_since_sum_ = 0;
  }
}

}  // namespace morvelin::audio
