#include "audio/envelope_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "audio/reduction.h"
#include "envelope/conversion_error.h"
#include "envelope/document_writer.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockValues = 4096;
// The most room a sink is asked for at once (see TextSink::LineRoom).
constexpr std::size_t kRoomBytes = 4096;

// Hands out the values of a stream as floats held to [0, 1], read in
// blocks and converted a block at a time.
class ValueReader {
 public:
  explicit ValueReader(ValueStream& values)
      : values_(values), block_(kBlockValues), floats_(kBlockValues) {}

  // The next values, at most `most` and at least one.
  std::span<const float> Take(std::size_t most) {
    if (used_ == held_) {
      held_ = values_.Read(block_);
      used_ = 0;
      if (held_ == 0) throw envelope::ConversionError("The sound ended before its last value.");
      // ClampToUnit, written so that the loop runs on vectors.
      const double* from = block_.data();
      float* to = floats_.data();
      for (std::size_t i = 0, held = held_; i < held; ++i) {
        const double above = from[i] > 0 ? from[i] : 0;
        to[i] = static_cast<float>(above < 1 ? above : 1);
      }
    }
    const std::size_t count = std::min(most, held_ - used_);
    const std::span<const float> taken(floats_.data() + used_, count);
    used_ += count;
    return taken;
  }

 private:
  ValueStream& values_;
  std::vector<double> block_;
  std::vector<float> floats_;
  std::size_t used_ = 0;
  std::size_t held_ = 0;
};

// Gathers points until their lines fill a sink's room, then has them written
// there (or line by line into a sink that gives no room) and shown to the
// watcher.
class LineWriter {
 public:
  LineWriter(PointTexts& texts, envelope::TextSink& text, PointWatcher* watcher)
      : texts_(texts),
        text_(text),
        watcher_(watcher),
        per_room_(kRoomBytes / texts.line_capacity()) {}

  // Room for this many more points before the next Flush.
  std::size_t room() const { return per_room_ - held_; }

  // Points at first_time, first_time + spacing, ...; at most room().
  void AddEvenly(std::int64_t first_time, std::int64_t spacing, std::span<const float> values) {
    WrittenPoint* const to = pending_.data() + held_;
    for (std::size_t i = 0; i < values.size(); ++i) {
      to[i] = {first_time + static_cast<std::int64_t>(i) * spacing, values[i]};
    }
    held_ += values.size();
    if (held_ == per_room_) Flush();
  }

  void Add(WrittenPoint point) {
    pending_[held_++] = point;
    if (held_ == per_room_) Flush();
  }

  void Flush() {
    if (held_ == 0) return;
    const std::span<const WrittenPoint> points(pending_.data(), held_);
    const std::span<char> room = text_.LineRoom(held_ * texts_.line_capacity());
    if (!room.empty()) {
      text_.CommitLines(texts_.Write(points, room.data()));
    } else {
      std::string_view lines(scratch_.data(), texts_.Write(points, scratch_.data()));
      while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        text_.AppendLine(lines.substr(0, end));
        lines.remove_prefix(end + 1);
      }
    }
    if (watcher_ != nullptr) watcher_->Points(points);
    written_ += static_cast<std::int64_t>(held_);
    held_ = 0;
  }

  std::int64_t written() const { return written_; }

 private:
  PointTexts& texts_;
  envelope::TextSink& text_;
  PointWatcher* watcher_;
  std::size_t per_room_;
  std::array<WrittenPoint, kRoomBytes / envelope::kPointLineCapacity> pending_;
  std::size_t held_ = 0;
  std::int64_t written_ = 0;
  std::array<char, kRoomBytes> scratch_;
};

