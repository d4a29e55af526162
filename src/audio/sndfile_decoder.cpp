#include "audio/sndfile_decoder.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "audio/sound_header.h"
#include "envelope/conversion_error.h"

namespace morvelin::audio {

namespace {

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

// The container of libsndfile's `format` whose header declares the length
// of its sound, if any.
std::optional<Container> DeclaringContainer(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      return Container::kWav;
    case SF_FORMAT_RF64:
      return Container::kRf64;
    case SF_FORMAT_W64:
      return Container::kW64;
    case SF_FORMAT_CAF:
      return Container::kCaf;
    case SF_FORMAT_AIFF:
      return Container::kAiff;
    case SF_FORMAT_AU:
      return Container::kAu;
    default:
      return std::nullopt;
  }
}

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

SndfileDecoder::SndfileDecoder(envelope::ByteSource& input) : input_(input) {
  // libsndfile reads a WAV whose data chunk says 0 bytes (never closed, or
  // written to a pipe) as no sound, and one that says 0xFFFFFFFF as the rest
  // of the file: it is told the second.
  if (const std::optional<std::int64_t> at = WavZeroLengthField(input_)) {
    for (sf_count_t i = 0; i < 4; ++i) overrides_.emplace_back(*at + i, 0xFF);
  }
  // libsndfile takes a FLAC's total for its length, and stops there: told
  // that the total is open (0), it decodes what there is, to be compared.
  if (const std::optional<FlacTotal> total = FlacTotalSamples(input_)) {
    stated_frames_ = total->frames;
    overrides_.emplace_back(total->offset, total->first_byte & 0xF0);
    for (sf_count_t i = 1; i <= 4; ++i) overrides_.emplace_back(total->offset + i, 0);
  }
  input_.Seek(0);
  Open();
}

SndfileDecoder::~SndfileDecoder() = default;

bool SndfileDecoder::mpeg() const { return (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }

int SndfileDecoder::code_bits() const { return IntegerCodeBits(info_.format); }

void SndfileDecoder::FindLength() {
  // libsndfile may not know the length of a sound cut short (SF_COUNT_MAX):
  // the frames there are are counted instead.
  counted_ = info_.frames == SF_COUNT_MAX;
  if (!counted_) {
    CheckDeclaredLength();
    return;
  }
  const sf_count_t frames = CountFrames();
  Open();
  info_.frames = frames;
  if (!stated_frames_ || frames == *stated_frames_) return;
  throw envelope::ConversionError::CannotDecode(
      input_.name(), frames < *stated_frames_
                         ? EndedAfter(frames, *stated_frames_)
                         : "its header states " + std::to_string(*stated_frames_) +
                               " frames, but " + std::to_string(frames) +
                               " decode: the header is damaged");
}

DecodedBlock SndfileDecoder::Read(std::int64_t frames) {
  const auto block = static_cast<std::size_t>(kBlockFrames * info_.channels);
  const bool codes = code_bits() > 0;
  if (codes && codes_.empty()) codes_.resize(block);
  if (!codes && samples_.empty()) samples_.resize(block);
  const sf_count_t got = codes ? sf_readf_int(file_.get(), codes_.data(), frames)
                               : sf_readf_double(file_.get(), samples_.data(), frames);
  input_error_.Rethrow();
  if (got <= 0) {
    std::string reason = EndedAfter(read_, info_.frames);
    if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
      reason += " (" + WithoutFullStop(sf_strerror(file_.get())) + ")";
    }
    throw envelope::ConversionError::CannotDecode(input_.name(), reason);
  }
  read_ += got;
  const auto samples = static_cast<std::size_t>(got * info_.channels);
  if (codes) return {.frames = got, .codes = {codes_.data(), samples}, .samples = {}};
  return {.frames = got, .codes = {}, .samples = {samples_.data(), samples}};
}

// Only the encodings whose frames all take the same bytes are sought: their
// length has been held to the bytes there are, so the frame is there, and
// libsndfile finds it by arithmetic rather than by decoding.
bool SndfileDecoder::SkipTo(std::int64_t frame) {
  if (counted_ || !info_.seekable || BytesPerSample(info_.format) == 0) return false;
  const sf_count_t at = sf_seek(file_.get(), frame, SEEK_SET);
  input_error_.Rethrow();
  if (at != frame) {
    throw envelope::ConversionError::CannotDecode(input_.name(), EndedAfter(read_, info_.frames));
  }
  read_ = frame;
  return true;
}

// Opens the input from its start, again after a first reading.
void SndfileDecoder::Open() {
  file_.reset();
  if (position_ != 0) {
    input_.Seek(0);
    position_ = 0;
  }
  SF_VIRTUAL_IO io{&Length, &Seek, &ReadBytes, &WriteBytes, &Tell};
  info_ = {};
  file_.reset(sf_open_virtual(&io, SFM_READ, &info_, this));
  input_error_.Rethrow();
  if (!file_) throw envelope::ConversionError::CannotDecode(input_.name(), OpenFailureReason());
}

// libsndfile takes a container cut short for a shorter sound: the length
// its header declares is compared with the bytes there are. Only where
// libsndfile found no more frames than those bytes hold, so that the
// header is read as libsndfile read it (of a CAF cut short, it takes the
// data to begin 8 bytes late, and finds 4 frames of 16 bits fewer).
void SndfileDecoder::CheckDeclaredLength() {
  const int frame_bytes = BytesPerSample(info_.format) * info_.channels;
  const std::optional<Container> container = DeclaringContainer(info_.format);
  if (frame_bytes <= 0 || !container) return;
  const std::int64_t at = input_.position();
  const std::optional<DeclaredData> declared = DeclaredSoundData(input_, *container);
  input_.Seek(at);
  if (!declared || declared->offset + declared->bytes <= input_.size()) return;
  const std::int64_t there = std::max<std::int64_t>(0, input_.size() - declared->offset);
  const std::int64_t frames = declared->bytes / frame_bytes;
  if (info_.frames > there / frame_bytes || info_.frames >= frames) return;
  throw envelope::ConversionError::CannotDecode(input_.name(), EndedAfter(info_.frames, frames));
}

// Decodes the whole sound to count its frames, up to one past the most it
// may have.
sf_count_t SndfileDecoder::CountFrames() {
  std::vector<double> block(static_cast<std::size_t>(kBlockFrames * info_.channels));
  sf_count_t frames = 0;
  for (;;) {
    const sf_count_t got = sf_readf_double(file_.get(), block.data(), kBlockFrames);
    input_error_.Rethrow();
    if (got <= 0 || frames > std::numeric_limits<std::int32_t>::max()) return frames;
    frames += got;
  }
}

sf_count_t SndfileDecoder::Length(void* user) { return Of(user).input_.size(); }

// libsndfile may look past the end; reads there give nothing.
sf_count_t SndfileDecoder::Seek(sf_count_t offset, int whence, void* user) {
  SndfileDecoder& d = Of(user);
  return d.input_error_.Guarded(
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
      sf_count_t{-1});
}

sf_count_t SndfileDecoder::ReadBytes(void* to, sf_count_t count, void* user) {
  SndfileDecoder& d = Of(user);
  return d.input_error_.Guarded(
      [&]() -> sf_count_t {
        if (count <= 0 || d.position_ >= d.input_.size()) return 0;
        auto* const bytes = static_cast<std::uint8_t*>(to);
        const std::size_t got = d.input_.Read({bytes, static_cast<std::size_t>(count)});
        for (const auto& [offset, value] : d.overrides_) {
          const sf_count_t at = offset - d.position_;
          if (at >= 0 && at < static_cast<sf_count_t>(got)) bytes[at] = value;
        }
        d.position_ += static_cast<sf_count_t>(got);
        return static_cast<sf_count_t>(got);
      },
      sf_count_t{0});
}

}  // namespace morvelin::audio
