#include "conversion_run.h"

#include <algorithm>
#include <optional>

#include "conversion_error.h"
#include "document_writer.h"
#include "envelope_document.h"

namespace morvelin::envelope {
namespace {

// The room for Point lines the run asks of a sink at a time: 64 lines.
constexpr std::size_t kLineRoomBytes = 64 * kPointLineCapacity;

// The run itself, on `count` bytes that `next_block` hands over in order,
// each block at most what is left and never empty before the end.
// `prepare` is called once the input is accepted, before any sink is touched.
template <typename NextBlock, typename Prepare>
ConversionResult Run(std::int64_t size, const std::string& name, NextBlock next_block,
                     Prepare prepare, TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                     HighResolutionCounter& counter) {
  if (size == 0) throw ConversionError::Empty(name);
  if (size > kLargestSampleFileBytes)
    throw ConversionError::TooLarge(name, size, kLargestSampleFileBytes);
  const auto count = static_cast<std::int32_t>(size);

  prepare();
  progress.SetMinimum(0);
  progress.SetMaximum(count - 1);

  long double seconds = 0;
  WriteDocument(count, EnvelopeStyle{}, text, busy, [&] {
    const std::optional<std::int64_t> frequency = counter.QueryFrequency();
    if (!frequency || *frequency <= 0) throw ConversionError("No high rate timer on this system.");

    PointLineSequence points;
    const std::int64_t start = counter.QueryTicks();
    for (std::int32_t i = 0; i < count;) {
      const std::span<const std::uint8_t> block = next_block();
      if (block.empty()) throw ConversionError::CannotRead(name, "it ended while it was read");
      for (std::size_t at = 0; at < block.size();) {
        const std::span<char> room = text.LineRoom(kLineRoomBytes);
        if (room.empty()) {
          for (; at < block.size(); ++at) {
            progress.SetPosition(i++);
            text.AppendLine(points.Next(block[at]));
          }
          break;
        }
        // Lines are written where they stay: see PointLineSequence.
        const std::size_t end = std::min(block.size(), at + room.size() / kPointLineCapacity);
        std::size_t used = 0;
        for (; at < end; ++at) {
          progress.SetPosition(i++);
          used += points.WriteNext(block[at], room.data() + used);
        }
        text.CommitLines(used);
      }
    }
    const std::int64_t end = counter.QueryTicks();
    seconds = static_cast<long double>(end - start) / static_cast<long double>(*frequency);
  });
  return {count, seconds};
}

}  // namespace

ConversionResult ConvertSampleBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                    TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                    HighResolutionCounter& counter) {
  bool handed_over = false;
  const auto whole = [&]() -> std::span<const std::uint8_t> {
    if (handed_over) return {};
    handed_over = true;
    return bytes;
  };
  // The bytes are all here, so the text sink can be told the document's size.
  const auto prepare = [&] { text.Prepare(name, EnvelopeDocumentSize(bytes)); };
  return Run(static_cast<std::int64_t>(bytes.size()), name, whole, prepare, text, progress, busy,
             counter);
}

}  // namespace morvelin::envelope
