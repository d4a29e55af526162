#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/decoded_values.h"
#include "audio/value_stream.h"

namespace morvelin::audio {

// A sound's channels, each a stream of its own (a band of it, say), made one
// for a follower as the decoder links them: each frame the negative sample
// -m of the channels' largest magnitude m or of their power, the root of
// their mean square, around the first channel's silence. The channels have
// the same length, rate and silence. Memory does not grow with the sound.
class LinkedChannels final : public ValueStream {
 public:
  // The channels stay the caller's and outlive the stream; at least one.
  // `link` is kMax or kPower.
  LinkedChannels(std::vector<ValueStream*> channels, ChannelLink link);

  std::int64_t size() const override { return channels_.front()->size(); }
  double rate() const override { return channels_.front()->rate(); }
  double silence() const override { return silence_; }
  std::size_t Read(std::span<double> into) override;

 private:
  std::vector<ValueStream*> channels_;
  ChannelLink link_;
  double silence_;
  double reach_;  // from the silence to the further end of [0, 1]
  std::vector<double> block_;
  std::vector<double> linked_;  // each frame's largest magnitude, or sum of squares
};

}  // namespace morvelin::audio
