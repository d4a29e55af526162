#include "audio_run.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "amplitude_follower.h"
#include "byte_values.h"
#include "conversion_error.h"
#include "decoded_values.h"
#include "envelope_writer.h"
#include "output.h"
#include "output_file.h"
#include "resampled.h"

namespace morvelin::cli {
namespace {

// The documents go to files or standard output one after the other, each
// through its own streaming sink, finished before the next one opens.
class OutputSinks final : public audio::DocumentSinks {
 public:
  using OpenerFor = std::function<OutputOpener(std::int64_t number)>;

  explicit OutputSinks(OpenerFor opener_for) : opener_for_(std::move(opener_for)) {}

  TextSink& Begin(std::int64_t number, std::int64_t /*count*/) override {
    return sink_.emplace(opener_for_(number));
  }
  void Finish() override {
    sink_->Finish();
    sink_.reset();
  }

 private:
  OpenerFor opener_for_;
  std::optional<StreamingTextSink> sink_;
};

std::int64_t PointCount(const ConvertOptions& options, const audio::ValueStream& values,
                        const std::string& name) {
  if (options.points) return *options.points;
  if (options.lines) return std::int64_t{*options.lines} * kPointsPerLine;
  if (!options.tempo) return values.size();
  const double seconds = static_cast<double>(values.size()) / values.rate();
  const double points = seconds * *options.tempo * options.lines_per_beat / 60 * kPointsPerLine;
  const auto most = std::numeric_limits<std::int32_t>::max();
  if (points >= most) {
    throw ConversionError::CannotDecode(
        name,
        "too long for one envelope at this tempo: more than " + std::to_string(most) + " points");
  }
  return std::max<std::int64_t>(1, std::llround(points));
}

}  // namespace

std::filesystem::path SplitDocumentPath(const std::string& output, std::int64_t number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::filesystem::path path = PathFromDisplayName(output);
  std::filesystem::path name = path.stem();
  name += "-" + digits;
  name += path.has_extension() ? path.extension() : std::filesystem::path(".xml");
  path.replace_filename(name);
  return path;
}

std::vector<std::filesystem::path> SplitDocumentsBeyond(const std::string& output,
                                                        std::int64_t last) {
  namespace fs = std::filesystem;
  const fs::path first = SplitDocumentPath(output, 1);
  const fs::path folder = first.has_parent_path() ? first.parent_path() : fs::path(".");
  // The name of document 1 is BEFORE "001" AFTER.
  const std::string name = DisplayName(first.filename());
  const std::string after = DisplayName(first.extension());
  const std::string before = name.substr(0, name.size() - after.size() - 3);

  std::vector<fs::path> beyond;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string candidate = DisplayName(entry->path().filename());
    if (candidate.size() < before.size() + 3 + after.size() || !candidate.starts_with(before) ||
        !candidate.ends_with(after)) {
      continue;
    }
    const std::string_view digits = std::string_view(candidate).substr(
        before.size(), candidate.size() - before.size() - after.size());
    std::int64_t number = 0;
    const auto [stop, failed] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failed != std::errc() || stop != digits.data() + digits.size() || number <= last) continue;
    // Named exactly as this program names that document: "pad-0004.xml" is not.
    const fs::path path = SplitDocumentPath(output, number);
    if (path.filename() != entry->path().filename()) continue;
    const fs::file_status status = entry->symlink_status(error);
    if (error) break;
    if (fs::is_regular_file(status) || fs::is_symlink(status)) beyond.push_back(path);
  }
  if (error) {
    throw ConversionError::CannotRead(
        output, "cannot look for documents of an earlier run in its folder: " + ReasonText(error));
  }
  return beyond;
}

Converted ConvertSound(ByteSource& input, const ConvertOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<audio::ValueStream> sound;
  const audio::DecodedValues* decoded = nullptr;
  if (options.decode) {
    auto decoder = std::make_unique<audio::DecodedValues>(input, options.channel);
    decoded = decoder.get();
    sound = std::move(decoder);
  } else {
    sound = std::make_unique<audio::ByteValues>(input, options.rate);
  }
  audio::ValueStream* values = sound.get();

  std::unique_ptr<audio::AmplitudeFollower> follower;
  if (options.follow) {
    const audio::Follow follow =
        *options.follow == Follow::kPeak ? audio::Follow::kPeak : audio::Follow::kRms;
    follower =
        std::make_unique<audio::AmplitudeFollower>(*values, follow, options.window_ms / 1000);
    values = follower.get();
  }

  const std::int64_t count = PointCount(options, *values, input.name());
  std::unique_ptr<audio::Resampled> fitted;
  if (count != values->size()) {
    fitted = std::make_unique<audio::Resampled>(*values, count);
    values = fitted.get();
  }

  audio::DocumentLayout layout{.style = options.style, .reduce_tolerance = options.reduce};
  if (options.split_lines)
    layout.points_per_document = std::int64_t{*options.split_lines} * kPointsPerLine;

  OutputSinks sinks([&options](std::int64_t number) -> OutputOpener {
    if (options.split_lines) {
      return [path = SplitDocumentPath(*options.output, number)]() {
        return files::OpenReplacement(path);
      };
    }
    if (options.output && *options.output != "-") {
      return [&options]() { return files::OpenReplacement(PathFromDisplayName(*options.output)); };
    }
    // Held until the sound has been decoded to its end: standard output
    // cannot take back half a document.
    return files::OpenHeldStandardOutput;
  });
  const std::int64_t written = audio::WriteEnvelopes(*values, layout, sinks);
  // Only once every document of this run is in place: a failed run leaves
  // the earlier one whole.
  if (options.split_lines) {
    const std::int64_t documents = audio::DocumentCount(count, layout);
    for (const std::filesystem::path& earlier : SplitDocumentsBeyond(*options.output, documents)) {
      std::error_code error;
      if (!std::filesystem::remove(earlier, error) && error) {
        throw ConversionError::CannotWrite(
            DisplayName(earlier),
            "cannot remove this document of an earlier run: " + ReasonText(error));
      }
    }
  }

  const std::chrono::duration<long double> elapsed = std::chrono::steady_clock::now() - start;
  Converted converted{
      count,
      written,
      layout.points_per_document > 0 ? std::min(count, layout.points_per_document) : count,
      elapsed.count(),
      {}};
  if (decoded) {
    if (const std::int64_t nan = decoded->not_a_number_samples(); nan > 0) {
      converted.warnings.push_back(
          {input.name(), "warning: " + std::to_string(nan) +
                             (nan == 1 ? " sample is not a number (NaN); it counts"
                                       : " samples are not a number (NaN); they count") +
                             " as silence"});
    }
  }
  return converted;
}

}  // namespace morvelin::cli
