#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvelin::envelope {

// The elapsed time as the summary shows it: 4 significant digits at most and 2
// decimals at most, fixed notation with exactly 2 decimals below 9999.5,
// scientific ("1.235E04") from there on.
// The separator is the caller's to find: the core reads no locale.
std::string ElapsedSecondsText(long double seconds, char decimal_separator);

// The shortest text that reads back as `value`, in plain decimal where that
// is short ("1000000", not "1e+06"), for the numbers messages quote.
std::string ShortestNumberText(double value);

// "XML Envelope Generated. <points> points created in <elapsed> seconds."
std::string SummaryText(std::int64_t points, std::string_view elapsed_text);

// The summary of a run over `byte_count` bytes, which has always told one
// point fewer than it made: SummaryText(byte_count - 1, elapsed_text).
std::string SummaryMessage(std::int64_t byte_count, std::string_view elapsed_text);

}  // namespace morvelin::envelope
