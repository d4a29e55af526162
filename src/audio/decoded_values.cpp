#include "decoded_values.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "conversion_error.h"

namespace morvelin::audio {
namespace {

constexpr sf_count_t kBlockFrames = 4096;

// The width of the codes of the integer encodings, which libsndfile hands
// over as ints with the code in the top bits; 0 for the rest, read as
// samples in [-1, 1].
int IntegerCodeBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
      return 32;
    default:
      return 0;
  }
}

struct FileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// libsndfile's messages end in a full stop; ours go on after the reason.
std::string WithoutFullStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// Why libsndfile could not open the input. Where it opens a file on a disk,
// two of its errors say the file does not exist or gives nothing (its
// SFE_BAD_FILE and SFE_BAD_FILE_READ); through these callbacks, which say
// so themselves when the input fails, they mean the sound ended before
// libsndfile could begin it.
std::string OpenFailureReason() {
  constexpr int kNoSuchFile = 7;
  constexpr int kNothingRead = 8;
  const int code = sf_error(nullptr);
  if (code == kNoSuchFile || code == kNothingRead) {
    return "not a sound file it can read (it ends before its first sound: cut short or damaged)";
  }
  return "not a sound file it can read (" + WithoutFullStop(sf_strerror(nullptr)) + ")";
}

}  // namespace

// libsndfile reads the input through these callbacks. A ConversionError of
// the input cannot cross libsndfile's C code: it is kept, libsndfile is told
// that nothing was read, and the error is thrown again once libsndfile has
// returned.
class DecodedValues::Decoder {
 public:
  Decoder(ByteSource& input, std::optional<int> channel) : input_(input) {
    Open();
    if (channel && (*channel < 1 || *channel > info_.channels)) {
      throw ConversionError::CannotDecode(
          input.name(), "no channel " + std::to_string(*channel) + ": the sound has " +
                            std::to_string(info_.channels) +
                            (info_.channels == 1 ? " channel" : " channels"));
    }
    // libsndfile only estimates the length of an MP3 (from its first
    // frame's tag or from its size), and may not know that of a sound cut
    // short (SF_COUNT_MAX): the frames there are are counted instead.
    const bool counted =
        info_.frames == SF_COUNT_MAX || (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (counted) {
      const sf_count_t frames = CountFrames();
      Open();
      info_.frames = frames;
    }
    if (info_.frames <= 0) {
      throw ConversionError::CannotDecode(
          input.name(), counted ? "no sound could be decoded from it: it is cut short or damaged"
                                : "no sound in it: there is nothing to convert");
    }
    if (info_.frames > std::numeric_limits<std::int32_t>::max()) {
      throw ConversionError::CannotDecode(
          input.name(), "too long: " + std::to_string(info_.frames) + " frames, the limit is " +
                            std::to_string(std::numeric_limits<std::int32_t>::max()));
    }
    channel_ = channel ? *channel - 1 : -1;
    code_bits_ = IntegerCodeBits(info_.format);
    if (code_bits_ > 0) {
      lowest_code_ = -std::ldexp(1.0, code_bits_ - 1);
      code_span_ = std::ldexp(1.0, code_bits_) - 1;
    }
    const auto samples = static_cast<std::size_t>(kBlockFrames * info_.channels);
    if (code_bits_ > 0) {
      codes_.resize(samples);
    } else {
      samples_.resize(samples);
    }
    remaining_ = info_.frames;
  }

  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  const SF_INFO& info() const { return info_; }
  std::int64_t not_a_number() const { return not_a_number_; }

  // Made as MapCodes makes a zero code's value, so that the two are equal
  // to the last bit.
  double silence() const { return code_bits_ > 0 ? (0.0 - lowest_code_) / code_span_ : 0.5; }

  std::size_t Read(std::span<double> into) {
    const auto wanted = static_cast<std::size_t>(
        std::min<sf_count_t>(remaining_, static_cast<sf_count_t>(into.size())));
    std::size_t filled = 0;
    while (filled < wanted) {
      const auto frames =
          std::min<sf_count_t>(kBlockFrames, static_cast<sf_count_t>(wanted - filled));
      const sf_count_t got = code_bits_ > 0 ? sf_readf_int(file_.get(), codes_.data(), frames)
                                            : sf_readf_double(file_.get(), samples_.data(), frames);
      RethrowInputError();
      if (got <= 0) {
        std::string reason = "the sound ended after " + std::to_string(info_.frames - remaining_) +
                             " of its " + std::to_string(info_.frames) + " frames";
        if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
          reason += " (" + WithoutFullStop(sf_strerror(file_.get())) + ")";
        }
        throw ConversionError::CannotDecode(input_.name(), reason);
      }
      const std::span<double> out = into.subspan(filled, static_cast<std::size_t>(got));
      if (code_bits_ > 0) {
        MapCodes(out);
      } else {
        MapSamples(out);
      }
      filled += out.size();
      remaining_ -= got;
    }
    return filled;
  }

