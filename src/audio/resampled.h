#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/value_stream.h"

namespace morvelin::audio {

// The values of a stream resampled to exactly `count` values over the same
// duration, band-limited with libsoxr so that nothing above the new rate's
// Nyquist frequency folds back as aliasing: value i stands for the source at
// time i * duration / count. Beyond its ends the source holds its first and
// its last value, so a sound that stays at one level gives it at every point.
// Memory does not grow with the source.
class Resampled final : public ValueStream {
 public:
  // `source` stays the caller's and outlives the stream; count >= 1.
  Resampled(ValueStream& source, std::int64_t count);
  ~Resampled() override;
  Resampled(const Resampled&) = delete;
  Resampled& operator=(const Resampled&) = delete;

  std::int64_t size() const override { return count_; }
  double rate() const override;
  double silence() const override { return source_.silence(); }
  std::size_t Read(std::span<double> into) override;

  // How many libsoxr resamplers run one after the other: a ratio beyond
  // 256 either way is split into steps of at most 256, which libsoxr does
  // much faster.
  std::size_t stage_count() const { return stages_.size(); }
  // How many values the steps have filtered so far, the held ones past the
  // input's end included: the work done.
  std::int64_t values_filtered() const;

 private:
  class Stage;

  ValueStream& source_;
  std::int64_t count_;
  std::int64_t given_ = 0;
  std::vector<std::unique_ptr<Stage>> stages_;
};

}  // namespace morvelin::audio
