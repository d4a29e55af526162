// Feeds arbitrary bytes through the converter's audio path. The input's
// first bytes choose the converter's options: every option that a stage of
// the chain declares, each taken or left by one byte and its value drawn
// from two more, so every stage and every option is reached and a new stage
// is fuzzed as soon as it is listed. The rest is the sound (or the bytes)
// converted through the chain the converter builds. Whatever comes in, the
// run either refuses the command line (UsageError) or the input
// (ConversionError), or writes documents that each hold a header, Point
// lines with rising times and values in [0, 1], and the trailer, as many of
// them and with as many points as the layout says; each is drawn as
// --preview draws it.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/envelope_writer.h"
#include "audio/tapped.h"
#include "cli/options.h"
#include "envelope/byte_source.h"
#include "envelope/conversion_error.h"
#include "picture/envelope_picture.h"
#include "stages/chain.h"
#include "stages/option_table.h"

namespace {

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

// The bytes that choose the options: five an option with a value (whether
// it is taken, then two fractions), one a flag; room for some more options
// than the stages declare today. Options beyond the bytes are left out.
constexpr std::size_t kOptionBytes = 160;
// The most points a run is fuzzed with: far beyond a short input's frames
// either way, and small enough to keep each run quick.
constexpr std::int64_t kMostPoints = std::int64_t{1} << 20;

// Reads the option bytes one after the other; 0 once they are used up.
class OptionBytes {
 public:
  explicit OptionBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  // A fraction from 0 to 1, from two bytes.
  double Fraction() {
    const int high = Next();
    return (high << 8 | Next()) / 65535.0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::string NumberText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "0";
}

// A number from `low` to `top`, within one of eight spans above `low` (a
// thousandth to ten thousand, chosen by `v`), so that the small values most
// sounds need (a start within a second) come as often as large ones.
double Scaled(double low, double top, double u, double v) {
  const double span = std::pow(10.0, static_cast<int>(v * 7.999) - 3);
  return low + u * std::min(span, top - low);
}

// A text that `kind` takes, drawn from the bytes.
std::string Draw(const morvelin::stages::ValueKind& kind, OptionBytes& bytes) {
  using Form = morvelin::stages::ValueKind::Form;
  const double u = bytes.Fraction();
  const double v = bytes.Fraction();
  const double top = std::isinf(kind.high) ? kind.low + 1000 : kind.high;
  switch (kind.form) {
    case Form::kWhole:
      return std::to_string(static_cast<std::int64_t>(Scaled(kind.low, top, u, v)));
    case Form::kFrom:
    case Form::kAbove: {
      // A note value now and then: 1/1 to 1/64, plain, dotted or triplet,
      // or 1 to 61 lines.
      if (kind.or_note && v < 0.25) {
        // u reaches 1, which would be step 21, past the triplets.
        const int step = std::min(20, static_cast<int>(u * 21));
        if (v < 0.05) return std::to_string(1 + step * 3) + "l";
        return "1/" + std::to_string(1 << (step % 7)) + std::array{"", ".", "t"}[step / 7];
      }
      const double value = Scaled(kind.low, top, u, v);
      return NumberText(kind.form == Form::kAbove ? std::max(value, std::nextafter(kind.low, top))
                                                  : value);
    }
    case Form::kBetween:
      return NumberText(kind.low + (0.001 + 0.998 * u) * (top - kind.low));
    case Form::kWords:
      return kind.words[static_cast<std::size_t>(u * 65535) % kind.words.size()];
    case Form::kRange:
      return NumberText(u) + ":" + NumberText(v);
    case Form::kGateLevels:
      return NumberText(u) + ":" + NumberText(u * v);
    case Form::kBand:
      return NumberText(u * 20000) + ":" +
             (static_cast<int>(v * 65535) % 4 == 0 ? "max" : NumberText(u * 20000 + 1 + v * 20000));
  }
  return "";
}

// The command line the bytes choose, as the stages declare their options.
class DrawnCommandLine final : public morvelin::stages::OptionTable {
 public:
  explicit DrawnCommandLine(OptionBytes& bytes) : bytes_(bytes) {}

