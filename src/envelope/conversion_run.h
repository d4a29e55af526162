#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "sinks.h"

namespace morvelin {

// The largest input a run takes: the byte count must fit the 32-bit signed
// index of the Point lines and of the progress range.
inline constexpr std::int64_t kLargestSampleFileBytes = std::numeric_limits<std::int32_t>::max();

struct ConversionResult {
  std::int64_t byte_count = 0;
  long double elapsed_seconds = 0;  // time taken by the Point lines alone
};

// How a run names a path in its errors: as given, in UTF-8.
std::string DisplayName(const std::filesystem::path& path);

// The path that DisplayName names `utf8`: on Windows the UTF-16 of it, never
// through the ANSI code page; elsewhere the same bytes. Throws
// std::filesystem::filesystem_error where `utf8` cannot be turned into a
// path (invalid UTF-8 on Windows).
std::filesystem::path PathFromDisplayName(std::string_view utf8);

// Loads a sample file whole, for a run that reads its input in one piece
// before anything else happens. The file layer provides it.
class SampleLoader {
 public:
  virtual ~SampleLoader() = default;
  // Every byte of the file at `path`, at most `max_bytes` of them; errors
  // name the file as DisplayName(path) does.
  virtual std::vector<std::uint8_t> Load(const std::filesystem::path& path,
                                         std::int64_t max_bytes) = 0;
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

// The same, reading `input` block by block while the Point lines are written,
// so that memory does not grow with the input. A read error after the text
// sink's update has begun rolls the sink back like any other failure.
ConversionResult ConvertSampleSource(ByteSource& input, TextSink& text, ProgressSink& progress,
                                     BusyIndicator& busy, HighResolutionCounter& counter);

// One whole conversion run: the file is loaded whole with `loader` (at most
// `max_bytes`), then converted as by ConvertSampleBytes. The loaded bytes are
// released on every way out.
ConversionResult ConvertSampleFile(const std::filesystem::path& path, SampleLoader& loader,
                                   TextSink& text, ProgressSink& progress, BusyIndicator& busy,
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

// "XML Envelope Generated. <points> points created in <elapsed> seconds."
std::string SummaryText(std::int64_t points, std::string_view elapsed_text);

// The summary of a run over `byte_count` bytes, which has always told one
// point fewer than it made: SummaryText(byte_count - 1, elapsed_text).
std::string SummaryMessage(std::int64_t byte_count, std::string_view elapsed_text);

}  // namespace morvelin
