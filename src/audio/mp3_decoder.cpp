#include "audio/mp3_decoder.h"

#include <algorithm>
#include <limits>

#include "audio/sound_header.h"
#include "envelope/conversion_error.h"

namespace morvelin::audio {

Mp3Decoder::Mp3Decoder(envelope::ByteSource& input) : input_(input) {
  const Mp3Start start = ReadMp3Start(input_);
  Open();
  const std::int64_t frames = CountFrames();
  skip_ = UntaggedDelay(start.lame_named);
  frames_ = std::max<std::int64_t>(0, frames - skip_);
  // What gapless decoding leaves of the frames the header counts.
  if (start.tagged_frames) {
    const std::int64_t trimmed =
        start.delay && start.padding ? *start.delay + *start.padding : skip_;
    const std::int64_t stated = *start.tagged_frames * start.frames_per_frame - trimmed;
    if (frames_ < stated) {
      throw envelope::ConversionError::CannotDecode(input_.name(), EndedAfter(frames_, stated));
    }
  }
  const long rate = rate_;
  const int channels = channels_;
  Open();
  if (rate_ != rate || channels_ != channels) {
    throw envelope::ConversionError::CannotDecode(input_.name(), "it changed while it was read");
  }
  SkipDelay();
}

Mp3Decoder::~Mp3Decoder() = default;

DecodedBlock Mp3Decoder::Read(std::int64_t frames) {
  const std::size_t got = Decode(static_cast<std::size_t>(frames));
  if (got == 0) {
    throw envelope::ConversionError::CannotDecode(input_.name(), EndedAfter(read_, frames_));
  }
  const std::size_t samples = got * static_cast<std::size_t>(channels_);
  if (samples_.empty()) samples_.resize(floats_.size());
  std::copy_n(floats_.data(), samples, samples_.data());
  read_ += static_cast<std::int64_t>(got);
  return {
      .frames = static_cast<std::int64_t>(got), .codes = {}, .samples = {samples_.data(), samples}};
}

// Decodes the sound from its start, up to one past the most frames it may
// have, and counts them.
std::int64_t Mp3Decoder::CountFrames() {
  std::int64_t frames = 0;
  for (std::size_t got; (got = Decode(static_cast<std::size_t>(kBlockFrames))) > 0;) {
    frames += static_cast<std::int64_t>(got);
    if (frames > std::numeric_limits<std::int32_t>::max()) break;
  }
  return frames;
}

// The delay that no tag states and that is left out all the same, once the
// sound is decoded: LAME's, of a layer III sound that LAME named itself in.
std::int64_t Mp3Decoder::UntaggedDelay(bool lame_named) {
  long delay = -1;  // libmpg123's type
  if (mpg123_getstate(handle_.get(), MPG123_ENC_DELAY, &delay, nullptr) != MPG123_OK) delay = -1;
  mpg123_frameinfo2 frame{};
  const bool layer_three = mpg123_info(handle_.get(), &frame) == MPG123_OK && frame.layer == 3;
  return delay < 0 && layer_three && lame_named ? kLameDelay : 0;
}

// Decodes the untagged delay, from the start, to leave it out.
void Mp3Decoder::SkipDelay() {
  for (std::int64_t skipped = 0; skipped < skip_;) {
    const std::size_t got =
        Decode(static_cast<std::size_t>(std::min<std::int64_t>(skip_ - skipped, kBlockFrames)));
    if (got == 0) break;
    skipped += static_cast<std::int64_t>(got);
  }
}

// A handle on the input from its start, its first frame read.
void Mp3Decoder::Open() {
  static const int initialised = mpg123_init();
  int error = initialised;
  handle_.reset();
  handle_.reset(mpg123_new(nullptr, &error));
  if (!handle_) Fail(mpg123_plain_strerror(error));
  mpg123_handle* handle = handle_.get();
  AskForFloats();
  if (mpg123_replace_reader_handle(handle, &ReadBytes, &SeekBytes, nullptr) != MPG123_OK) {
    Fail(mpg123_strerror(handle));
  }
  if (input_.position() != 0) input_.Seek(0);
  position_ = 0;
  const int opened = mpg123_open_handle(handle, this);
  input_error_.Rethrow();
  if (opened != MPG123_OK) Fail(mpg123_strerror(handle));
  ReadFormat();
}

// Floats at the sound's own rate, whatever the channels; no notes of
// libmpg123's own on standard error.
void Mp3Decoder::AskForFloats() {
  mpg123_handle* handle = handle_.get();
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) {
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
}

// The format of the first frame, which the sound keeps.
void Mp3Decoder::ReadFormat() {
  mpg123_handle* handle = handle_.get();
  int encoding = 0;
  const int format = mpg123_getformat(handle, &rate_, &channels_, &encoding);
  input_error_.Rethrow();
  if (format != MPG123_OK || channels_ < 1 || encoding != MPG123_ENC_FLOAT_32) {
    Fail(format != MPG123_OK ? mpg123_strerror(handle) : "no float samples");
  }
  // Whatever a later frame says, this format it is.
  mpg123_format_none(handle);
  mpg123_format(handle, rate_, channels_, MPG123_ENC_FLOAT_32);
  floats_.resize(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(channels_));
}

void Mp3Decoder::Fail(const std::string& why) const {
  throw envelope::ConversionError::CannotDecode(input_.name(),
                                                "not a sound file it can read (" + why + ")");
}

// Up to `frames` frames into floats_; 0 at the end. Damage that libmpg123
// cannot get past ends the sound there, as it ended it for libsndfile.
std::size_t Mp3Decoder::Decode(std::size_t frames) {
  const std::size_t frame_bytes = sizeof(float) * static_cast<std::size_t>(channels_);
  const std::size_t wanted = std::min(frames, static_cast<std::size_t>(kBlockFrames)) * frame_bytes;
  auto* const bytes = reinterpret_cast<unsigned char*>(floats_.data());
  std::size_t filled = 0;
  for (int idle = 0; filled < wanted && idle < 1000;) {
    std::size_t done = 0;
    const int result = mpg123_read(handle_.get(), bytes + filled, wanted - filled, &done);
    input_error_.Rethrow();
    filled += done;
    idle = done == 0 ? idle + 1 : 0;
    if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
  }
  return filled / frame_bytes;
}

mpg123_ssize_t Mp3Decoder::ReadBytes(void* handle, void* to, std::size_t count) {
  Mp3Decoder& d = Of(handle);
  return d.input_error_.Guarded(
      [&]() -> mpg123_ssize_t {
        if (count == 0 || d.position_ >= d.input_.size()) return 0;
        auto* const bytes = static_cast<std::uint8_t*>(to);
        const std::size_t got = d.input_.Read({bytes, count});
        d.position_ += static_cast<std::int64_t>(got);
        return static_cast<mpg123_ssize_t>(got);
      },
      mpg123_ssize_t{-1});
}

off_t Mp3Decoder::SeekBytes(void* handle, off_t offset, int whence) {
  Mp3Decoder& d = Of(handle);
  return d.input_error_.Guarded(
      [&]() -> off_t {
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? d.position_
                                                       : d.input_.size();
        const std::int64_t target = base + offset;
        if (target < 0 || target > d.input_.size()) return -1;
        d.input_.Seek(target);
        d.position_ = target;
        return static_cast<off_t>(target);
      },
      off_t{-1});
}

}  // namespace morvelin::audio