  void Value(const morvelin::stages::OptionText& text, const morvelin::stages::ValueKind& kind,
             std::function<void(std::string_view)> /*store*/) override {
    const bool taken = (bytes_.Next() & 1) != 0;
    options_.push_back({text.names, Draw(kind, bytes_), taken});
  }
  void Flag(const morvelin::stages::OptionText& text, bool& /*field*/) override {
    options_.push_back({text.names, std::nullopt, (bytes_.Next() & 1) != 0});
  }
  // An option taken brings the one it needs; of two that contradict, the
  // first stays.
  void Needs(const char* option, const char* needed) override {
    needs_.emplace_back(option, needed);
  }
  void Excludes(const char* option, const char* other) override {
    excludes_.emplace_back(option, other);
  }

  std::vector<std::string> Arguments() {
    for (const auto& [option, needed] : needs_) {
      if (Find(option).taken) Find(needed).taken = true;
    }
    for (const auto& [option, other] : excludes_) {
      if (Find(option).taken) Find(other).taken = false;
    }
    std::vector<std::string> arguments;
    for (const Drawn& drawn : options_) {
      if (!drawn.taken) continue;
      arguments.emplace_back(drawn.name);
      if (drawn.value) arguments.push_back(*drawn.value);
    }
    // --split writes files; the documents here go to the checks alone.
    arguments.insert(arguments.end(), {"-o", "fuzz.xml", "fuzz"});
    return arguments;
  }

 private:
  struct Drawn {
    std::string name;
    std::optional<std::string> value;
    bool taken;
  };
  Drawn& Find(std::string_view name) {
    for (Drawn& drawn : options_) {
      if (drawn.name == name) return drawn;
    }
    Fail("an option related to one nobody declared");
  }

  OptionBytes& bytes_;
  std::vector<Drawn> options_;
  std::vector<std::pair<std::string, std::string>> needs_;
  std::vector<std::pair<std::string, std::string>> excludes_;
};

// The options the bytes choose, as the converter reads its command line;
// none for a command line it refuses.
std::optional<morvelin::cli::ConvertOptions> DrawOptions(std::span<const std::uint8_t> bytes) {
  OptionBytes reader(bytes);
  DrawnCommandLine drawn(reader);
  morvelin::stages::Stages().Declare(drawn);
  const std::vector<std::string> arguments = drawn.Arguments();
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  try {
    return morvelin::cli::ParseCommandLine(views, true).convert;
  } catch (const morvelin::cli::UsageError&) {
    return std::nullopt;
  }
}

// Checks the values a preview is shown before they are fitted.
class CheckedSource final : public morvelin::audio::SourceWatcher {
 public:
  void Spread(std::int64_t points, double seconds) override {
    if (points < 1 || !(seconds >= 0)) Fail("a source spread over no points");
  }
  void Values(double first, double step, std::span<const double> values) override {
    if (!std::isfinite(first) || !(step > 0)) Fail("source values placed nowhere");
    for (const double value : values) {
      if (!std::isfinite(value)) Fail("a source value that is not a number");
    }
  }
};

// The points of Point lines written and not yet shown to the watcher.
using LinePoints = std::vector<std::pair<std::int64_t, double>>;

// Checks that it is shown the points the lines hold, and draws them.
class CheckedWatcher final : public morvelin::audio::PointWatcher {
 public:
  explicit CheckedWatcher(LinePoints& unwatched) : unwatched_(unwatched) {}

  void Begin(const morvelin::audio::DocumentStart& document) override {
    if (document.number != ++documents_) Fail("a watcher told of another document");
    picture_.emplace(document.times, document.play_mode);
  }
  void Points(std::span<const morvelin::audio::WrittenPoint> points) override {
    if (points.size() != unwatched_.size()) Fail("a watcher shown other points than the lines");
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (points[i].time != unwatched_[i].first ||
          points[i].value != static_cast<float>(unwatched_[i].second)) {
        Fail("a watcher shown another point than its line");
      }
      picture_->Add(points[i].time, points[i].value);
    }
    unwatched_.clear();
  }
  void Finish() override {
    if (picture_->Svg("fuzz", "", {}).empty()) Fail("a document that cannot be drawn");
  }

