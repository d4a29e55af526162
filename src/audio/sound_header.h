#pragma once

#include <cstdint>
#include <optional>

#include "envelope/byte_source.h"

namespace morvelin::audio {

// The containers whose headers declare the length of their sound's bytes.
enum class Container { kWav, kAiff, kAu };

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

}  // namespace morvelin::audio
