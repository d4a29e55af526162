#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/decibels.h"
#include "audio/follow.h"
#include "audio/smoother.h"
#include "audio/value_stream.h"

namespace morvelin::audio {

// The amplitude of a waveform instead of its shape: for each frame, the peak
// of |s| or the root mean square of s over a window centred on the frame,
// where s = (v - z) / max(z, 1 - z) is the signed sample of the waveform's
// value v around its silence z: 2v - 1 where z is 0.5, code / 2^(B-1) for an
// integer encoding of B bits. One value per frame, in [0, 1]; 0 is silence,
// exactly so for the waveform's silence. At the ends the window holds only the
// frames that exist. Memory grows with the window, not with the sound, and
// never beyond the sound's frames: a window longer than the sound covers all
// of it. The level is then smoothed as `smoothing` asks, and put in decibels
// where asked, in the same loop.
class AmplitudeFollower final : public ValueStream {
 public:
  // The most frames a window holds, whatever rate a header claims: 10 s
  // (the longest --window) at up to 384 kHz. They are held in memory, 8
  // bytes each for the RMS and up to 16 for the peak: 64 MiB at most.
  static constexpr std::int64_t kMostWindowFrames = std::int64_t{1} << 22;

  // `waveform` stays the caller's and outlives the follower. The window is
  // `window_seconds` long (> 0), rounded to whole frames, at least one.
  // Throws ConversionError naming `input_name` when the window would hold
  // more than kMostWindowFrames of the sound's frames at its rate: a window
  // longer than a short sound holds only its frames. With `decibels`, the
  // (smoothed) level is given on that scale.
  AmplitudeFollower(ValueStream& waveform, audio::Follow follow, double window_seconds,
                    const Smoothing& smoothing = {}, const std::string& input_name = {},
                    std::optional<DecibelScale> decibels = std::nullopt);

  std::int64_t size() const override { return waveform_.size(); }
  double rate() const override { return waveform_.rate(); }
  double silence() const override { return 0; }
  std::size_t Read(std::span<double> into) override;

  // The window's length, at most 2n - 1 for a sound of n frames: any
  // longer window gives the same amplitudes.
  std::int64_t window_frames() const { return before_ + 1 + after_; }
  Reach reach() const { return {.before = before_, .after = after_}; }

 private:
  std::size_t ReadMiddleRms(std::span<double> into, std::size_t filled, std::int64_t last);
  double NextSample();
  void Take(std::int64_t index, double sample);
  void DropBefore(std::int64_t first);

  ValueStream& waveform_;
  audio::Follow follow_;
  double silence_;       // of the waveform
  double per_reach_;     // 1 over the reach from the silence to the further end of [0, 1]
  std::int64_t before_;  // frames of the window before its centre
  std::int64_t after_;   // and after it
  std::int64_t next_in_ = 0;
  std::int64_t next_out_ = 0;
  std::int64_t first_in_window_ = 0;

  std::vector<double> block_;
  std::size_t block_used_ = 0;
  std::size_t block_held_ = 0;

  // Peak: the frames that may still be the window's largest |s|, their
  // |s| falling from front to back.
  std::deque<std::pair<std::int64_t, double>> peaks_;
  // Root mean square: s squared of each frame in the window, in a ring
  // (frame i in slot i modulo its length, counted along rather than divided,
  // as a division per frame would outweigh the rest of the loop), and their
  // sum.
  std::size_t NextSlot(std::size_t slot) const {
    return slot + 1 == squares_.size() ? 0 : slot + 1;
  }
  std::vector<double> squares_;
  std::size_t oldest_slot_ = 0;  // first_in_window_'s
  std::size_t newest_slot_ = 0;  // next_in_'s
  double sum_of_squares_ = 0;
  std::int64_t dropped_since_sum_ = 0;

  std::optional<Smoother> smoother_;
  std::optional<DecibelScale> decibels_;
};

}  // namespace morvelin::audio
