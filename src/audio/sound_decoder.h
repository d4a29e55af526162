#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "envelope/byte_source.h"

namespace morvelin::audio {

// The most frames a decoder reads at once.
constexpr std::int64_t kBlockFrames = 4096;

// The frames of one read, their channels interleaved, held by the decoder
// until its next read: the codes of an integer encoding in the top bits of
// ints (an 8-bit code c is c << 24) where the decoder gives codes, samples in
// [-1, 1] where it does not.
struct DecodedBlock {
  std::int64_t frames = 0;
  std::span<const int> codes;
  std::span<const double> samples;
};

// A sound file's decoder, its header read: what the sound is, and its
// frames from the first on.
class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;

  virtual std::int64_t frames() const = 0;
  // Frames a second.
  virtual int rate() const = 0;
  virtual int channels() const = 0;
  // The width of the integer codes that Read gives, from 8 to 32; 0 where
  // it gives samples.
  virtual int code_bits() const = 0;
  // The next frames, at least one and at most `frames` (which is at most
  // kBlockFrames, and no more than remain to be read). Throws
  // ConversionError naming the input when it cannot be read, or when the
  // sound ends before frames().
  virtual DecodedBlock Read(std::int64_t frames) = 0;
  // Moves on to `frame` (from the next to be read up to frames()) without
  // decoding what lies before, where the format allows it; false, and
  // nothing moved, where it does not.
  virtual bool SkipTo(std::int64_t /*frame*/) { return false; }
};

// The decoder of `input`, which stays the caller's and outlives it: what
// libsndfile finds to be MPEG audio as it reads the header is decoded by
// libmpg123, the rest by libsndfile. `channel` (from 1), if any, must be one
// of the sound's. Throws ConversionError naming the input when it is empty,
// when neither can read it, when it has no such channel or no frame at all,
// when it ends before the length its header declares, or when it has more
// than 2^31 - 1 frames.
std::unique_ptr<SoundDecoder> OpenSoundDecoder(envelope::ByteSource& input,
                                               std::optional<int> channel);

// Why a sound of `of` frames gave no more after `frames`.
std::string EndedAfter(std::int64_t frames, std::int64_t of);

}  // namespace morvelin::audio
