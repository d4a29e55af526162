#include "audio/decoded_values.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/sound_libraries.h"
#include "envelope/conversion_error.h"

namespace morvelin::audio {

const bool kBuiltWithSoundLibraries = true;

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

// The bytes of one sample of the encodings whose samples all take the same
// bytes in the file, whatever they hold; 0 for the rest (the compressed
// ones).
int BytesPerSample(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// Where a header says its sound's bytes are, and how many it says there are.
struct DeclaredData {
  std::int64_t offset = 0;
  std::int64_t bytes = 0;
};

// A length in a header from this on is not a length: a tool writing to a
// pipe cannot go back to fill it in, and leaves 0xFFFFFFFF there (AU's
// "unknown size"; others' WAV), 0x7FFFF000 (sox's WAV) or 0x7F000008 (sox's
// AIFF). So is 0 (a WAV that was never closed, say).
constexpr std::int64_t kOpenLength = 0x7F000000;

// A header's fields, read at their offsets.
class HeaderReader {
 public:
  explicit HeaderReader(envelope::ByteSource& input) : input_(input) {}

  // The bytes at `offset`; false where the input ends before them.
  bool Read(std::int64_t offset, std::span<std::uint8_t> into) {
    if (offset < 0 || offset + std::ssize(into) > input_.size()) return false;
    input_.Seek(offset);
    return input_.Read(into) == into.size();
  }

  // A 32-bit number at `offset`, in either byte order.
  std::optional<std::int64_t> Number(std::int64_t offset, bool big_endian) {
    std::array<std::uint8_t, 4> b{};
    if (!Read(offset, b)) return std::nullopt;
    if (!big_endian) std::reverse(b.begin(), b.end());
    return (std::int64_t{b[0]} << 24) | (std::int64_t{b[1]} << 16) | (std::int64_t{b[2]} << 8) |
           std::int64_t{b[3]};
  }

  bool Has(std::int64_t offset, std::string_view tag) {
    std::array<std::uint8_t, 4> b{};
    return tag.size() == b.size() && Read(offset, b) &&
           std::memcmp(b.data(), tag.data(), b.size()) == 0;
  }

 private:
  envelope::ByteSource& input_;
};

// The chunk `id` of a RIFF (WAV) or IFF (AIFF) file, its chunks after the
// first 12 bytes: where its bytes begin and how many it says it has.
std::optional<DeclaredData> FindChunk(HeaderReader& header, std::string_view id, bool big_endian) {
  constexpr int kMostChunks = 1000;
  std::int64_t at = 12;
  for (int i = 0; i < kMostChunks; ++i) {
    const std::optional<std::int64_t> size = header.Number(at + 4, big_endian);
    if (!size) return std::nullopt;
    if (header.Has(at, id)) return DeclaredData{at + 8, *size};
    at += 8 + *size + (*size & 1);
  }
  return std::nullopt;
}

// The sound's bytes as a WAV, AIFF or AU header declares them; none for
// other files, and where the header leaves the length open. Moves the input.
std::optional<DeclaredData> DeclaredSoundData(envelope::ByteSource& input, int format) {
  HeaderReader header(input);
  std::optional<DeclaredData> data;
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: {
      const bool big_endian = header.Has(0, "RIFX");
      if ((big_endian || header.Has(0, "RIFF")) && header.Has(8, "WAVE")) {
        data = FindChunk(header, "data", big_endian);
      }
      break;
    }
    case SF_FORMAT_AIFF: {
      if (!header.Has(0, "FORM") || !(header.Has(8, "AIFF") || header.Has(8, "AIFC"))) break;
      // SSND: an offset and a block size, then the sound from the offset on.
      const std::optional<DeclaredData> chunk = FindChunk(header, "SSND", true);
      const std::optional<std::int64_t> offset =
          chunk ? header.Number(chunk->offset, true) : std::nullopt;
      if (!offset || chunk->bytes >= kOpenLength || *offset > chunk->bytes - 8) break;
      data = DeclaredData{chunk->offset + 8 + *offset, chunk->bytes - 8 - *offset};
      break;
    }
    case SF_FORMAT_AU: {
      const bool big_endian = header.Has(0, ".snd");
      if (!big_endian && !header.Has(0, "dns.")) break;
      const std::optional<std::int64_t> offset = header.Number(4, big_endian);
      const std::optional<std::int64_t> bytes = header.Number(8, big_endian);
      if (offset && bytes) data = DeclaredData{*offset, *bytes};
      break;
    }
    default:
      break;
  }
  if (data && (data->bytes == 0 || data->bytes >= kOpenLength)) return std::nullopt;
  return data;
}

// Where a WAV file's data chunk gives its length as 0 while bytes follow
// it; none for other files. Moves the input.
std::optional<std::int64_t> WavZeroLengthField(envelope::ByteSource& input) {
  HeaderReader header(input);
  const bool big_endian = header.Has(0, "RIFX");
  if (!(big_endian || header.Has(0, "RIFF")) || !header.Has(8, "WAVE")) return std::nullopt;
  const std::optional<DeclaredData> data = FindChunk(header, "data", big_endian);
  if (!data || data->bytes != 0 || data->offset >= input.size()) return std::nullopt;
  return data->offset - 4;
}

// libmpg123's handle, closed and freed together.
struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

// An MP3 decoded with libmpg123 from the input, as gapless players decode
// it: the encoder's delay and padding that the LAME or Xing tag in its first
// frame states are left out (libmpg123's MPG123_GAPLESS). An MP3 without
// that tag that LAME made (it leaves its name in the frames' spare bytes,
// as sox's MP3 files have it) loses LAME's delay at its start: 576 frames
// of the encoder's and the 529 of a layer III decoder's synthesis; its
// padding, which no tag states, stays at its end (less than one MP3 frame
// of 1152). libsndfile left the delay in (1105 frames: 25 ms at 44.1 kHz).
class Mp3Decoder {
 public:
  static constexpr std::int64_t kLameDelay = 576 + 529;

