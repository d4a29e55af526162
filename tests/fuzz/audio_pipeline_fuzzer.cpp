// Feeds arbitrary bytes through the converter's audio path: decoded with
// libsndfile (or taken as bytes), followed, smoothed, fitted, ranged,
// reduced and split, as the options in the input's first bytes ask. Whatever
// comes in, the run either refuses it with ConversionError or writes
// documents that each hold a header, Point lines with rising times and
// values in [0, 1], and the trailer, as many of them and with as many points
// as the layout says; each is drawn as --preview draws it.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/amplitude_follower.h"
#include "envelope/byte_source.h"
#include "audio/byte_values.h"
#include "envelope/conversion_error.h"
#include "audio/decoded_values.h"
#include "picture/envelope_picture.h"
#include "audio/envelope_writer.h"
#include "audio/ranged.h"
#include "audio/resampled.h"
#include "audio/smoother.h"

namespace {

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

// The options, from the first kOptionBytes of the input.
constexpr std::size_t kOptionBytes = 6;

struct Options {
  bool decode;
  std::optional<int> channel;
  std::optional<morvelin::audio::Follow> follow;
  double window_seconds;
  std::optional<std::int64_t> points;  // none keeps one point per frame
  std::optional<double> reduce_tolerance;
  std::int64_t points_per_document;  // 0: one document
  // With follow: attack, release and hold; and where 0 and 1 go. The
  // bytes they come from serve other options too.
  bool shape;
};

Options ReadOptions(std::span<const std::uint8_t, kOptionBytes> bytes) {
  const std::uint8_t flags = bytes[0];
  Options options{};
  options.decode = (flags & 1) == 0;
  if ((flags & 2) != 0) options.channel = 1 + (bytes[1] & 3);
  if ((flags & 4) != 0) {
    options.follow =
        (flags & 8) != 0 ? morvelin::audio::Follow::kRms : morvelin::audio::Follow::kPeak;
  }
  options.window_seconds = (1 + bytes[1]) / 1000.0;
  // Up to 65,536 points: far enough each way of a short input's frames.
  if ((flags & 16) != 0) options.points = 1 + (bytes[2] | bytes[3] << 8);
  if ((flags & 32) != 0) options.reduce_tolerance = (1 + bytes[4]) / 257.0;
  if ((flags & 64) != 0) options.points_per_document = 1 + bytes[5] * 16;
  options.shape = (flags & 128) != 0;
  return options;
}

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
  const Options options =
      ReadOptions(std::span<const std::uint8_t, kOptionBytes>(data, kOptionBytes));
  morvelin::envelope::MemoryByteSource input({data + kOptionBytes, size - kOptionBytes}, "fuzz");
  try {
    std::unique_ptr<morvelin::audio::ValueStream> sound;
    if (options.decode) {
      sound = std::make_unique<morvelin::audio::DecodedValues>(input, options.channel);
    } else {
      if (input.size() == 0) return 0;
      sound = std::make_unique<morvelin::audio::ByteValues>(input, 22050);
    }
    morvelin::audio::ValueStream* values = sound.get();
    std::optional<morvelin::audio::AmplitudeFollower> follower;
    if (options.follow) {
      morvelin::audio::Smoothing smoothing;
      if (options.shape) {
        smoothing = {.attack_seconds = data[2] / 1000.0,
                     .release_seconds = data[3] / 1000.0,
                     .hold_seconds = data[5] / 1000.0};
      }
      values = &follower.emplace(*values, *options.follow, options.window_seconds, smoothing);
    }
    // A header may claim far more frames than the input holds; one point
    // per frame is fuzzed only while that stays small.
    if (!options.points && values->size() > (std::int64_t{1} << 20)) return 0;
    std::optional<morvelin::audio::Resampled> fitted;
    if (options.points && *options.points != values->size()) {
      values = &fitted.emplace(*values, *options.points);
    }
    std::optional<morvelin::audio::Ranged> ranged;
    if (options.shape) values = &ranged.emplace(*values, data[4] / 255.0, data[1] / 255.0);
    const std::int64_t count = values->size();
    const morvelin::audio::DocumentLayout layout{.style = {},
                                                 .points_per_document = options.points_per_document,
                                                 .reduce_tolerance = options.reduce_tolerance};
    CheckedSinks sinks;
    CheckedWatcher watcher(sinks.unwatched());
    morvelin::audio::ShortestFloatTexts texts;
    const std::int64_t written =
        morvelin::audio::WriteEnvelopes(*values, layout, texts, sinks, &watcher);
    if (sinks.documents() != morvelin::audio::DocumentCount(count, layout)) {
      Fail("not as many documents as the layout says");
    }
    if (written != sinks.all_points()) Fail("not as many points as it says it wrote");
    if (!options.reduce_tolerance && written != count) Fail("a point missing");
    if (written > count) Fail("more points than values");
  } catch (const morvelin::envelope::ConversionError&) {
    return 0;
  }
  return 0;
}
