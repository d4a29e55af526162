// SettingsText, declared in options.h beside the options it describes, so
// that its callers keep one header.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "envelope/summary_text.h"

namespace morvelin::cli {

namespace {

// How the tracker joins the points, as its envelope editor names it.
std::string PlayModeSetting(const ConvertOptions& options) {
  return "play mode " + std::string(envelope::PlayModeText(options.style.play_mode));
}

}  // namespace

std::string SettingsText(const ConvertOptions& options) {
  if (!options.WantsAudio()) return "every byte a point: byte / 255, " + PlayModeSetting(options);
  std::vector<std::string> parts;
  if (options.decode) {
    parts.push_back(options.channel ? "decoded, channel " + std::to_string(*options.channel)
                                    : "decoded");
  } else {
    parts.push_back("bytes at " + envelope::ShortestNumberText(options.rate) + " Hz");
  }
  if (options.start_seconds > 0 || options.end_seconds) {
    std::string part = "from " + envelope::ShortestNumberText(options.start_seconds) + " s";
    if (options.end_seconds)
      part += " to " + envelope::ShortestNumberText(*options.end_seconds) + " s";
    parts.push_back(part);
  }
  if (options.band) {
    parts.push_back("band " + envelope::ShortestNumberText(options.band->low) + ":" +
                    (std::isinf(options.band->high)
                         ? std::string("max")
                         : envelope::ShortestNumberText(options.band->high)) +
                    " Hz");
  }
  if (options.follow) {
    parts.push_back(std::string("follow ") +
                    (*options.follow == audio::Follow::kPeak ? "peak" : "rms") + ", window " +
                    envelope::ShortestNumberText(options.window_ms) + " ms");
    for (const auto& [name, ms] :
         {std::pair{"attack", options.attack_ms}, std::pair{"release", options.release_ms},
          std::pair{"hold", options.hold_ms}}) {
      if (ms > 0)
        parts.push_back(std::string(name) + " " + envelope::ShortestNumberText(ms) + " ms");
    }
    if (options.db_floor)
      parts.push_back("dB from " + envelope::ShortestNumberText(*options.db_floor));
    if (options.gate) {
      parts.push_back("gate " + envelope::ShortestNumberText(options.gate->first) + ":" +
                      envelope::ShortestNumberText(options.gate->second));
    }
  }
  if (options.points) parts.push_back(std::to_string(*options.points) + " points");
  if (options.lines) parts.push_back(std::to_string(*options.lines) + " lines");
  if (options.tempo) {
    parts.push_back(envelope::ShortestNumberText(*options.tempo) + " BPM, " +
                    std::to_string(options.lines_per_beat) + " LPB");
  }
  if (options.split_lines) parts.push_back(std::to_string(*options.split_lines) + " lines a part");
  if (options.points_per_line != kPointsPerLine) {
    parts.push_back(std::to_string(options.points_per_line) +
                    (options.points_per_line == 1 ? " point a line" : " points a line"));
  }
  if (options.normalize) parts.push_back("normalized");
  if (options.invert) parts.push_back("inverted");
  if (options.range) {
    parts.push_back("range " + envelope::ShortestNumberText(options.range->first) + ":" +
                    envelope::ShortestNumberText(options.range->second));
  }
  if (options.reduce)
    parts.push_back("reduced within " + envelope::ShortestNumberText(*options.reduce));
  parts.push_back(PlayModeSetting(options));
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace morvelin::cli
