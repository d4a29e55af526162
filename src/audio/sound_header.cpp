#include "audio/sound_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace morvelin::audio {

namespace {

// A length in a header from kOpenLength to kUnsignedLimit is not a length: a
// tool writing to a pipe cannot go back to fill it in, and leaves 0xFFFFFFFF
// there (AU's "unknown size"; others' WAV), 0x7FFFF000 (sox's WAV) or
// 0x7F000008 (sox's AIFF). So is 0 (a WAV that was never closed, say).
// Lengths past 2 GiB and short of 0xFFFFFFFF are lengths: a WAV holds up to
// 4 GiB.
constexpr std::int64_t kOpenLength = 0x7F000000;
constexpr std::int64_t kSignedLimit = 0x80000000;
constexpr std::int64_t kUnknownSize = 0xFFFFFFFF;

bool IsOpenLength(std::int64_t bytes) {
  return bytes == 0 || bytes == kUnknownSize || (bytes >= kOpenLength && bytes < kSignedLimit);
}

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

std::optional<DeclaredData> WavData(HeaderReader& header) {
  const bool big_endian = header.Has(0, "RIFX");
  if (!(big_endian || header.Has(0, "RIFF")) || !header.Has(8, "WAVE")) return std::nullopt;
  return FindChunk(header, "data", big_endian);
}

std::optional<DeclaredData> AiffData(HeaderReader& header) {
  if (!header.Has(0, "FORM") || !(header.Has(8, "AIFF") || header.Has(8, "AIFC"))) {
    return std::nullopt;
  }
  // SSND: an offset and a block size, then the sound from the offset on.
  const std::optional<DeclaredData> chunk = FindChunk(header, "SSND", true);
  const std::optional<std::int64_t> offset =
      chunk ? header.Number(chunk->offset, true) : std::nullopt;
  if (!offset || IsOpenLength(chunk->bytes) || *offset > chunk->bytes - 8) return std::nullopt;
  return DeclaredData{chunk->offset + 8 + *offset, chunk->bytes - 8 - *offset};
}

std::optional<DeclaredData> AuData(HeaderReader& header) {
  const bool big_endian = header.Has(0, ".snd");
  if (!big_endian && !header.Has(0, "dns.")) return std::nullopt;
  const std::optional<std::int64_t> offset = header.Number(4, big_endian);
  const std::optional<std::int64_t> bytes = header.Number(8, big_endian);
  if (!offset || !bytes) return std::nullopt;
  return DeclaredData{*offset, *bytes};
}

}  // namespace

std::optional<DeclaredData> DeclaredSoundData(envelope::ByteSource& input, Container container) {
  HeaderReader header(input);
  std::optional<DeclaredData> data;
  switch (container) {
    case Container::kWav:
      data = WavData(header);
      break;
    case Container::kAiff:
      data = AiffData(header);
      break;
    case Container::kAu:
      data = AuData(header);
      break;
  }
  if (data && IsOpenLength(data->bytes)) return std::nullopt;
  return data;
}

std::optional<std::int64_t> WavZeroLengthField(envelope::ByteSource& input) {
  HeaderReader header(input);
  const std::optional<DeclaredData> data = WavData(header);
  if (!data || data->bytes != 0 || data->offset >= input.size()) return std::nullopt;
  return data->offset - 4;
}

}  // namespace morvelin::audio
