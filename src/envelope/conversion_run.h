#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "envelope/byte_source.h"
#include "envelope/sinks.h"

namespace morvelin::envelope {

// The largest input a run takes: the byte count must fit the 32-bit signed
// index of the Point lines and of the progress range.
inline constexpr std::int64_t kLargestSampleFileBytes = std::numeric_limits<std::int32_t>::max();

struct ConversionResult {
  std::int64_t byte_count = 0;
  long double elapsed_seconds = 0;  // time taken by the Point lines alone
};

// Writes the envelope document for `bytes` into `text`, reporting progress and
// timing the Point lines with `counter`. `name` names the input in errors. An
// empty input is refused before any sink is touched, and so is a document the
// text sink refuses when it is told its size. On any failure after the
// text sink's update has begun, the sink is rolled back (see TextSink) and the
// error goes on to the caller; the busy state, once entered, is left to the
// caller in every case.
ConversionResult ConvertSampleBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                    TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                    HighResolutionCounter& counter);

}  // namespace morvelin::envelope
