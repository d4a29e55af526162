#include "conversion_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <locale>
#include <memory>
#include <optional>

#include "conversion_error.h"
#include "envelope_document.h"

namespace morvelin {
namespace {

// What the streaming run reads at a time: large enough that reading costs
// little next to the lines, small enough to stay in the cache.
constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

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

  text.BeginUpdate();
  try {
    text.Clear();
    for (const std::string& line : EnvelopeHeaderLines(count)) text.AppendLine(line);
    busy.EnterBusy();

    const std::optional<std::int64_t> frequency = counter.QueryFrequency();
    if (!frequency || *frequency <= 0) throw ConversionError("No high rate timer on this system.");

    PointLineSequence points;
    const std::int64_t start = counter.QueryTicks();
    for (std::int32_t i = 0; i < count;) {
      const std::span<const std::uint8_t> block = next_block();
      if (block.empty()) throw ConversionError::CannotRead(name, "it ended while it was read");
      for (const std::uint8_t byte : block) {
        progress.SetPosition(i++);
        text.AppendLine(points.Next(byte));
      }
    }
    const std::int64_t end = counter.QueryTicks();
    const long double seconds =
        static_cast<long double>(end - start) / static_cast<long double>(*frequency);

    text.EndUpdate();
    for (std::string_view line : EnvelopeTrailerLines()) text.AppendLine(line);
    return {count, seconds};
  } catch (...) {
    text.Rollback();
    throw;
  }
}

}  // namespace

std::optional<std::int64_t> SteadyClockCounter::QueryFrequency() {
  using Period = std::chrono::steady_clock::period;
  return Period::den / Period::num;
}

std::int64_t SteadyClockCounter::QueryTicks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::string DisplayName(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

std::filesystem::path PathFromDisplayName(std::string_view utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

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

ConversionResult ConvertSampleSource(ByteSource& input, TextSink& text, ProgressSink& progress,
                                     BusyIndicator& busy, HighResolutionCounter& counter) {
  const std::int64_t size = input.size();
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
  const auto next = [&]() -> std::span<const std::uint8_t> {
    return {buffer.get(), input.Read({buffer.get(), kBlockBytes})};
  };
  return Run(
      size, input.name(), next, [] {}, text, progress, busy, counter);
}

ConversionResult ConvertSampleFile(const std::filesystem::path& path, SampleLoader& loader,
                                   TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                   HighResolutionCounter& counter, std::int64_t max_bytes) {
  const std::vector<std::uint8_t> bytes = loader.Load(path, max_bytes);
  return ConvertSampleBytes(bytes, DisplayName(path), text, progress, busy, counter);
}

char UserDecimalSeparator() {
  try {
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::exception&) {
    return '.';
  }
}

std::string ElapsedSecondsText(long double seconds, char decimal_separator) {
  // The decisions below are taken on the value's 18 most significant decimal
  // digits, never on its binary form: 0.005 and 2.675 round up as written.
  char scientific[64];
  std::snprintf(scientific, sizeof scientific, "%.17Le", seconds);
  std::string_view form(scientific);
  std::string sign;
  if (form.front() == '-') {
    sign.assign(1, '-');
    form.remove_prefix(1);
  }
  std::string digits;  // the 18 digits, without the C library's separator
  for (char c : form.substr(0, form.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = std::stoi(std::string(form.substr(form.find('e') + 1)));

  // At most 4 significant digits and at most 2 after the separator.
  const int kept = std::min(4, exponent + 3);
  std::string rounded;
  if (kept >= 0) {
    rounded = digits.substr(0, static_cast<std::size_t>(kept));
    if (digits[static_cast<std::size_t>(kept)] >= '5') {
      int i = kept - 1;
      for (; i >= 0 && rounded[static_cast<std::size_t>(i)] == '9'; --i) {
        rounded[static_cast<std::size_t>(i)] = '0';
      }
      if (i >= 0) {
        ++rounded[static_cast<std::size_t>(i)];
      } else {
        rounded.assign(1, '1');
        ++exponent;
      }
    }
  }
  while (!rounded.empty() && rounded.back() == '0') rounded.pop_back();

  std::string result = sign;
  if (rounded.empty()) {
    result += '0';
    result += decimal_separator;
    result += "00";
    return result;
  }
  if (exponent <= 3) {
    // Fixed: the digit for 10^p is rounded[exponent - p] where it exists.
    auto digit_at = [&](int power) {
      const int index = exponent - power;
      return index >= 0 && index < static_cast<int>(rounded.size())
                 ? rounded[static_cast<std::size_t>(index)]
                 : '0';
    };
    for (int power = std::max(exponent, 0); power >= 0; --power) result += digit_at(power);
    result += decimal_separator;
    result += digit_at(-1);
    result += digit_at(-2);
    return result;
  }
  result += rounded.front();
  if (rounded.size() > 1) {
    result += decimal_separator;
    result.append(rounded, 1);
  }
  char power[16];
  std::snprintf(power, sizeof power, "E%02d", exponent);
  result += power;
  return result;
}

std::string SummaryText(std::int64_t points, std::string_view elapsed_text) {
  return "XML Envelope Generated. " + std::to_string(points) + " points created in " +
         std::string(elapsed_text) + " seconds.";
}

std::string SummaryMessage(std::int64_t byte_count, std::string_view elapsed_text) {
  return SummaryText(byte_count - 1, elapsed_text);
}

}  // namespace morvelin
