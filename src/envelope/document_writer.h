#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "envelope/envelope_document.h"
#include "envelope/sinks.h"

namespace morvelin::envelope {

// Writes one envelope document of `point_count` points into `text`, driving
// it as TextSink lays down: the update begun and the sink cleared, the
// header, the busy state entered, the Point lines that `write_points()`
// appends, the update ended, the trailer. On any failure the sink is rolled
// back and the error goes on. Every run writes its documents through here,
// the byte document and the sound's alike.
template <typename WritePoints>
void WriteDocument(std::int64_t point_count, EnvelopeStyle style, TextSink& text,
                   BusyIndicator& busy, WritePoints&& write_points) {
  text.BeginUpdate();
  try {
    text.Clear();
    for (const std::string& line : EnvelopeHeaderLines(point_count, style)) text.AppendLine(line);
    busy.EnterBusy();
    write_points();
    text.EndUpdate();
    for (const std::string_view line : EnvelopeTrailerLines()) text.AppendLine(line);
  } catch (...) {
    text.Rollback();
    throw;
  }
}

}  // namespace morvelin::envelope