  // Decodes the whole sound to count its frames, up to one past the most
  // it may have (libsndfile only estimates them, from the tag or the
  // size), then opens it again at its start.
  Mp3Decoder(envelope::ByteSource& input, std::size_t block_frames)
      : input_(input), block_frames_(block_frames) {
    scanning_ = true;
    Open();
    std::int64_t frames = 0;
    for (std::size_t got; (got = Decode(block_frames_)) > 0;) {
      frames += static_cast<std::int64_t>(got);
      if (frames > std::numeric_limits<std::int32_t>::max()) break;
    }
    scanning_ = false;
    long delay = -1;  // libmpg123's type
    if (mpg123_getstate(handle_.get(), MPG123_ENC_DELAY, &delay, nullptr) != MPG123_OK) delay = -1;
    mpg123_frameinfo2 frame{};
    const bool layer_three = mpg123_info(handle_.get(), &frame) == MPG123_OK && frame.layer == 3;
    if (delay < 0 && layer_three && lame_named_) skip_ = kLameDelay;
    frames_ = std::max<std::int64_t>(0, frames - skip_);
    const long rate = rate_;
    const int channels = channels_;
    Open();
    if (rate_ != rate || channels_ != channels) {
      throw envelope::ConversionError::CannotDecode(input_.name(), "it changed while it was read");
    }
    for (std::int64_t skipped = 0; skipped < skip_;) {
      const std::size_t got = Decode(static_cast<std::size_t>(
          std::min<std::int64_t>(skip_ - skipped, static_cast<std::int64_t>(block_frames_))));
      if (got == 0) break;
      skipped += static_cast<std::int64_t>(got);
    }
  }

  int rate() const { return static_cast<int>(rate_); }
  int channels() const { return channels_; }
  std::int64_t frames() const { return frames_; }

