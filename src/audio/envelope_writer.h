#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/value_stream.h"
#include "envelope/envelope_document.h"
#include "envelope/sinks.h"

namespace morvelin::audio {

// A point as it is written: its time in its document and its value as the
// tracker keeps it.
struct WrittenPoint {
  std::int64_t time;
  float value;
};

// How the values of points become the text of their Point lines.
class PointTexts {
 public:
  virtual ~PointTexts() = default;
  // Room one line takes at most, its "\n" included (the writes may reach
  // that far beyond a shorter line).
  virtual std::size_t line_capacity() const = 0;
  // Writes the Point line of each point, each followed by "\n", at `out`,
  // which has room for line_capacity() characters per point. Returns how
  // many characters the lines and their breaks took.
  virtual std::size_t Write(std::span<const WrittenPoint> points, char* out) = 0;
};

// Each value as the shortest text that reads back as its float.
class ShortestFloatTexts final : public PointTexts {
 public:
  std::size_t line_capacity() const override { return envelope::kFloatPointLineCapacity; }
  std::size_t Write(std::span<const WrittenPoint> points, char* out) override;
};

// Each value as the exact text of the byte b it was read as (b / 255),
// which the window writes too. For a stream of bytes' values only. The
// times are counted up in decimal from one point to the next (see
// PointLineSequence), which is most of what makes these lines fast.
class ExactByteTexts final : public PointTexts {
 public:
  std::size_t line_capacity() const override { return envelope::kPointLineCapacity; }
  std::size_t Write(std::span<const WrittenPoint> points, char* out) override;

 private:
  envelope::PointLineSequence lines_;
  std::int64_t next_time_ = 0;
};

// What a watcher is told of a document as it begins.
struct DocumentStart {
  std::int64_t number = 1;  // from 1
  std::int64_t count = 1;   // documents of the run
  std::int64_t times = 1;   // its points stand at times 0 .. times - 1
  envelope::PlayMode play_mode = envelope::PlayMode::kCurve;
};

// Sees the points of a run's documents as they are written, without a say in
// what is written: a picture, a progress line.
class PointWatcher {
 public:
  virtual ~PointWatcher() = default;
  // After the document's header went to its sink.
  virtual void Begin(const DocumentStart& document) = 0;
  // The next points of the document, times ascending, once their lines went
  // to the sink.
  virtual void Points(std::span<const WrittenPoint> points) = 0;
  // The document is whole in its sink.
  virtual void Finish() = 0;
};

// How a stream of values becomes envelope documents.
struct DocumentLayout {
  envelope::EnvelopeStyle style;
  // Points per document, the last one holding what is left; 0 puts every
  // point in one document.
  std::int64_t points_per_document = 0;
  // The time from one point to the next (256 / points a line): point i of a
  // document stands at time i x spacing, and the document's Length spans
  // its points' times as if every time had a point.
  std::int64_t point_spacing = 1;
  // Drops points within this distance of the line between the kept ones
  // (see Reduction); `Length` stays the same.
  std::optional<double> reduce_tolerance;
};

// How many documents `values` make under `layout`.
std::int64_t DocumentCount(std::int64_t value_count, const DocumentLayout& layout);

// Writes `values` as envelope documents: each value becomes a point whose
// time counts from the start of its document, whose value is the float
// nearest to it held to [0, 1], and whose line `texts` writes. Each document
// drives its sink as a conversion run does (see TextSink), including the
// roll-back when it fails; documents finished before a failure stay.
// `watcher`, when given, sees every point written. A document spans at most
// 2,147,483,647 times. Returns how many points were written over all
// documents, fewer than the values where they were reduced.
std::int64_t WriteEnvelopes(ValueStream& values, const DocumentLayout& layout, PointTexts& texts,
                            envelope::DocumentSinks& sinks, PointWatcher* watcher = nullptr);

}  // namespace morvelin::audio
