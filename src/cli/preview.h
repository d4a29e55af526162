#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "envelope_picture.h"
#include "envelope_writer.h"
#include "output.h"

namespace morvelin::cli {

// What a picture of the envelope says besides its curve.
struct PreviewLabels {
  std::string title;    // the input's name
  std::string caption;  // the settings
  int lines_per_beat = 4;
};

// Opens the file a picture goes to.
using PictureOpener =
    std::function<std::unique_ptr<files::OutputFile>(const std::filesystem::path&)>;

// Draws each document of a run from its points and, once the document is
// whole, writes its picture (SVG) to `name`, or with `split` to the picture's
// own NAME-001.svg, NAME-002.svg, ...; through `open`, so that it is
// committed as the run's documents are. The picture's file is opened as its
// document begins, so a picture that cannot be written stops the run before
// the work.
class PreviewPictures final : public audio::PointWatcher {
 public:
  PreviewPictures(std::string name, bool split, PreviewLabels labels, PictureOpener open);

  void Begin(const audio::DocumentStart& document) override;
  void Points(std::span<const audio::WrittenPoint> points) override;
  void Finish() override;

 private:
  std::string name_;
  bool split_;
  PreviewLabels labels_;
  PictureOpener open_;
  std::unique_ptr<files::OutputFile> file_;
  std::int64_t number_ = 0;
  std::int64_t count_ = 0;
  std::optional<picture::EnvelopePicture> picture_;
};

}  // namespace morvelin::cli