  // Up to `frames` frames (at most the block's) into `into`, their channels
  // interleaved; fewer only at the sound's end.
  sf_count_t Read(double* into, sf_count_t frames) {
    const std::size_t got = Decode(static_cast<std::size_t>(frames));
    const std::size_t samples = got * static_cast<std::size_t>(channels_);
    std::copy_n(floats_.data(), samples, into);
    return static_cast<sf_count_t>(got);
  }

 private:
  // A handle on the input from its start, its first frame read.
  void Open() {
    static const int initialised = mpg123_init();
    int error = initialised;
    handle_.reset();
    handle_.reset(mpg123_new(nullptr, &error));
    if (!handle_) Fail(mpg123_plain_strerror(error));
    mpg123_handle* handle = handle_.get();
    // Floats at the sound's own rate, whatever the channels; no notes of
    // libmpg123's own on standard error.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
      mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(handle, &ReadBytes, &SeekBytes, nullptr) != MPG123_OK) {
      Fail(mpg123_strerror(handle));
    }
    if (input_.position() != 0) input_.Seek(0);
    position_ = 0;
    const int opened = mpg123_open_handle(handle, this);
    RethrowInputError();
    if (opened != MPG123_OK) Fail(mpg123_strerror(handle));
    int encoding = 0;
    const int format = mpg123_getformat(handle, &rate_, &channels_, &encoding);
    RethrowInputError();
    if (format != MPG123_OK || channels_ < 1 || encoding != MPG123_ENC_FLOAT_32) {
      Fail(format != MPG123_OK ? mpg123_strerror(handle) : "no float samples");
    }
    // Whatever a later frame says, this format it is.
    mpg123_format_none(handle);
    mpg123_format(handle, rate_, channels_, MPG123_ENC_FLOAT_32);
    floats_.resize(block_frames_ * static_cast<std::size_t>(channels_));
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw envelope::ConversionError::CannotDecode(input_.name(),
                                                  "not a sound file it can read (" + why + ")");
  }

  // Up to `frames` frames into floats_; 0 at the end. Damage that libmpg123
  // cannot get past ends the sound there, as it ended it for libsndfile.
  std::size_t Decode(std::size_t frames) {
    const std::size_t frame_bytes = sizeof(float) * static_cast<std::size_t>(channels_);
    const std::size_t wanted = std::min(frames, block_frames_) * frame_bytes;
    auto* const bytes = reinterpret_cast<unsigned char*>(floats_.data());
    std::size_t filled = 0;
    for (int idle = 0; filled < wanted && idle < 1000;) {
      std::size_t done = 0;
      const int result = mpg123_read(handle_.get(), bytes + filled, wanted - filled, &done);
      RethrowInputError();
      filled += done;
      idle = done == 0 ? idle + 1 : 0;
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    return filled / frame_bytes;
  }

  // Whether LAME named itself in the bytes read so far.
  void Scan(const std::uint8_t* bytes, std::size_t count) {
    if (lame_named_ || count == 0) return;
    constexpr std::string_view kName = "LAME";
    const std::string_view read(reinterpret_cast<const char*>(bytes), count);
    std::string across = tail_;
    across.append(read.substr(0, kName.size() - 1));
    lame_named_ =
        read.find(kName) != std::string_view::npos || across.find(kName) != std::string::npos;
    tail_.append(read.substr(read.size() - std::min(read.size(), kName.size() - 1)));
    tail_.erase(0, tail_.size() - std::min(tail_.size(), kName.size() - 1));
  }

  void RethrowInputError() {
    if (input_error_) std::rethrow_exception(std::exchange(input_error_, nullptr));
  }

  static Mp3Decoder& Of(void* handle) { return *static_cast<Mp3Decoder*>(handle); }

  // A ConversionError of the input cannot cross libmpg123's C code: it is
  // kept, libmpg123 is told that reading failed, and it is thrown again
  // once libmpg123 has returned.
  static mpg123_ssize_t ReadBytes(void* handle, void* to, std::size_t count) {
    Mp3Decoder& d = Of(handle);
    try {
      if (count == 0 || d.position_ >= d.input_.size()) return 0;
      auto* const bytes = static_cast<std::uint8_t*>(to);
      const std::size_t got = d.input_.Read({bytes, count});
      d.position_ += static_cast<std::int64_t>(got);
      if (d.scanning_) d.Scan(bytes, got);
      return static_cast<mpg123_ssize_t>(got);
    } catch (...) {
      if (!d.input_error_) d.input_error_ = std::current_exception();
      return -1;
    }
  }

  static off_t SeekBytes(void* handle, off_t offset, int whence) {
    Mp3Decoder& d = Of(handle);
    try {
      const std::int64_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? d.position_
                                                     : d.input_.size();
      const std::int64_t target = base + offset;
      if (target < 0 || target > d.input_.size()) return -1;
      d.input_.Seek(target);
      d.position_ = target;
      return static_cast<off_t>(target);
    } catch (...) {
      if (!d.input_error_) d.input_error_ = std::current_exception();
      return -1;
    }
  }

  envelope::ByteSource& input_;
  std::size_t block_frames_;
  std::vector<float> floats_;
  std::unique_ptr<mpg123_handle, Mpg123Deleter> handle_;
  std::exception_ptr input_error_;
  std::int64_t position_ = 0;
  long rate_ = 0;  // libmpg123's type
  int channels_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t skip_ = 0;
  bool scanning_ = false;
  bool lame_named_ = false;
  std::string tail_;
};

}  // namespace

