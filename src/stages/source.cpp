#include "stages/source.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "audio/byte_values.h"
#include "audio/decoded_values.h"
#include "envelope/summary_text.h"
#include "stages/stages.h"

namespace morvelin::stages {

void Source::Declare(OptionTable& table) {
  table.Flag({"--decode", nullptr,
              "INPUT is a sound file: WAV, AIFF, FLAC, Ogg Vorbis,\n"
              "VOC, AU and the other formats libsndfile reads; its\n"
              "channels are averaged (linked with --follow: see\n"
              "--link)",
              kInputGroup},
             decode);
  table.Flag({"--raw", nullptr,
              "INPUT is bytes even where it begins like a sound\n"
              "file: follow and fit its bytes as a waveform, as\n"
              "you mean it (audio options on a sound file's bytes\n"
              "are refused without --decode or --raw)",
              kInputGroup},
             raw);
  AddNumber(table, {"--channel", "K", "take channel K (from 1) instead", kInputGroup},
            WholeFrom(1, std::numeric_limits<std::int32_t>::max()), channel);
  AddNumber(table,
            {"--rate", "HZ",
             "frames per second of undecoded INPUT (default\n"
             "22050, at most 1000000); a sound file has its own",
             kInputGroup},
            NumberAbove(0, kHighestByteRate), rate);
  table.Needs("--channel", "--decode");
  table.Excludes("--rate", "--decode");
  table.Excludes("--raw", "--decode");
}

void Source::Describe(Caption& caption) const {
  if (decode) {
    caption.Add(kInputGroup, channel ? "decoded, channel " + std::to_string(*channel) : "decoded");
  } else {
    caption.Add(kInputGroup, "bytes at " + envelope::ShortestNumberText(rate) + " Hz");
  }
}

namespace {

// The channels are linked as they are decoded, into a magnitude that only a
// follower can read: a band filter needs each channel's waveform, so with a
// band they are averaged as before.
audio::ChannelLink Link(const Chain& chain) {
  if (chain.stages().Get<BandPass>().band) return audio::ChannelLink::kMean;
  return chain.stages().Get<Follower>().channel_link();
}

}  // namespace

void Source::Build(Chain& chain) const {
  if (!decode) {
    chain.Add(std::make_unique<audio::ByteValues>(chain.input(), rate));
    return;
  }
  const audio::DecodedValues& decoded =
      chain.Add(std::make_unique<audio::DecodedValues>(chain.input(), channel, Link(chain)));
  chain.AddNote([&decoded]() -> std::optional<std::string> {
    const std::int64_t nan = decoded.not_a_number_samples();
    if (nan == 0) return std::nullopt;
    return "warning: " + std::to_string(nan) +
           (nan == 1 ? " sample is not a number (NaN); it counts"
                     : " samples are not a number (NaN); they count") +
           " as silence";
  });
}

}  // namespace morvelin::stages