 private:
  LinePoints& unwatched_;
  std::int64_t documents_ = 0;
  std::optional<morvelin::picture::EnvelopePicture> picture_;
};

// Checks each document as it is written.
class CheckedSinks final : public morvelin::envelope::DocumentSinks,
                           public morvelin::envelope::TextSink {
 public:
  morvelin::envelope::TextSink& Begin(std::int64_t number, std::int64_t count) override {
    if (number != documents_ + 1 || number > count) Fail("documents out of order");
    lines_ = 0;
    last_time_ = -1;
    return *this;
  }
  void Finish() override {
    if (lines_ < 9 || !ended_) Fail("a document without its trailer");
    ++documents_;
  }

  void BeginUpdate() override { lines_ = 0; }
  void EndUpdate() override {}
  void Clear() override { lines_ = 0; }
  void Rollback() override {}
  void AppendLine(std::string_view line) override {
    ++lines_;
    ended_ = line == "</Envelope>";
    constexpr std::string_view kOpen = "    <Point>";
    constexpr std::string_view kClose = "</Point>";
    if (!line.starts_with(kOpen)) return;
    if (!line.ends_with(kClose)) Fail("a Point line without its end");
    const std::string_view point =
        line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size());
    const std::size_t comma = point.find(',');
    if (comma == std::string_view::npos) Fail("a Point without a comma");
    std::int64_t time = 0;
    double value = 0;
    const auto time_read = std::from_chars(point.data(), point.data() + comma, time);
    const auto value_read =
        std::from_chars(point.data() + comma + 1, point.data() + point.size(), value);
    if (time_read.ptr != point.data() + comma || value_read.ptr != point.data() + point.size()) {
      Fail("a Point that does not read back");
    }
    if (time <= last_time_) Fail("Point times that do not rise");
    if (!(value >= 0 && value <= 1)) Fail("a value outside [0, 1]");
    last_time_ = time;
    unwatched_.emplace_back(time, value);
    ++all_points_;
  }

  std::int64_t documents() const { return documents_; }
  std::int64_t all_points() const { return all_points_; }
  LinePoints& unwatched() { return unwatched_; }

 private:
  std::int64_t documents_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t last_time_ = -1;
  std::int64_t all_points_ = 0;
  bool ended_ = false;
  LinePoints unwatched_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kOptionBytes) return -1;
  const std::optional<morvelin::cli::ConvertOptions> options = DrawOptions({data, kOptionBytes});
  if (!options) return 0;
  morvelin::envelope::MemoryByteSource input({data + kOptionBytes, size - kOptionBytes}, "fuzz");
  try {
    CheckedSource source;
    morvelin::stages::Chain chain(input, options->stages, &source);
    // A header may claim far more frames than the input holds.
    if (chain.count() > kMostPoints || chain.last().size() > 16 * kMostPoints) return 0;
    const morvelin::audio::DocumentLayout layout = options->stages.Layout();
    CheckedSinks sinks;
    CheckedWatcher watcher(sinks.unwatched());
    morvelin::audio::ShortestFloatTexts texts;
    const std::int64_t count = chain.count();
    const std::int64_t written =
        morvelin::audio::WriteEnvelopes(chain.last(), layout, texts, sinks, &watcher);
    if (sinks.documents() != morvelin::audio::DocumentCount(count, layout)) {
      Fail("not as many documents as the layout says");
    }
    if (written != sinks.all_points()) Fail("not as many points as it says it wrote");
    if (!layout.reduce_tolerance && written != count) Fail("a point missing");
    if (written > count) Fail("more points than values");
  } catch (const morvelin::envelope::ConversionError&) {
    return 0;
  }
  return 0;
}