// libsndfile reads the input through these callbacks. A ConversionError of
// the input cannot cross libsndfile's C code: it is kept, libsndfile is told
// that nothing was read, and the error is thrown again once libsndfile has
// returned.
class DecodedValues::Decoder {
 public:
  Decoder(envelope::ByteSource& input, std::optional<int> channel) : input_(input) {
    // As the bytes' path says it: libsndfile would not know the format.
    if (input.size() == 0) throw envelope::ConversionError::Empty(input.name());
    // libsndfile reads a WAV whose data chunk says 0 bytes (never closed,
    // or written to a pipe) as no sound, and one that says 0xFFFFFFFF as the
    // rest of the file: it is told the second.
    open_length_at_ = WavZeroLengthField(input_);
    input_.Seek(0);
    Open();
    // An MP3 is decoded with libmpg123 itself, which counts its frames.
    const bool mpeg = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (mpeg) {
      file_.reset();
      mp3_.emplace(input_, static_cast<std::size_t>(kBlockFrames));
      info_.samplerate = mp3_->rate();
      info_.channels = mp3_->channels();
      info_.frames = mp3_->frames();
    }
    if (channel && (*channel < 1 || *channel > info_.channels)) {
      throw envelope::ConversionError::CannotDecode(
          input.name(), "no channel " + std::to_string(*channel) + ": the sound has " +
                            std::to_string(info_.channels) +
                            (info_.channels == 1 ? " channel" : " channels"));
    }
    // libsndfile may not know the length of a sound cut short
    // (SF_COUNT_MAX): the frames there are are counted instead.
    const bool counted = mpeg || info_.frames == SF_COUNT_MAX;
    if (info_.frames == SF_COUNT_MAX) {
      const sf_count_t frames = CountFrames();
      Open();
      info_.frames = frames;
    } else if (!mpeg) {
      CheckDeclaredLength();
    }
    if (info_.frames <= 0) {
      throw envelope::ConversionError::CannotDecode(
          input.name(), counted ? "no sound could be decoded from it: it is cut short or damaged"
                                : "no sound in it: there is nothing to convert");
    }
    if (info_.frames > std::numeric_limits<std::int32_t>::max()) {
      throw envelope::ConversionError::CannotDecode(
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
      const sf_count_t got = mp3_ ? mp3_->Read(samples_.data(), frames)
                             : code_bits_ > 0
                                 ? sf_readf_int(file_.get(), codes_.data(), frames)
                                 : sf_readf_double(file_.get(), samples_.data(), frames);
      RethrowInputError();
      if (got <= 0) {
        std::string reason = EndedAfter(info_.frames - remaining_, info_.frames);
        if (file_ && sf_error(file_.get()) != SF_ERR_NO_ERROR) {
          reason += " (" + WithoutFullStop(sf_strerror(file_.get())) + ")";
        }
        throw envelope::ConversionError::CannotDecode(input_.name(), reason);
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
    if (!file_) throw envelope::ConversionError::CannotDecode(input_.name(), OpenFailureReason());
  }

  static std::string EndedAfter(sf_count_t frames, sf_count_t of) {
    return "the sound ended after " + std::to_string(frames) + " of its " + std::to_string(of) +
           " frames";
  }

  // libsndfile takes a WAV, AIFF or AU file cut short for a shorter sound:
  // the length its header declares is compared with the bytes there are.
  // Only where libsndfile found as many frames as those bytes hold, so that
  // the header is read as libsndfile read it.
  void CheckDeclaredLength() {
    const int frame_bytes = BytesPerSample(info_.format) * info_.channels;
    if (frame_bytes <= 0) return;
    const std::int64_t at = input_.position();
    const std::optional<DeclaredData> declared = DeclaredSoundData(input_, info_.format);
    input_.Seek(at);
    if (!declared || declared->offset + declared->bytes <= input_.size()) return;
    const std::int64_t there = std::max<std::int64_t>(0, input_.size() - declared->offset);
    const std::int64_t frames = declared->bytes / frame_bytes;
    if (info_.frames != there / frame_bytes || info_.frames >= frames) return;
    throw envelope::ConversionError::CannotDecode(input_.name(), EndedAfter(info_.frames, frames));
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
          auto* const bytes = static_cast<std::uint8_t*>(to);
          const std::size_t got = d.input_.Read({bytes, static_cast<std::size_t>(count)});
          // The open length, 0, told as the other open length.
          if (d.open_length_at_) {
            for (sf_count_t i = 0; i < 4; ++i) {
              const sf_count_t at = *d.open_length_at_ + i - d.position_;
              if (at >= 0 && at < static_cast<sf_count_t>(got)) bytes[at] = 0xFF;
            }
          }
          d.position_ += static_cast<sf_count_t>(got);
          return static_cast<sf_count_t>(got);
        },
        0);
  }

  static sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }

