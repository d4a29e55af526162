#include "audio/sound_decoder.h"

#include <limits>
#include <utility>

#include "audio/mp3_decoder.h"
#include "audio/sndfile_decoder.h"
#include "envelope/conversion_error.h"

namespace morvelin::audio {

namespace {

void CheckChannel(const std::string& name, std::optional<int> channel, int channels) {
  if (!channel || (*channel >= 1 && *channel <= channels)) return;
  throw envelope::ConversionError::CannotDecode(
      name, "no channel " + std::to_string(*channel) + ": the sound has " +
                std::to_string(channels) + (channels == 1 ? " channel" : " channels"));
}

// `counted`: the frames were counted by decoding them, rather than read
// from the header.
void CheckLength(const std::string& name, std::int64_t frames, bool counted) {
  if (frames <= 0) {
    throw envelope::ConversionError::CannotDecode(
        name, counted ? "no sound could be decoded from it: it is cut short or damaged"
                      : "no sound in it: there is nothing to convert");
  }
  if (frames > std::numeric_limits<std::int32_t>::max()) {
    throw envelope::ConversionError::CannotDecode(
        name, "too long: " + std::to_string(frames) + " frames, the limit is " +
                  std::to_string(std::numeric_limits<std::int32_t>::max()));
  }
}

}  // namespace

std::unique_ptr<SoundDecoder> OpenSoundDecoder(envelope::ByteSource& input,
                                               std::optional<int> channel) {
  // As the bytes' path says it: libsndfile would not know the format.
  if (input.size() == 0) throw envelope::ConversionError::Empty(input.name());
  auto sndfile = std::make_unique<SndfileDecoder>(input);
  // An MP3 is decoded with libmpg123 itself, which counts its frames.
  if (sndfile->mpeg()) {
    sndfile.reset();
    auto mp3 = std::make_unique<Mp3Decoder>(input);
    CheckChannel(input.name(), channel, mp3->channels());
    CheckLength(input.name(), mp3->frames(), true);
    return mp3;
  }
  CheckChannel(input.name(), channel, sndfile->channels());
  sndfile->FindLength();
  CheckLength(input.name(), sndfile->frames(), sndfile->counted());
  return sndfile;
}

std::string EndedAfter(std::int64_t frames, std::int64_t of) {
  return "the sound ended after " + std::to_string(frames) + " of its " + std::to_string(of) +
         " frames";
}

}  // namespace morvelin::audio
