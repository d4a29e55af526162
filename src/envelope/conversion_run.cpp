#include "envelope/conversion_run.h"

#include <algorithm>
#include <optional>

#include "envelope/conversion_error.h"
#include "envelope/document_writer.h"
#include "envelope/envelope_document.h"

namespace morvelin::envelope {
namespace {

// The room for Point lines the run asks of a sink at a time: 64 lines.
constexpr std::size_t kLineRoomBytes = 64 * kPointLineCapacity;

}  // namespace

ConversionResult ConvertSampleBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                    TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                    HighResolutionCounter& counter) {
  if (bytes.empty()) throw ConversionError::Empty(name);
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size > kLargestSampleFileBytes)
    throw ConversionError::TooLarge(name, size, kLargestSampleFileBytes);
  const auto count = static_cast<std::int32_t>(size);

  // The bytes are all here, so the text sink can be told the document's size.
  text.Prepare(name, EnvelopeDocumentSize(bytes));
  progress.SetMinimum(0);
  progress.SetMaximum(count - 1);

  long double seconds = 0;
  WriteDocument(count, EnvelopeStyle{}, text, busy, [&] {
    const std::optional<std::int64_t> frequency = counter.QueryFrequency();
    if (!frequency || *frequency <= 0) throw ConversionError("No high rate timer on this system.");

    PointLineSequence points;
    const std::int64_t start = counter.QueryTicks();
    std::int32_t i = 0;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::span<char> room = text.LineRoom(kLineRoomBytes);
      if (room.empty()) {
        for (; at < bytes.size(); ++at) {
          progress.SetPosition(i++);
          text.AppendLine(points.Next(bytes[at]));
        }
        break;
      }
      // Lines are written where they stay: see PointLineSequence.
      const std::size_t end = std::min(bytes.size(), at + room.size() / kPointLineCapacity);
      std::size_t used = 0;
      for (; at < end; ++at) {
        progress.SetPosition(i++);
        used += points.WriteNext(bytes[at], room.data() + used);
      }
      text.CommitLines(used);
    }
    const std::int64_t end = counter.QueryTicks();
    seconds = static_cast<long double>(end - start) / static_cast<long double>(*frequency);
  });
  return {count, seconds};
}

}  // namespace morvelin::envelope
