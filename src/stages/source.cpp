#include "stages/source.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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

void Source::Build(Chain& chain) const {
  if (!decode) {
    chain.Add(std::make_unique<audio::ByteValues>(chain.input(), rate));
    return;
  }
  // Channels to be linked are linked as they are decoded, into a magnitude
  // only a follower reads; a band filter needs each one's waveform, so with
  // a band each channel is decoded apart (from its own place in the input)
  // and the follower links them.
  const audio::ChannelLink link = chain.stages().Get<Follower>().channel_link();
  const bool apart =
      !channel && chain.stages().Get<BandPass>().band && link != audio::ChannelLink::kMean;
  std::vector<const audio::DecodedValues*> decoders;
  if (!apart) {
    decoders.push_back(
        &chain.Add(std::make_unique<audio::DecodedValues>(chain.input(), channel, link)));
  } else {
    const auto decode_channel = [&chain](int k) -> audio::DecodedValues& {
      return chain.Add(std::make_unique<audio::DecodedValues>(
          chain.Keep(std::make_unique<envelope::PlacedByteSource>(chain.input())), k));
    };
    audio::DecodedValues& first = decode_channel(1);
    decoders.push_back(&first);
    if (first.channels() > 1) {
      std::vector<audio::ValueStream*> lanes = {&first};
      for (int k = 2; k <= first.channels(); ++k) {
        audio::DecodedValues& next = decode_channel(k);
        decoders.push_back(&next);
        lanes.push_back(&next);
      }
      chain.SetLanes(std::move(lanes));
    }
  }
  chain.AddNote([decoders]() -> std::optional<std::string> {
    std::int64_t nan = 0;
    for (const audio::DecodedValues* decoded : decoders) nan += decoded->not_a_number_samples();
    if (nan == 0) return std::nullopt;
    return "warning: " + std::to_string(nan) +
           (nan == 1 ? " sample is not a number (NaN); it counts"
                     : " samples are not a number (NaN); they count") +
           " as silence";
  });
}

}  // namespace morvelin::stages
