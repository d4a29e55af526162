#include "amplitude_follower.h"

#include <algorithm>
#include <cmath>

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockFrames = 4096;

}  // namespace

AmplitudeFollower::AmplitudeFollower(ValueStream& waveform, Follow follow, double window_seconds)
    : waveform_(waveform),
      follow_(follow),
      silence_(waveform.silence()),
      reach_(std::max(silence_, 1 - silence_)),
      block_(kBlockFrames) {
  // From 2n - 1 frames on, the window of every frame holds all n frames of
  // the sound, so a longer one changes nothing; taking it in double first
  // keeps a huge window from overflowing.
  const std::int64_t sound = waveform.size();
  const double asked = window_seconds * waveform.rate();
  const std::int64_t whole = std::max<std::int64_t>(1, 2 * sound - 1);
  const std::int64_t frames =
      asked < static_cast<double>(whole) ? std::max<std::int64_t>(1, std::llround(asked)) : whole;
  before_ = (frames - 1) / 2;
  after_ = frames - 1 - before_;
  // At most the sound's frames are ever in the window at once.
  if (follow_ == Follow::kRms) {
    squares_.assign(static_cast<std::size_t>(std::clamp<std::int64_t>(sound, 1, frames)), 0.0);
  }
}

std::size_t AmplitudeFollower::Read(std::span<double> into) {
  const std::int64_t last = size() - 1;
  std::size_t filled = 0;
  for (; filled < into.size() && next_out_ <= last; ++filled, ++next_out_) {
    // Dropping before taking: a frame that enters has the slot of the one
    // that leaves.
    DropBefore(std::max<std::int64_t>(0, next_out_ - before_));
    const std::int64_t window_end = std::min(next_out_ + after_, last);
    while (next_in_ <= window_end) {
      Take(next_in_, NextSample());
      ++next_in_;
    }
    into[filled] = Amplitude();
  }
  return filled;
}

// A waveform that ends early is taken to go on in silence.
double AmplitudeFollower::NextSample() {
  if (block_used_ == block_held_) {
    block_held_ = waveform_.Read(block_);
    block_used_ = 0;
    if (block_held_ == 0) return 0;
  }
  return (block_[block_used_++] - silence_) / reach_;
}

void AmplitudeFollower::Take(std::int64_t index, double sample) {
  if (follow_ == Follow::kPeak) {
    const double magnitude = std::abs(sample);
    while (!peaks_.empty() && peaks_.back().second <= magnitude) peaks_.pop_back();
    peaks_.emplace_back(index, magnitude);
    return;
  }
  const double square = sample * sample;
  squares_[static_cast<std::size_t>(index) % squares_.size()] = square;
  sum_of_squares_ += square;
}

void AmplitudeFollower::DropBefore(std::int64_t first) {
  if (follow_ == Follow::kPeak) {
    while (!peaks_.empty() && peaks_.front().first < first) peaks_.pop_front();
    first_in_window_ = first;
    return;
  }
  for (; first_in_window_ < first; ++first_in_window_) {
    sum_of_squares_ -= squares_[static_cast<std::size_t>(first_in_window_) % squares_.size()];
    ++dropped_since_sum_;
  }
  // Adding and taking away leaves rounding errors behind, which would show
  // as a faint amplitude in the silence after a loud passage: the sum is
  // made again from the window now and then.
  if (dropped_since_sum_ >= static_cast<std::int64_t>(squares_.size())) {
    sum_of_squares_ = 0;
    for (std::int64_t i = first_in_window_; i < next_in_; ++i) {
      sum_of_squares_ += squares_[static_cast<std::size_t>(i) % squares_.size()];
    }
    dropped_since_sum_ = 0;
  }
}

double AmplitudeFollower::Amplitude() const {
  if (follow_ == Follow::kPeak) return peaks_.front().second;
  const auto frames = static_cast<double>(next_in_ - first_in_window_);
  return ClampToUnit(std::sqrt(std::max(0.0, sum_of_squares_) / frames));
}

}  // namespace morvelin::audio