 private:
  // Opens the input from its start, again after a first reading.
  void Open() {
    file_.reset();
    if (position_ != 0) {
      input_.Seek(0);
      position_ = 0;
    }
    SF_VIRTUAL_IO io{&Length, &Seek, &ReadBytes, &WriteBytes, &Tell};
    info_ = {};
    file_.reset(sf_open_virtual(&io, SFM_READ, &info_, this));
    RethrowInputError();
    if (!file_) throw ConversionError::CannotDecode(input_.name(), OpenFailureReason());
  }

  // Decodes the whole sound to count its frames, up to one past the most
  // it may have.
  sf_count_t CountFrames() {
    std::vector<double> block(static_cast<std::size_t>(kBlockFrames * info_.channels));
    sf_count_t frames = 0;
    for (;;) {
      const sf_count_t got = sf_readf_double(file_.get(), block.data(), kBlockFrames);
      RethrowInputError();
      if (got <= 0 || frames > std::numeric_limits<std::int32_t>::max()) return frames;
      frames += got;
    }
  }

  // The code of each frame (the channel's, or the channels' mean) from the
  // lowest, which gives 0, to the highest, which gives 1.
  // The loops are kept apart so that the common one, a single channel, runs
  // on vectors: it is most of the decoding's time on a long sound.
  void MapCodes(std::span<double> out) const {
    const int shift = 32 - code_bits_;
    const int channels = info_.channels;
    const int* codes = codes_.data();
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
    for (std::size_t i = 0; i < count; ++i) {
      const int* frame = codes + i * static_cast<std::size_t>(channels);
      std::int64_t sum = 0;
      for (int c = 0; c < channels; ++c) sum += frame[c] >> shift;
      values[i] = (static_cast<double>(sum) / channels - lowest) / span;
    }
  }

  // A sample that is not a number (a broken float file) is silence, not
  // the lowest value it would otherwise be held to; infinities are held.
  void MapSamples(std::span<double> out) {
    const int channels = info_.channels;
    const double* frame = samples_.data();
    for (double& value : out) {
      double sample = 0;
      if (channel_ >= 0) {
        sample = Counted(frame[channel_]);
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

  void RethrowInputError() {
    if (input_error_) std::rethrow_exception(std::exchange(input_error_, nullptr));
  }

  template <typename Call>
  sf_count_t Guarded(Call call, sf_count_t on_error) noexcept {
    try {
      return call();
    } catch (...) {
      if (!input_error_) input_error_ = std::current_exception();
      return on_error;
    }
  }

  static Decoder& Of(void* user) { return *static_cast<Decoder*>(user); }

  static sf_count_t Length(void* user) { return Of(user).input_.size(); }

  // libsndfile may look past the end; reads there give nothing.
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    Decoder& d = Of(user);
    return d.Guarded(
        [&]() -> sf_count_t {
          const sf_count_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? d.position_
                                                       : d.input_.size();
          const sf_count_t target = base + offset;
          if (target < 0) return -1;
          if (target <= d.input_.size()) d.input_.Seek(target);
          d.position_ = target;
          return target;
        },
        -1);
  }

  static sf_count_t ReadBytes(void* to, sf_count_t count, void* user) {
    Decoder& d = Of(user);
    return d.Guarded(
        [&]() -> sf_count_t {
          if (count <= 0 || d.position_ >= d.input_.size()) return 0;
          const std::size_t got =
              d.input_.Read({static_cast<std::uint8_t*>(to), static_cast<std::size_t>(count)});
          d.position_ += static_cast<sf_count_t>(got);
          return static_cast<sf_count_t>(got);
        },
        0);
  }

  static sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }

  static sf_count_t Tell(void* user) { return Of(user).position_; }

  ByteSource& input_;
  std::exception_ptr input_error_;
  sf_count_t position_ = 0;
  SF_INFO info_{};
  std::unique_ptr<SNDFILE, FileCloser> file_;
  int channel_ = -1;
  int code_bits_ = 0;
  double lowest_code_ = 0;
  double code_span_ = 1;
  std::vector<int> codes_;
  std::vector<double> samples_;
  sf_count_t remaining_ = 0;
  std::int64_t not_a_number_ = 0;
};

DecodedValues::DecodedValues(ByteSource& input, std::optional<int> channel)
    : decoder_(std::make_unique<Decoder>(input, channel)) {}

DecodedValues::~DecodedValues() = default;

std::int64_t DecodedValues::size() const { return decoder_->info().frames; }

double DecodedValues::silence() const { return decoder_->silence(); }

double DecodedValues::rate() const { return decoder_->info().samplerate; }

int DecodedValues::channels() const { return decoder_->info().channels; }

std::int64_t DecodedValues::not_a_number_samples() const { return decoder_->not_a_number(); }

std::size_t DecodedValues::Read(std::span<double> into) { return decoder_->Read(into); }

}  // namespace morvelin::audio
