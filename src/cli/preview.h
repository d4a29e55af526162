#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/envelope_writer.h"
#include "audio/tapped.h"
#include "cli/options.h"
#include "cli/output.h"
#include "picture/envelope_picture.h"

namespace morvelin::cli {

// What a picture of the envelope says besides its curve, and where its
// documents stand in the song.
struct PreviewLabels {
  std::string title;    // the input's name
  std::string caption;  // the settings
  int lines_per_beat = 4;
  // Points per document (0: all in one) and the times from one to the next,
  // as the documents are laid out (see DocumentLayout).
  std::int64_t points_per_document = 0;
  std::int64_t point_spacing = 1;
  // The patterns the run plays over, in play order from its first line.
  std::vector<PatternLines> patterns;
  // The sound's second at the envelope's start, where its time axis counts
  // from.
  double start_seconds = 0;
  // The levels marked on every picture: a gate's thresholds.
  std::vector<picture::ValueMark> marks;
};

// A gate's marks: where it opens and where it closes (one line where the
// two are the same), each labelled with its level.
std::vector<picture::ValueMark> GateMarks(double open, double close);

// What a picture is written as, by its name's extension in any case: SVG
// for ".svg", or for a name without an extension; the pixels as a BMP for
// ".bmp", as a PNG for ".png". None for any other.
enum class PictureKind { kSvg, kBmp, kPng };
std::optional<PictureKind> PictureKindOf(const std::string& name);

// The extension of the pictures of a name that has none.
inline constexpr std::string_view kDefaultPictureExtension = ".svg";

// Opens the file a picture goes to.
using PictureOpener =
    std::function<std::unique_ptr<files::OutputFile>(const std::filesystem::path&)>;

// Draws each document of a run from its points and, once the document is
// whole, writes its picture to `name`, of the kind its extension says (a name
// of no kind is refused before it comes here), or when the documents are
// split to the picture's own NAME-001.svg, NAME-002.svg, ... (or .bmp, .png);
// through `open`, so that it is committed as the run's documents are. The
// picture's file is opened as its document begins, so a picture that cannot
// be written stops the run before the work. As the source of the envelope is
// read (seen as a SourceWatcher) each picture keeps the lowest and highest of
// its values per pixel column, drawn under the curve; values may come ahead
// of their document's points, so they are kept by document until it is
// drawn.
class PreviewPictures final : public audio::PointWatcher, public audio::SourceWatcher {
 public:
  PreviewPictures(std::string name, PreviewLabels labels, PictureOpener open);

  void Begin(const audio::DocumentStart& document) override;
  void Points(std::span<const audio::WrittenPoint> points) override;
  void Finish() override;

  void Spread(std::int64_t points, double seconds) override;
  void Values(double first, double step, std::span<const double> values) override;

 private:
  // Where the column that a point position falls in begins and ends.
  void Locate(double position);
  // The picture's file, as `kind_` says.
  std::string FileOf(const std::string& caption, const picture::TimeAxis& axis) const;

  std::string name_;
  PictureKind kind_;
  PreviewLabels labels_;
  PictureOpener open_;
  std::unique_ptr<files::OutputFile> file_;
  std::int64_t number_ = 0;
  std::int64_t count_ = 0;
  std::optional<picture::EnvelopePicture> picture_;

  // The source: its points and seconds, its columns by document (from 0)
  // not yet drawn, and the column the last value fell in.
  std::int64_t points_ = 0;
  double seconds_ = 0;
  std::map<std::int64_t, std::vector<picture::SourceColumn>> sources_;
  std::int64_t drawn_ = 0;  // documents drawn, whose values come no more
  picture::SourceColumn* column_ = nullptr;
  double column_start_ = 0;
  double column_end_ = -1;
};

}  // namespace morvelin::cli
