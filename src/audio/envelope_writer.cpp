#include "envelope_writer.h"

#include <algorithm>
#include <vector>

#include "conversion_error.h"
#include "document_writer.h"
#include "reduction.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockValues = 4096;

// Hands out the values of a stream one at a time, read in blocks.
class ValueReader {
 public:
  explicit ValueReader(ValueStream& values) : values_(values), block_(kBlockValues) {}

  float Next() {
    if (used_ == held_) {
      held_ = values_.Read(block_);
      used_ = 0;
      if (held_ == 0) throw ConversionError("The sound ended before its last value.");
    }
    return static_cast<float>(ClampToUnit(block_[used_++]));
  }

 private:
  ValueStream& values_;
  std::vector<double> block_;
  std::size_t used_ = 0;
  std::size_t held_ = 0;
};

class PointWriter {
 public:
  PointWriter(TextSink& text, std::int64_t spacing) : text_(text), spacing_(spacing) {}
  void Write(EnvelopePoint point) {
    const auto time = static_cast<std::int32_t>(point.index * spacing_);
    text_.AppendLine(FloatPointLine(time, point.value, line_));
    ++written_;
  }
  std::int64_t written() const { return written_; }

 private:
  TextSink& text_;
  std::int64_t spacing_;
  std::int64_t written_ = 0;
  FloatPointLineBuffer line_{};
};

// Returns how many points it wrote.
std::int64_t WritePoints(ValueReader& reader, std::int64_t count, const DocumentLayout& layout,
                         TextSink& text) {
  PointWriter writer(text, layout.point_spacing);
  const std::optional<double> tolerance = layout.reduce_tolerance;
  if (!tolerance) {
    for (std::int64_t i = 0; i < count; ++i) writer.Write({i, reader.Next()});
    return writer.written();
  }
  Reduction reduction(*tolerance);
  for (std::int64_t i = 0; i < count; ++i) {
    if (const auto kept = reduction.Add({i, reader.Next()})) writer.Write(*kept);
  }
  if (const auto last = reduction.Finish()) writer.Write(*last);
  return writer.written();
}

}  // namespace

std::int64_t DocumentCount(std::int64_t value_count, const DocumentLayout& layout) {
  if (layout.points_per_document <= 0) return 1;
  return (value_count + layout.points_per_document - 1) / layout.points_per_document;
}

std::int64_t WriteEnvelopes(ValueStream& values, const DocumentLayout& layout,
                            DocumentSinks& sinks) {
  const std::int64_t total = values.size();
  const std::int64_t per_document =
      layout.points_per_document > 0 ? layout.points_per_document : total;
  const std::int64_t documents = DocumentCount(total, layout);
  ValueReader reader(values);
  NoBusyIndicator no_busy;
  std::int64_t written = 0;
  for (std::int64_t number = 1; number <= documents; ++number) {
    const std::int64_t count = std::min(per_document, total - (number - 1) * per_document);
    TextSink& text = sinks.Begin(number, documents);
    WriteDocument(count * layout.point_spacing, layout.style, text, no_busy,
                  [&] { written += WritePoints(reader, count, layout, text); });
    sinks.Finish();
  }
  return written;
}

}  // namespace morvelin::audio
