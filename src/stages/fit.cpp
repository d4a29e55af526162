#include "stages/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/resampled.h"
#include "audio/spanned.h"
#include "audio/tapped.h"
#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"
#include "stages/stages.h"

namespace morvelin::stages {

void Fit::Declare(OptionTable& table) {
  AddNumber(table, {"--points", "N", "exactly N points", kLengthGroup},
            WholeFrom(1, std::numeric_limits<std::int32_t>::max()), points);
  AddNumber(table,
            {"--lines", "L",
             "the whole sound in one pattern of L lines (1 to\n"
             "512): L x 256 points",
             kLengthGroup},
            WholeFrom(1, kMostPatternLines), lines);
  AddNumber(table,
            {"--tempo", "BPM",
             "play in real time at BPM (32 to 999): duration x\n"
             "BPM x LPB / 60 x 256 points",
             kLengthGroup},
            NumberFrom(32, 999), tempo);
  AddNumber(table, {"--lpb", "LPB", "lines per beat (1 to 256, default 4)", kLengthGroup},
            WholeFrom(1, 256), lines_per_beat);
  AddNumber(table,
            {"--split", "L",
             "with --tempo: one document per L lines (1 to 512),\n"
             "written to NAME-001.xml, NAME-002.xml, ... for\n"
             "-o NAME.xml; once all are in place, the NAME-NNN.xml\n"
             "beyond the last (of an earlier run) are removed",
             kLengthGroup},
            WholeFrom(1, kMostPatternLines), split_lines);
  std::vector<std::pair<std::string, int>> spacings;
  for (int n = 1; n <= kPointsPerLine; n *= 2) spacings.emplace_back(std::to_string(n), n);
  AddChoice(table,
            {"--per-line", "N",
             "with --lines or --tempo: N points a line (1, 2, 4,\n"
             "..., 256; default 256), at times k x 256 / N",
             kLengthGroup},
            points_per_line, std::move(spacings));
  AddChoice(table,
            {"--line-value", "peak|mean|fit",
             "with --follow: what each point keeps of the level\n"
             "in its part of the line: its peak (the default\n"
             "with --per-line below 256), its mean, or the\n"
             "band-limited fit (the default otherwise)",
             kLengthGroup},
            line_value,
            std::vector<std::pair<std::string, LineValue>>{
                {"peak", LineValue::kPeak}, {"mean", LineValue::kMean}, {"fit", LineValue::kFit}});
  table.Needs("--line-value", "--follow");
  table.Needs("--lpb", "--tempo");
  table.Needs("--split", "--tempo");
  table.Excludes("--points", "--lines");
  table.Excludes("--points", "--tempo");
  table.Excludes("--lines", "--tempo");
}

void Fit::Finish(const GivenOptions& given) {
  if (given.Has("--per-line") && !lines && !tempo) {
    throw UsageError("--per-line needs --lines or --tempo");
  }
}

LineValue Fit::LineValueOf(const Stages& stages) const {
  if (line_value) return *line_value;
  const bool few = points_per_line < kPointsPerLine && (lines || tempo);
  return few && stages.Get<Follower>().follow ? LineValue::kPeak : LineValue::kFit;
}

void Fit::Describe(Caption& caption, const Stages& stages) const {
  if (points) caption.Add(kLengthGroup, std::to_string(*points) + " points");
  if (lines) caption.Add(kLengthGroup, std::to_string(*lines) + " lines");
  if (tempo) {
    caption.Add(kLengthGroup, envelope::ShortestNumberText(*tempo) + " BPM, " +
                                  std::to_string(lines_per_beat) + " LPB");
  }
  if (split_lines) caption.Add(kLengthGroup, std::to_string(*split_lines) + " lines a part");
  if (points_per_line != kPointsPerLine) {
    caption.Add(kLengthGroup, std::to_string(points_per_line) +
                                  (points_per_line == 1 ? " point a line" : " points a line"));
  }
  const LineValue kept = LineValueOf(stages);
  if (kept == LineValue::kPeak) caption.Add(kLengthGroup, "peak per point");
  if (kept == LineValue::kMean) caption.Add(kLengthGroup, "mean per point");
}

std::int64_t Fit::PointCount(std::int64_t frames, double rate, const std::string& name) const {
  if (points) return *points;
  if (lines) return std::int64_t{*lines} * points_per_line;
  if (!tempo) return frames;
  const double seconds = static_cast<double>(frames) / rate;
  const double song_lines = seconds * *tempo * lines_per_beat / 60;
  // Every time of the envelope counts, whether it has a point or not.
  const auto most = std::numeric_limits<std::int32_t>::max();
  if (song_lines * kPointsPerLine >= most) {
    throw envelope::ConversionError::CannotDecode(
        name,
        "too long for one envelope at this tempo: more than " + std::to_string(most) + " points");
  }
  return std::max<std::int64_t>(1, std::llround(song_lines * points_per_line));
}

void Fit::Build(Chain& chain) const {
  const std::int64_t count =
      PointCount(chain.last().size(), chain.last().rate(), chain.input().name());
  chain.SetCount(count);
  // A gate's picture shows the level it judges instead, which it taps.
  if (chain.source_watcher() != nullptr && !chain.stages().Get<Gate>().Shapes()) {
    chain.Add(std::make_unique<audio::Tapped>(chain.last(), count, *chain.source_watcher()));
  }
  const LineValue kept = LineValueOf(chain.stages());
  if (kept != LineValue::kFit) {
    chain.Add(std::make_unique<audio::Spanned>(
        chain.last(), count,
        kept == LineValue::kPeak ? audio::SpanValue::kPeak : audio::SpanValue::kMean,
        chain.reach()));
  } else if (count != chain.last().size()) {
    chain.Add(std::make_unique<audio::Resampled>(chain.last(), count));
  }
}

}  // namespace morvelin::stages
