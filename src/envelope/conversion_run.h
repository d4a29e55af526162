#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sinks.h"

namespace morvelin {

// The largest input a run takes: the byte count must fit the 32-bit signed
// index of the Point lines and of the progress range.
inline constexpr std::int64_t kLargestSampleFileBytes = std::numeric_limits<std::int32_t>::max();

struct ConversionResult {
  std::int64_t byte_count = 0;
  long double elapsed_seconds = 0;  // time taken by the Point lines alone
};

// Reads the whole file at `path`, at most `max_bytes` (clamped to
// kLargestSampleFileBytes). A regular file over the limit is refused from its
// size without being read; a source of unknown size (pipe, device) is read up
// to one byte past the limit and then refused, so an endless one cannot hang
// the caller or exhaust memory. Errors name the file's full path and the
// system's reason.
std::vector<std::uint8_t> LoadSampleFile(const std::filesystem::path& path,
                                         std::int64_t max_bytes = kLargestSampleFileBytes);

// The same for an already open descriptor (standard input, say); `name` is
// how errors refer to it. The descriptor is not closed.
std::vector<std::uint8_t> LoadSampleStream(int fd, const std::string& name,
                                           std::int64_t max_bytes = kLargestSampleFileBytes);

// Writes the envelope document for `bytes` into `text`, reporting progress and
// timing the Point lines with `counter`. `name` names the input in errors. An
// empty input is refused before any sink is touched. On any failure after the
// text sink's update has begun, the sink is rolled back (see TextSink) and the
// error goes on to the caller; the busy state, once entered, is left to the
// caller in every case.
ConversionResult ConvertSampleBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                    TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                    HighResolutionCounter& counter);

// One whole conversion run: LoadSampleFile, then ConvertSampleBytes. The loaded
// bytes are released on every way out.
ConversionResult ConvertSampleFile(const std::filesystem::path& path, TextSink& text,
                                   ProgressSink& progress, BusyIndicator& busy,
                                   HighResolutionCounter& counter,
                                   std::int64_t max_bytes = kLargestSampleFileBytes);

// The decimal separator of the user's locale (from the environment), "." when
// the locale cannot be read.
char UserDecimalSeparator();

// The elapsed time as the summary shows it: 4 significant digits at most and 2
// decimals at most, fixed notation with exactly 2 decimals below 9999.5,
// scientific ("1.235E04") from there on.
std::string ElapsedSecondsText(long double seconds,
                               char decimal_separator = UserDecimalSeparator());

// "XML Envelope Generated. <N - 1> points created in <elapsed> seconds."
std::string SummaryMessage(std::int64_t byte_count, std::string_view elapsed_text);

}  // namespace morvelin
