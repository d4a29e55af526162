#include "audio/decoded_values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "audio/sound_decoder.h"
#include "audio/sound_libraries.h"

namespace morvelin::audio {

const bool kBuiltWithSoundLibraries = true;

// The sound's frames as values: each frame's code or sample (the channel's,
// or the channels' linked) mapped to [0, 1].
class DecodedValues::Decoder {
 public:
  Decoder(envelope::ByteSource& input, std::optional<int> channel, ChannelLink link)
      : sound_(OpenSoundDecoder(input, channel)),
        channel_(channel ? *channel - 1 : -1),
        channels_(sound_->channels()),
        link_(channels_ > 1 ? link : ChannelLink::kMean),
        code_bits_(sound_->code_bits()),
        remaining_(sound_->frames()) {
    if (code_bits_ > 0) {
      lowest_code_ = -std::ldexp(1.0, code_bits_ - 1);
      code_span_ = std::ldexp(1.0, code_bits_) - 1;
    }
  }

  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  const SoundDecoder& sound() const { return *sound_; }
  std::int64_t not_a_number() const { return not_a_number_; }

  // Made as MapCodes makes a zero code's value, so that the two are equal
  // to the last bit.
  double silence() const { return code_bits_ > 0 ? (0.0 - lowest_code_) / code_span_ : 0.5; }

  // How many of the next `count` frames the decoder passed without decoding
  // them; -1 where it cannot seek.
  std::int64_t SkipTo(std::int64_t count) {
    const std::int64_t skipped = std::min(count, remaining_);
    if (!sound_->SkipTo(sound_->frames() - remaining_ + skipped)) return -1;
    remaining_ -= skipped;
    return skipped;
  }

  std::size_t Read(std::span<double> into) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining_, static_cast<std::int64_t>(into.size())));
    std::size_t filled = 0;
    while (filled < wanted) {
      const DecodedBlock block = sound_->Read(
          std::min<std::int64_t>(kBlockFrames, static_cast<std::int64_t>(wanted - filled)));
      const std::span<double> out = into.subspan(filled, static_cast<std::size_t>(block.frames));
      if (code_bits_ > 0) {
        MapCodes(block.codes, out);
      } else {
        MapSamples(block.samples, out);
      }
      filled += out.size();
      remaining_ -= block.frames;
    }
    return filled;
  }

 private:
  // The code of each frame (the channel's, or the channels' linked) from the
  // lowest, which gives 0, to the highest, which gives 1.
  // The loops are kept apart so that the common one, a single channel, runs
  // on vectors: it is most of the decoding's time on a long sound.
  void MapCodes(std::span<const int> block, std::span<double> out) const {
    const int shift = 32 - code_bits_;
    const int channels = channels_;
    const int* codes = block.data();
    const double lowest = lowest_code_;
    const double span = code_span_;
    double* values = out.data();
    const std::size_t count = out.size();
    if (channels == 1 || channel_ >= 0) {
      const int* channel = codes + std::max(channel_, 0);
      if (channels == 1) {
        for (std::size_t i = 0; i < count; ++i) {
          values[i] = (static_cast<double>(channel[i] >> shift) - lowest) / span;
        }
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          const int code = channel[i * static_cast<std::size_t>(channels)] >> shift;
          values[i] = (static_cast<double>(code) - lowest) / span;
        }
      }
      return;
    }
    if (channels == 2) {
      LinkCodes<2>(link_, codes, channels, shift, lowest, span, values, count);
    } else {
      LinkCodes<0>(link_, codes, channels, shift, lowest, span, values, count);
    }
  }

  // Each frame's codes made one by `link`, for a number of channels known
  // when compiling (2, the common pair, whose loops then run on vectors) or
  // not (0: `channels`).
  template <int kChannels>
  static void LinkCodes(ChannelLink link, const int* codes, int channels, int shift, double lowest,
                        double span, double* values, std::size_t count) {
    const int n = kChannels > 0 ? kChannels : channels;
    const auto stride = static_cast<std::size_t>(n);
    // A product where the mean's loop divides: the linked values are new,
    // and a division per frame is much of such a loop's time. Taken from
    // the silence, which a frame of zero codes then gives exactly.
    const double per_span = 1 / span;
    const double silence = (0.0 - lowest) / span;
    if (link == ChannelLink::kMax) {
      for (std::size_t i = 0; i < count; ++i) {
        const int* frame = codes + i * stride;
        // In doubles, exact for every code, so that the loop runs on vectors.
        double largest = 0;
        for (int c = 0; c < n; ++c) {
          largest = std::max(largest, std::abs(static_cast<double>(frame[c] >> shift)));
        }
        values[i] = silence - largest * per_span;
      }
    } else if (link == ChannelLink::kPower) {
      for (std::size_t i = 0; i < count; ++i) {
        const int* frame = codes + i * stride;
        double squares = 0;
        for (int c = 0; c < n; ++c) {
          const auto code = static_cast<double>(frame[c] >> shift);
          squares += code * code;
        }
        values[i] = silence - std::sqrt(squares / n) * per_span;
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        const int* frame = codes + i * stride;
        std::int64_t sum = 0;
        for (int c = 0; c < n; ++c) sum += frame[c] >> shift;
        values[i] = (static_cast<double>(sum) / n - lowest) / span;
      }
    }
  }

  // A sample that is not a number (a broken float file) is silence, not
  // the lowest value it would otherwise be held to; infinities are held.
  void MapSamples(std::span<const double> block, std::span<double> out) {
    const int channels = channels_;
    const double* frame = block.data();
    for (double& value : out) {
      double sample = 0;
      if (channel_ >= 0) {
        sample = Counted(frame[channel_]);
      } else if (link_ == ChannelLink::kMax) {
        for (int c = 0; c < channels; ++c) sample = std::max(sample, std::abs(Counted(frame[c])));
        sample = -sample;
      } else if (link_ == ChannelLink::kPower) {
        for (int c = 0; c < channels; ++c) {
          const double counted = Counted(frame[c]);
          sample += counted * counted;
        }
        sample = -std::sqrt(sample / channels);
      } else {
        for (int c = 0; c < channels; ++c) sample += Counted(frame[c]);
        sample /= channels;
      }
      value = ClampToUnit((sample + 1) / 2);
      frame += channels;
    }
  }

  double Counted(double sample) {
    if (!std::isnan(sample)) return sample;
    ++not_a_number_;
    return 0;
  }

  std::unique_ptr<SoundDecoder> sound_;
  int channel_;
  int channels_;
  ChannelLink link_;
  int code_bits_;
  double lowest_code_ = 0;
  double code_span_ = 1;
  std::int64_t remaining_;
  std::int64_t not_a_number_ = 0;
};

DecodedValues::DecodedValues(envelope::ByteSource& input, std::optional<int> channel,
                             ChannelLink link)
    : decoder_(std::make_unique<Decoder>(input, channel, link)) {}

DecodedValues::~DecodedValues() = default;

std::int64_t DecodedValues::size() const { return decoder_->sound().frames(); }

double DecodedValues::silence() const { return decoder_->silence(); }

double DecodedValues::rate() const { return decoder_->sound().rate(); }

int DecodedValues::channels() const { return decoder_->sound().channels(); }

std::int64_t DecodedValues::not_a_number_samples() const { return decoder_->not_a_number(); }

std::size_t DecodedValues::Read(std::span<double> into) { return decoder_->Read(into); }

std::int64_t DecodedValues::Skip(std::int64_t count) {
  const std::int64_t skipped = decoder_->SkipTo(count);
  return skipped >= 0 ? skipped : ValueStream::Skip(count);
}

}  // namespace morvelin::audio
