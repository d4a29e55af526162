#pragma once

#include <cstdint>
#include <optional>

#include "envelope/byte_source.h"

namespace morvelin::audio {

// The containers whose headers declare the length of their sound's bytes:
// WAV in every form (WAVE_FORMAT_EXTENSIBLE too), RF64, Sony Wave64, AIFF,
// AU and Apple's CAF.
enum class Container { kWav, kRf64, kW64, kAiff, kAu, kCaf };

// Where a header says its sound's bytes are, and how many it says there are.
struct DeclaredData {
  std::int64_t offset = 0;
  std::int64_t bytes = 0;
};

// The sound's bytes as the header of `input`, a `container` file, declares
// them; none where the header is not that container's or leaves the length
// open. Moves the input.
std::optional<DeclaredData> DeclaredSoundData(envelope::ByteSource& input, Container container);

// Where a WAV file's data chunk gives its length as 0 while bytes follow
// it; none for other files. Moves the input.
std::optional<std::int64_t> WavZeroLengthField(envelope::ByteSource& input);

// The frames a FLAC file's STREAMINFO says it has, and where that 36-bit
// field begins: its low 4 bits of the byte at `offset`, then 4 bytes.
struct FlacTotal {
  std::int64_t offset = 0;
  std::uint8_t first_byte = 0;  // as the file has it
  std::int64_t frames = 0;
};

// None where `input` is not a FLAC file or its header leaves the total
// open (0). Moves the input.
std::optional<FlacTotal> FlacTotalSamples(envelope::ByteSource& input);

// What the first frames of an MPEG audio file say of the encoder, read from
// the frames alone: tags (ID3v1, ID3v2, APE) are passed over.
struct Mp3Start {
  // Layer III.
  bool layer_three = false;
  // The frames that the Xing or Info header of the first frame counts (the
  // audio frames after it), and the sound's frames in each; none where it
  // has no such header, or one without the count.
  std::optional<std::int64_t> tagged_frames;
  int frames_per_frame = 0;
  // LAME's delay and padding, from the LAME extension of that header.
  std::optional<int> delay;
  std::optional<int> padding;
  // Whether LAME named itself ("LAME") in the data of the first frames,
  // as it does in an MP3 without that header.
  bool lame_named = false;
};

// Nothing is known where the input (after an ID3v2 tag) does not begin
// with a layer III frame. Moves the input.
Mp3Start ReadMp3Start(envelope::ByteSource& input);

}  // namespace morvelin::audio