// The document's `count` points, reduced where the layout asks. Returns how
// many were written.
std::int64_t WritePoints(ValueReader& reader, std::int64_t count, const DocumentLayout& layout,
                         LineWriter& writer) {
  const std::int64_t spacing = layout.point_spacing;
  if (!layout.reduce_tolerance) {
    for (std::int64_t i = 0; i < count;) {
      const std::span<const float> values =
          reader.Take(std::min(writer.room(), static_cast<std::size_t>(count - i)));
      writer.AddEvenly(i * spacing, spacing, values);
      i += std::ssize(values);
    }
  } else {
    Reduction reduction(*layout.reduce_tolerance);
    for (std::int64_t i = 0; i < count;) {
      for (const float value :
           reader.Take(static_cast<std::size_t>(std::min<std::int64_t>(count - i, kBlockValues)))) {
        if (const auto kept = reduction.Add({i, value})) {
          writer.Add({kept->index * spacing, kept->value});
        }
        ++i;
      }
    }
    if (const auto last = reduction.Finish()) writer.Add({last->index * spacing, last->value});
  }
  writer.Flush();
  return writer.written();
}

}  // namespace

std::size_t ShortestFloatTexts::Write(std::span<const WrittenPoint> points, char* out) {
  envelope::FloatPointLineBuffer buffer;
  std::size_t used = 0;
  for (const WrittenPoint& point : points) {
    const std::string_view line =
        envelope::FloatPointLine(static_cast<std::int32_t>(point.time), point.value, buffer);
    std::memcpy(out + used, line.data(), line.size());
    used += line.size();
    out[used++] = '\n';
  }
  return used;
}

std::size_t ExactByteTexts::Write(std::span<const WrittenPoint> points, char* out) {
  std::size_t used = 0;
  while (!points.empty()) {
    // Only a reduced or split document skips or restarts its times.
    if (points.front().time != next_time_) {
      lines_ = envelope::PointLineSequence(static_cast<std::int32_t>(points.front().time));
      next_time_ = points.front().time;
    }
    // The run of points one time apart from here (times only rise, so a
    // whole block whose ends are its size apart is one), as bytes: b / 255
    // as a float, times 255, lies far closer to b than half a step.
    std::array<std::uint8_t, kRoomBytes / envelope::kPointLineCapacity> bytes;
    std::size_t run = std::min(points.size(), bytes.size());
    if (points[run - 1].time - next_time_ != static_cast<std::int64_t>(run) - 1) {
      run = 1;
      while (run < points.size() && run < bytes.size() &&
             points[run].time == next_time_ + static_cast<std::int64_t>(run)) {
        ++run;
      }
    }
    for (std::size_t i = 0; i < run; ++i) {
      // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, never half way
      bytes[i] = static_cast<std::uint8_t>(points[i].value * 255.0F + 0.5F);
    }
    used += lines_.WriteEach(std::span(bytes).first(run), out + used);
    next_time_ += static_cast<std::int64_t>(run);
    points = points.subspan(run);
  }
  return used;
}

std::int64_t DocumentCount(std::int64_t value_count, const DocumentLayout& layout) {
  if (layout.points_per_document <= 0) return 1;
  return (value_count + layout.points_per_document - 1) / layout.points_per_document;
}

std::int64_t WriteEnvelopes(ValueStream& values, const DocumentLayout& layout, PointTexts& texts,
                            envelope::DocumentSinks& sinks, PointWatcher* watcher) {
  const std::int64_t total = values.size();
  const std::int64_t per_document =
      layout.points_per_document > 0 ? layout.points_per_document : total;
  const std::int64_t documents = DocumentCount(total, layout);
  ValueReader reader(values);
  envelope::NoBusyIndicator no_busy;
  std::int64_t written = 0;
  for (std::int64_t number = 1; number <= documents; ++number) {
    const std::int64_t count = std::min(per_document, total - (number - 1) * per_document);
    const std::int64_t times = count * layout.point_spacing;
    envelope::TextSink& text = sinks.Begin(number, documents);
    envelope::WriteDocument(times, layout.style, text, no_busy, [&] {
      if (watcher != nullptr) watcher->Begin({number, documents, times, layout.style.play_mode});
      LineWriter writer(texts, text, watcher);
      written += WritePoints(reader, count, layout, writer);
    });
    sinks.Finish();
    if (watcher != nullptr) watcher->Finish();
  }
  return written;
}

}  // namespace morvelin::audio