  static sf_count_t Tell(void* user) { return Of(user).position_; }

  envelope::ByteSource& input_;
  std::exception_ptr input_error_;
  sf_count_t position_ = 0;
  std::optional<sf_count_t> open_length_at_;
  SF_INFO info_{};
  std::unique_ptr<SNDFILE, FileCloser> file_;
  std::optional<Mp3Decoder> mp3_;
  int channel_ = -1;
  int code_bits_ = 0;
  double lowest_code_ = 0;
  double code_span_ = 1;
  std::vector<int> codes_;
  std::vector<double> samples_;
  sf_count_t remaining_ = 0;
  std::int64_t not_a_number_ = 0;
};

DecodedValues::DecodedValues(envelope::ByteSource& input, std::optional<int> channel)
    : decoder_(std::make_unique<Decoder>(input, channel)) {}

DecodedValues::~DecodedValues() = default;

std::int64_t DecodedValues::size() const { return decoder_->info().frames; }

double DecodedValues::silence() const { return decoder_->silence(); }

double DecodedValues::rate() const { return decoder_->info().samplerate; }

int DecodedValues::channels() const { return decoder_->info().channels; }

std::int64_t DecodedValues::not_a_number_samples() const { return decoder_->not_a_number(); }

std::size_t DecodedValues::Read(std::span<double> into) { return decoder_->Read(into); }

}  // namespace morvelin::audio
