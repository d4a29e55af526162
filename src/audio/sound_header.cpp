#include "audio/sound_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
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
    return Unsigned<4>(offset, big_endian);
  }

  // A 64-bit number at `offset`, in either byte order: negative past 2^63.
  std::optional<std::int64_t> Number64(std::int64_t offset, bool big_endian) {
    const std::optional<std::uint64_t> n = Unsigned<8>(offset, big_endian);
    if (!n) return std::nullopt;
    return static_cast<std::int64_t>(*n);
  }

  std::optional<std::uint8_t> Byte(std::int64_t offset) {
    std::array<std::uint8_t, 1> b{};
    if (!Read(offset, b)) return std::nullopt;
    return b[0];
  }

  bool Has(std::int64_t offset, std::string_view tag) {
    std::array<std::uint8_t, 4> b{};
    return tag.size() == b.size() && Read(offset, b) &&
           std::memcmp(b.data(), tag.data(), b.size()) == 0;
  }

 private:
  template <std::size_t kBytes>
  std::optional<std::uint64_t> Unsigned(std::int64_t offset, bool big_endian) {
    std::array<std::uint8_t, kBytes> b{};
    if (!Read(offset, b)) return std::nullopt;
    if (!big_endian) std::reverse(b.begin(), b.end());
    std::uint64_t n = 0;
    for (const std::uint8_t byte : b) n = (n << 8) | byte;
    return n;
  }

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

// RF64: the data chunk's 64-bit length is in the ds64 chunk, which comes
// first; its own 32-bit field says 0xFFFFFFFF.
std::optional<DeclaredData> Rf64Data(HeaderReader& header) {
  if (!header.Has(0, "RF64") || !header.Has(8, "WAVE") || !header.Has(12, "ds64")) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> bytes = header.Number64(28, false);
  const std::optional<DeclaredData> chunk = FindChunk(header, "data", false);
  if (!bytes || !chunk) return std::nullopt;
  return DeclaredData{chunk->offset, *bytes};
}

// Sony Wave64: chunks named by 16-byte GUIDs (the four letters, then the
// same 12 bytes), their 64-bit sizes counting their 24-byte heads, each
// chunk 8-byte aligned.
std::optional<DeclaredData> W64Data(HeaderReader& header) {
  constexpr std::string_view kTail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
  const auto has_guid = [&header, kTail](std::int64_t at, std::string_view name) {
    std::array<std::uint8_t, 12> tail{};
    return header.Has(at, name) && header.Read(at + 4, tail) &&
           std::memcmp(tail.data(), kTail.data(), tail.size()) == 0;
  };
  if (!header.Has(0, "riff") || !has_guid(24, "wave")) return std::nullopt;
  constexpr int kMostChunks = 1000;
  std::int64_t at = 40;
  for (int i = 0; i < kMostChunks; ++i) {
    const std::optional<std::int64_t> size = header.Number64(at + 16, false);
    if (!size || *size < 24) return std::nullopt;
    if (has_guid(at, "data")) return DeclaredData{at + 24, *size - 24};
    at += (*size + 7) / 8 * 8;
  }
  return std::nullopt;
}

// CAF: big-endian chunks with 64-bit sizes after an 8-byte head; the data
// chunk begins with a 4-byte edit count, and -1 leaves its size open.
std::optional<DeclaredData> CafData(HeaderReader& header) {
  if (!header.Has(0, "caff")) return std::nullopt;
  constexpr int kMostChunks = 1000;
  std::int64_t at = 8;
  for (int i = 0; i < kMostChunks; ++i) {
    const std::optional<std::int64_t> size = header.Number64(at + 4, true);
    if (!size) return std::nullopt;
    if (header.Has(at, "data")) {
      if (*size < 4) return std::nullopt;
      return DeclaredData{at + 16, *size - 4};
    }
    if (*size < 0) return std::nullopt;
    at += 12 + *size;
  }
  return std::nullopt;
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
  bool wide = false;  // 64-bit lengths, open where 0 or negative
  switch (container) {
    case Container::kWav:
      data = WavData(header);
      break;
    case Container::kRf64:
      data = Rf64Data(header);
      wide = true;
      break;
    case Container::kW64:
      data = W64Data(header);
      wide = true;
      break;
    case Container::kAiff:
      data = AiffData(header);
      break;
    case Container::kAu:
      data = AuData(header);
      break;
    case Container::kCaf:
      data = CafData(header);
      wide = true;
      break;
  }
  if (data && (wide ? data->bytes <= 0 : IsOpenLength(data->bytes))) return std::nullopt;
  return data;
}

std::optional<std::int64_t> WavZeroLengthField(envelope::ByteSource& input) {
  HeaderReader header(input);
  const std::optional<DeclaredData> data = WavData(header);
  if (!data || data->bytes != 0 || data->offset >= input.size()) return std::nullopt;
  return data->offset - 4;
}

std::optional<FlacTotal> FlacTotalSamples(envelope::ByteSource& input) {
  HeaderReader header(input);
  // The STREAMINFO block comes first; its total is 36 bits from bit 108.
  const std::optional<std::uint8_t> type = header.Byte(4);
  if (!header.Has(0, "fLaC") || !type || (*type & 0x7F) != 0) return std::nullopt;
  constexpr std::int64_t kAt = 8 + 13;
  const std::optional<std::uint8_t> high = header.Byte(kAt);
  const std::optional<std::int64_t> low = header.Number(kAt + 1, true);
  if (!high || !low) return std::nullopt;
  const std::int64_t frames = (std::int64_t{*high & 0x0F} << 32) | *low;
  if (frames == 0) return std::nullopt;
  return FlacTotal{.offset = kAt, .first_byte = *high, .frames = frames};
}

