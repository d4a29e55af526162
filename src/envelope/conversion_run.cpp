#include "conversion_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <locale>
#include <optional>
#include <system_error>

#include "conversion_error.h"
#include "envelope_document.h"

namespace morvelin {
namespace {

std::string Quoted(const std::string& name) {
  std::string quoted(1, '"');
  quoted.append(name).push_back('"');
  return quoted;
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

// Errors name the file by its full path, as the user would look for it.
std::string FullPathName(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return (absolute.empty() ? path : absolute).string();
}

[[noreturn]] void ThrowTooLarge(const std::string& name, std::int64_t limit,
                                std::optional<std::int64_t> size) {
  const std::string what =
      size ? std::to_string(*size) + " bytes" : "more than " + std::to_string(limit) + " bytes";
  throw ConversionError("File " + Quoted(name) + " is too large: " + what + ", the limit is " +
                        std::to_string(limit) + " bytes.");
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::int64_t> SteadyClockCounter::QueryFrequency() {
  using Period = std::chrono::steady_clock::period;
  return Period::den / Period::num;
}

std::int64_t SteadyClockCounter::QueryTicks() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

std::vector<std::uint8_t> LoadSampleStream(int fd, const std::string& name,
                                           std::int64_t max_bytes) {
  const auto limit =
      static_cast<std::size_t>(std::clamp<std::int64_t>(max_bytes, 0, kLargestSampleFileBytes));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw ConversionError("Cannot read file " + Quoted(name) + ". " + SystemReason(errno));
  }
  // A regular file is judged by its size before anything is read; the size
  // only sizes the buffer otherwise, since the file may still grow or shrink.
  std::size_t capacity = std::size_t{64} * 1024;
  if (S_ISREG(info.st_mode)) {
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
      ThrowTooLarge(name, static_cast<std::int64_t>(limit), info.st_size);
    }
    capacity = static_cast<std::size_t>(info.st_size) + 1;
  }
  std::vector<std::uint8_t> bytes(std::min(capacity, limit + 1));
  std::size_t used = 0;
  for (;;) {
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ConversionError("Cannot read file " + Quoted(name) + ". " + SystemReason(errno));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
    if (used > limit) ThrowTooLarge(name, static_cast<std::int64_t>(limit), std::nullopt);
    if (used == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit + 1));
  }
  bytes.resize(used);
  return bytes;
}

std::vector<std::uint8_t> LoadSampleFile(const std::filesystem::path& path,
                                         std::int64_t max_bytes) {
  const std::string name = FullPathName(path);
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    throw ConversionError("Cannot open file " + Quoted(name) + ". " + SystemReason(errno));
  }
  return LoadSampleStream(file.get(), name, max_bytes);
}

ConversionResult ConvertSampleBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                    TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                    HighResolutionCounter& counter) {
  if (bytes.empty()) {
    throw ConversionError("File " + Quoted(name) + " is empty: there is nothing to convert.");
  }
  if (bytes.size() > static_cast<std::size_t>(kLargestSampleFileBytes)) {
    ThrowTooLarge(name, kLargestSampleFileBytes, static_cast<std::int64_t>(bytes.size()));
  }
  const auto count = static_cast<std::int32_t>(bytes.size());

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
    for (std::int32_t i = 0; i < count; ++i) {
      progress.SetPosition(i);
      text.AppendLine(points.Next(bytes[static_cast<std::size_t>(i)]));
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

ConversionResult ConvertSampleFile(const std::filesystem::path& path, TextSink& text,
                                   ProgressSink& progress, BusyIndicator& busy,
                                   HighResolutionCounter& counter, std::int64_t max_bytes) {
  const std::vector<std::uint8_t> bytes = LoadSampleFile(path, max_bytes);
  return ConvertSampleBytes(bytes, FullPathName(path), text, progress, busy, counter);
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

std::string SummaryMessage(std::int64_t byte_count, std::string_view elapsed_text) {
  return "XML Envelope Generated. " + std::to_string(byte_count - 1) + " points created in " +
         std::string(elapsed_text) + " seconds.";
}

}  // namespace morvelin
