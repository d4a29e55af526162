#include "cli/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/envelope_writer.h"
#include "audio/sound_libraries.h"
#include "cli/output.h"
#include "cli/preview.h"
#include "cli/split_documents.h"
#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"
#include "files/display_name.h"
#include "files/input_file.h"
#include "files/output_batch.h"
#include "files/output_file.h"
#include "stages/chain.h"

namespace morvelin::cli {
namespace {

// The documents go to files or standard output one after the other, each
// through its own streaming sink, finished before the next one opens; the
// files go into place with the run's other outputs, in `batch`.
class OutputSinks final : public envelope::DocumentSinks {
 public:
  // `hold`: standard output gets the documents only once the batch commits.
  OutputSinks(const ConvertOptions& options, bool hold, files::OutputBatch& batch)
      : options_(options), hold_(hold), batch_(batch) {}

  envelope::TextSink& Begin(std::int64_t number, std::int64_t /*count*/) override {
    sink_ = std::make_unique<StreamingTextSink>(OpenerFor(number));
    return *sink_;
  }
  void Finish() override {
    sink_->Finish();
    sink_.reset();
  }

 private:
  OutputOpener OpenerFor(std::int64_t number) const {
    if (options_.Get<stages::Fit>().split_lines) {
      return [this, path = SplitDocumentPath(*options_.output, number)] {
        return batch_.OpenReplacement(path);
      };
    }
    // A name of a descriptor (/dev/stdout) is written as "-" is.
    int descriptor = 1;
    if (options_.output && *options_.output != "-") {
      const std::filesystem::path path = files::PathFromDisplayName(*options_.output);
      const std::optional<int> named = files::DescriptorNamedBy(path);
      if (!named) return [this, path] { return batch_.OpenReplacement(path); };
      descriptor = *named;
    }
    if (hold_) return [this, descriptor] { return batch_.OpenHeldStandardOutput(descriptor); };
    return [descriptor] { return files::OpenDescriptorOutput(descriptor); };
  }

  const ConvertOptions& options_;
  bool hold_;
  files::OutputBatch& batch_;
  std::unique_ptr<StreamingTextSink> sink_;
};

// Shows each point written to every watcher the run has.
class Watchers final : public audio::PointWatcher {
 public:
  void Add(audio::PointWatcher& watcher) { watchers_.push_back(&watcher); }
  // Itself, or nothing when nobody watches, so the writer has nothing to call.
  audio::PointWatcher* IfAny() { return watchers_.empty() ? nullptr : this; }

  void Begin(const audio::DocumentStart& document) override {
    for (audio::PointWatcher* watcher : watchers_) watcher->Begin(document);
  }
  void Points(std::span<const audio::WrittenPoint> points) override {
    for (audio::PointWatcher* watcher : watchers_) watcher->Points(points);
  }
  void Finish() override {
    for (audio::PointWatcher* watcher : watchers_) watcher->Finish();
  }

 private:
  std::vector<audio::PointWatcher*> watchers_;
};

// The run's outputs: the documents' sinks, and the pictures and the progress
// line where they are asked for, which watch the points. Nothing is put in
// place before Commit.
class RunOutputs {
 public:
  // Standard output is held with `hold`, and whenever a picture is drawn:
  // a picture that fails leaves it empty.
  RunOutputs(const ConvertOptions& options, bool hold, const std::string& input_name,
             audio::PointWatcher* progress)
      : output_(options, hold || options.preview.has_value(), batch_) {
    if (options.preview) {
      const audio::DocumentLayout layout = options.stages.Layout();
      PreviewLabels labels{.title = input_name,
                           .caption = SettingsText(options),
                           .lines_per_beat = options.Get<stages::Fit>().lines_per_beat,
                           .points_per_document = layout.points_per_document,
                           .point_spacing = layout.point_spacing,
                           .patterns = options.patterns,
                           .start_seconds = options.Get<stages::Excerpt>().start_seconds,
                           .marks = {}};
      if (const auto& gate = options.Get<stages::Gate>().levels) {
        labels.marks = GateMarks(gate->first, gate->second);
      }
      watchers_.Add(preview_.emplace(
          *options.preview, std::move(labels),
          [this](const std::filesystem::path& path) { return batch_.OpenReplacement(path); }));
    }
    if (progress) watchers_.Add(*progress);
  }
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  envelope::DocumentSinks& sinks() { return output_; }
  audio::PointWatcher* watcher() { return watchers_.IfAny(); }
  // What sees the values before they are shaped: the pictures, if any.
  audio::SourceWatcher* source_watcher() { return preview_ ? &*preview_ : nullptr; }
  // Puts every document and picture of the run in place.
  void Commit() { batch_.Commit(); }