namespace {

// A layer III frame's header: its length in bytes and its frames of sound.
struct Mp3Frame {
  int version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  bool mono = false;
  std::int64_t bytes = 0;
  int frames = 0;
};

std::optional<Mp3Frame> ReadMp3Frame(HeaderReader& header, std::int64_t at, bool& layer_three) {
  std::array<std::uint8_t, 4> h{};
  if (!header.Read(at, h) || h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
  const int version = (h[1] >> 3) & 3;
  const int layer = (h[1] >> 1) & 3;
  const int bit_rate_index = h[2] >> 4;
  const int rate_index = (h[2] >> 2) & 3;
  if (version == 1 || layer == 0 || bit_rate_index == 0 || bit_rate_index == 15 ||
      rate_index == 3) {
    return std::nullopt;
  }
  layer_three = layer == 1;
  if (!layer_three) return std::nullopt;
  constexpr std::array<int, 15> kMpeg1Rates = {0,   32,  40,  48,  56,  64,  80, 96,
                                               112, 128, 160, 192, 224, 256, 320};
  constexpr std::array<int, 15> kMpeg2Rates = {0,  8,  16, 24,  32,  40,  48, 56,
                                               64, 80, 96, 112, 128, 144, 160};
  constexpr std::array<int, 3> kSampleRates = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int kbps = (mpeg1 ? kMpeg1Rates : kMpeg2Rates)[static_cast<std::size_t>(bit_rate_index)];
  const int rate = kSampleRates[static_cast<std::size_t>(rate_index)] / (mpeg1          ? 1
                                                                         : version == 2 ? 2
                                                                                        : 4);
  const int padding = (h[2] >> 1) & 1;
  return Mp3Frame{.version = version,
                  .mono = (h[3] >> 6) == 3,
                  .bytes = (mpeg1 ? 144000 : 72000) * std::int64_t{kbps} / rate + padding,
                  .frames = mpeg1 ? 1152 : 576};
}

// The Xing (or Info) header in the first frame, after its side information,
// and LAME's extension after it.
void ReadXingHeader(HeaderReader& header, std::int64_t frame_at, const Mp3Frame& frame,
                    Mp3Start& start) {
  const int side_information = frame.version == 3 ? (frame.mono ? 17 : 32) : (frame.mono ? 9 : 17);
  const std::int64_t at = frame_at + 4 + side_information;
  if (!header.Has(at, "Xing") && !header.Has(at, "Info")) return;
  const std::optional<std::int64_t> flags = header.Number(at + 4, true);
  if (!flags) return;
  std::int64_t field = at + 8;
  if ((*flags & 1) != 0) {
    start.tagged_frames = header.Number(field, true);
    field += 4;
  }
  if ((*flags & 2) != 0) field += 4;
  if ((*flags & 4) != 0) field += 100;
  if ((*flags & 8) != 0) field += 4;
  if (!header.Has(field, "LAME") && !header.Has(field, "Lavf") && !header.Has(field, "Lavc")) {
    return;
  }
  std::array<std::uint8_t, 3> delays{};
  if (!header.Read(field + 21, delays)) return;
  start.delay = (delays[0] << 4) | (delays[1] >> 4);
  start.padding = ((delays[1] & 0x0F) << 8) | delays[2];
}

}  // namespace

Mp3Start ReadMp3Start(envelope::ByteSource& input) {
  HeaderReader header(input);
  std::int64_t at = 0;
  if (header.Has(0, "ID3\x04") || header.Has(0, "ID3\x03") || header.Has(0, "ID3\x02")) {
    std::array<std::uint8_t, 10> id3{};
    if (!header.Read(0, id3)) return {};
    // Its size in four 7-bit bytes, after its 10-byte head (and a footer).
    at = 10 + ((id3[6] & 0x7F) << 21) + ((id3[7] & 0x7F) << 14) + ((id3[8] & 0x7F) << 7) +
         (id3[9] & 0x7F) + ((id3[5] & 0x10) != 0 ? 10 : 0);
  }
  Mp3Start start;
  const std::optional<Mp3Frame> first = ReadMp3Frame(header, at, start.layer_three);
  if (!first) return start;
  start.frames_per_frame = first->frames;
  ReadXingHeader(header, at, *first, start);
  // LAME leaves its name in the spare bytes of its first frames; the
  // frames are read one by one, so that no tag after them is.
  constexpr int kFramesLookedAt = 32;
  std::string frames;
  for (int i = 0; i < kFramesLookedAt; ++i) {
    bool layer_three = false;
    const std::optional<Mp3Frame> frame = ReadMp3Frame(header, at, layer_three);
    if (!frame || frame->bytes <= 4) break;
    std::string bytes(static_cast<std::size_t>(frame->bytes), '\0');
    if (!header.Read(at, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()})) break;
    frames += bytes;
    at += frame->bytes;
  }
  start.lame_named = frames.find("LAME") != std::string::npos;
  return start;
}

}  // namespace morvelin::audio
