#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "envelope_picture.h"
#include "watched_sinks.h"

namespace morvelin::cli {

// What a picture of the envelope says besides its curve.
struct PreviewLabels {
  std::string title;    // the input's name
  std::string caption;  // the settings
  int lines_per_beat = 4;
};

// Draws each document of a run and, once the document is whole, writes its
// picture (SVG) to `name`, or with `split` to the picture's own NAME-001.svg,
// NAME-002.svg, ...; each replaces an earlier file only when it is complete,
// as the documents do.
class PreviewPictures final : public DocumentWatcher {
 public:
  PreviewPictures(std::string name, bool split, PreviewLabels labels);

  void Begin(std::int64_t number, std::int64_t count) override;
  void Lines(std::string_view lines) override;
  void Finish() override;

 private:
  std::string name_;
  bool split_;
  PreviewLabels labels_;
  std::int64_t number_ = 0;
  std::int64_t count_ = 0;
  std::optional<PictureOfLines> document_;
};

}  // namespace morvelin::cli
