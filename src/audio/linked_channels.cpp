#include "audio/linked_channels.h"

#include <algorithm>
#include <cmath>

namespace morvelin::audio {

LinkedChannels::LinkedChannels(std::vector<ValueStream*> channels, ChannelLink link)
    : channels_(std::move(channels)),
      link_(link),
      silence_(channels_.front()->silence()),
      reach_(std::max(silence_, 1 - silence_)) {}

std::size_t LinkedChannels::Read(std::span<double> into) {
  block_.resize(into.size());
  linked_.assign(into.size(), 0.0);
  // The channels have one length, so each gives as many as the first.
  std::size_t given = into.size();
  for (ValueStream* channel : channels_) {
    given = std::min(given, channel->Read(block_));
    for (std::size_t i = 0; i < given; ++i) {
      const double sample = (block_[i] - silence_) / reach_;
      linked_[i] = link_ == ChannelLink::kMax ? std::max(linked_[i], std::abs(sample))
                                              : linked_[i] + sample * sample;
    }
  }
  const auto count = static_cast<double>(channels_.size());
  for (std::size_t i = 0; i < given; ++i) {
    const double magnitude =
        link_ == ChannelLink::kMax ? linked_[i] : std::sqrt(linked_[i] / count);
    into[i] = ClampToUnit(silence_ - std::min(magnitude, 1.0) * reach_);
  }
  return given;
}

}  // namespace morvelin::audio