 private:
  files::OutputBatch batch_;  // outlives the outputs it gave
  OutputSinks output_;
  std::optional<PreviewPictures> preview_;
  Watchers watchers_;
};

// The most parts a split run writes: as many patterns as one Renoise song
// sequences. Renoise's Lua API reference (Renoise.Song.API.lua, the
// renoise.PatternSequencer and renoise.Song.patterns entries) names no
// constant for it; 1,000 is the figure the sequencer keeps to. A run beyond
// it could never be put into one song, and at worst asks for millions of
// files.
constexpr std::int64_t kMostSongParts = 1000;

// Refused before any output is opened.
void RefusePartsBeyondASong(std::int64_t parts, const ConvertOptions& options) {
  if (!options.Get<stages::Fit>().split_lines || parts <= kMostSongParts) return;
  throw envelope::ConversionError(
      "This run would write " + std::to_string(parts) +
      " parts, but a Renoise song holds at most " + std::to_string(kMostSongParts) +
      " patterns: make the parts longer (a larger --split, a slower --tempo or a smaller --lpb).");
}

long double SecondsSince(std::int64_t start, envelope::HighResolutionCounter& counter) {
  const std::optional<std::int64_t> frequency = counter.QueryFrequency();
  if (!frequency || *frequency <= 0) return 0;
  return static_cast<long double>(counter.QueryTicks() - start) /
         static_cast<long double>(*frequency);
}

// The input's values, each a point: the byte document's points with each
// byte's exact text, any other's with the shortest text of its float,
// reduced where asked, in one document or split into several.
Converted WriteValues(envelope::ByteSource& input, const ConvertOptions& options,
                      envelope::DocumentSinks& sinks, audio::PointWatcher* watcher,
                      audio::SourceWatcher* source, envelope::HighResolutionCounter& counter) {
  const std::int64_t start = counter.QueryTicks();
  stages::Chain chain(input, options.stages, source);

  const audio::DocumentLayout layout = options.stages.Layout();
  RefusePartsBeyondASong(audio::DocumentCount(chain.count(), layout), options);
  audio::ExactByteTexts byte_texts;
  audio::ShortestFloatTexts float_texts;
  audio::PointTexts& texts =
      options.WantsAudio() ? static_cast<audio::PointTexts&>(float_texts) : byte_texts;
  const std::int64_t written = audio::WriteEnvelopes(chain.last(), layout, texts, sinks, watcher);

  const std::int64_t count = chain.count();
  // The longest document's span in times, which one pattern must hold.
  const std::int64_t longest =
      layout.points_per_document > 0 ? std::min(count, layout.points_per_document) : count;
  Converted converted{.points = count,
                      .points_written = written,
                      .longest_document = longest * layout.point_spacing,
                      .elapsed_seconds = SecondsSince(start, counter),
                      .warnings = {},
                      .documents = audio::DocumentCount(count, layout)};
  for (std::string& note : chain.Notes()) {
    converted.warnings.push_back({input.name(), std::move(note)});
  }
  return converted;
}

// Passes the input on and keeps its first bytes as they go by, so that the
// run can tell afterwards whether it was a sound file, without reading
// anything twice.
class HeadKeepingSource final : public envelope::ByteSource {
 public:
  static constexpr std::size_t kHeadBytes = 12;

  explicit HeadKeepingSource(envelope::ByteSource& input) : input_(input) {}

  const std::string& name() const override { return input_.name(); }
  std::int64_t size() const override { return input_.size(); }
  std::int64_t position() const override { return input_.position(); }
  void Seek(std::int64_t offset) override { input_.Seek(offset); }
  std::size_t Read(std::span<std::uint8_t> into) override {
    const std::int64_t at = input_.position();
    const std::size_t got = input_.Read(into);
    for (std::size_t i = 0; i < got && at + static_cast<std::int64_t>(i) < std::ssize(head_); ++i) {
      head_[static_cast<std::size_t>(at) + i] = into[i];
      kept_ = std::max(kept_, static_cast<std::size_t>(at) + i + 1);
    }
    return got;
  }

  std::span<const std::uint8_t> head() const { return std::span(head_).first(kept_); }

 private:
  envelope::ByteSource& input_;
  std::array<std::uint8_t, kHeadBytes> head_{};
  std::size_t kept_ = 0;
};

// Whether `head` begins with the header of an MPEG audio frame of layer
// III: the frame sync, a version and a layer, bit rate, sample rate and
// emphasis that are not reserved (nor the rare free bit rate).
bool BeginsLikeAnMp3Frame(std::span<const std::uint8_t> head) {
  if (head.size() < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) return false;
  const int version = (head[1] >> 3) & 3;
  const int layer = (head[1] >> 1) & 3;
  const int bit_rate = head[2] >> 4;
  const int sample_rate = (head[2] >> 2) & 3;
  const int emphasis = head[3] & 3;
  return version != 1 && layer == 1 && bit_rate != 0 && bit_rate != 15 && sample_rate != 3 &&
         emphasis != 2;
}

// The kind of sound file `head` begins like, among those that are often
// converted as bytes by mistake; none for anything else.
std::optional<std::string> SoundFileKind(std::span<const std::uint8_t> head) {
  const auto has = [head](std::size_t offset, std::string_view tag) {
    return head.size() >= offset + tag.size() &&
           std::memcmp(head.data() + offset, tag.data(), tag.size()) == 0;
  };
  if (has(0, "RIFF") && has(8, "WAVE")) return "WAV";
  if (has(0, "FORM") && (has(8, "AIFF") || has(8, "AIFC"))) return "AIFF";
  if (has(0, "fLaC")) return "FLAC";
  if (has(0, "OggS")) return "Ogg";
  // An ID3v2 tag, which MP3 files begin with, or the first frame itself.
  if (has(0, "ID3") || BeginsLikeAnMp3Frame(head)) return "MP3";
  return std::nullopt;
}

// Audio options on a sound file's bytes make a plausible document of its
// header and samples, which is never what was meant: refused before anything
// is written, unless --raw says so. Every input can go back to its start
// (standard input is read to its end first).
void RefuseSoundFileAsBytes(envelope::ByteSource& input, const ConvertOptions& options) {
  const stages::Source& source = options.Get<stages::Source>();
  if (!audio::kBuiltWithSoundLibraries || source.decode || source.raw || !options.WantsAudio()) {
    return;
  }
  std::array<std::uint8_t, HeadKeepingSource::kHeadBytes> head{};
  const std::size_t got = input.Read(head);
  input.Seek(0);
  if (const std::optional<std::string> kind = SoundFileKind(std::span(head).first(got))) {
    throw UndecodedSoundFile(input.name(), *kind);
  }
}

// Writes every document (and picture) of the run, not yet in place.
Converted WriteDocuments(envelope::ByteSource& input, const ConvertOptions& options,
                         RunOutputs& outputs, envelope::HighResolutionCounter& counter) {
  const stages::Source& source = options.Get<stages::Source>();
  if (source.decode) {
    const files::QuietStandardError quiet;
    return WriteValues(input, options, outputs.sinks(), outputs.watcher(), outputs.source_watcher(),
                       counter);
  }
  // --raw asks for the bytes knowingly, and needs no note.
  if (source.raw) {
    return WriteValues(input, options, outputs.sinks(), outputs.watcher(), outputs.source_watcher(),
                       counter);
  }
  HeadKeepingSource kept(input);
  Converted converted = WriteValues(kept, options, outputs.sinks(), outputs.watcher(),
                                    outputs.source_watcher(), counter);
  // Only a build that decodes has --decode to offer.
  const std::optional<std::string> kind =
      audio::kBuiltWithSoundLibraries ? SoundFileKind(kept.head()) : std::nullopt;
  if (kind) {
    converted.warnings.push_back(
        {kept.name(), "note: this begins like a sound file (" + *kind +
                          "); add --decode to convert its sound rather than its bytes"});
  }
  return converted;
}

// The files an earlier --split run left beyond this run's last document,
// pictures too: named before anything goes in place, so that a folder that
// cannot be looked through stops the run while it has changed nothing.
std::vector<std::filesystem::path> EarlierPartsBeyond(const ConvertOptions& options,
                                                      std::int64_t documents) {
  if (!options.Get<stages::Fit>().split_lines) return {};
  std::vector<std::filesystem::path> parts = SplitDocumentsBeyond(*options.output, documents);
  if (options.preview) {
    std::ranges::move(SplitDocumentsBeyond(*options.preview, documents, kDefaultPictureExtension),
                      std::back_inserter(parts));
  }
  return parts;
}

// The document and the picture written into one file, a FIFO or a device
// as much as a regular file, are refused before anything is read or
// written. (The parts of a split run are checked as each opens.)
void RefuseOneFileNamedTwice(const ConvertOptions& options) {
  if (options.Get<stages::Fit>().split_lines || !options.preview) return;
  if (!options.output || *options.output == "-") return;
  const std::array<std::filesystem::path, 2> paths{files::PathFromDisplayName(*options.output),
                                                   files::PathFromDisplayName(*options.preview)};
  files::OutputBatch::RefuseSameFile(paths);
}

}  // namespace

Converted Convert(const ConvertOptions& options, envelope::HighResolutionCounter& counter,
                  audio::PointWatcher* progress) {
  RefuseOneFileNamedTwice(options);
  if (options.Get<stages::Fit>().split_lines) {
    RefuseFolderAsSplitName(*options.output);
    if (options.preview) RefuseFolderAsSplitName(*options.preview);
  }
  // A sound is decoded as a stream whatever its size; bytes are read into
  // the window's limit.
  const std::int64_t max_bytes = options.Get<stages::Source>().decode
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : envelope::kLargestSampleFileBytes;
  const std::unique_ptr<envelope::ByteSource> input =
      options.input == "-" ? files::OpenStandardInput(max_bytes)
                           : files::OpenInput(files::PathFromDisplayName(options.input), max_bytes);
  RefuseSoundFileAsBytes(*input, options);
  // Standard output cannot take back half a document, and a sound can fail
  // to decode at its very end.
  RunOutputs outputs(options, options.WantsAudio(), input->name(), progress);
  Converted converted = WriteDocuments(*input, options, outputs, counter);
  const std::vector<std::filesystem::path> earlier =
      EarlierPartsBeyond(options, converted.documents);
  outputs.Commit();
  // This run's documents are all in place; one of an earlier run that stays
  // is worth a warning, not a failure.
  for (const std::filesystem::path& part : earlier) {
    std::error_code error;
    if (!std::filesystem::remove(part, error) && error) {
      converted.warnings.push_back(
          {files::DisplayName(part),
           "warning: cannot remove this file of an earlier run: " + envelope::ReasonText(error)});
    }
  }
  return converted;
}

}  // namespace morvelin::cli
