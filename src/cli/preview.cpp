#include "preview.h"

#include <memory>
#include <utility>

#include "display_name.h"
#include "output_file.h"
#include "split_documents.h"

namespace morvelin::cli {

PreviewPictures::PreviewPictures(std::string name, bool split, PreviewLabels labels,
                                 PictureOpener open)
    : name_(std::move(name)), split_(split), labels_(std::move(labels)), open_(std::move(open)) {}

void PreviewPictures::Begin(const audio::DocumentStart& document) {
  number_ = document.number;
  count_ = document.count;
  file_ =
      open_(split_ ? SplitDocumentPath(name_, number_, ".svg") : files::PathFromDisplayName(name_));
  picture_.emplace(document.times, document.play_mode);
}

void PreviewPictures::Points(std::span<const audio::WrittenPoint> points) {
  for (const audio::WrittenPoint& point : points) picture_->Add(point.time, point.value);
}

void PreviewPictures::Finish() {
  if (!picture_ || !file_) return;
  std::string caption = labels_.caption;
  if (count_ > 1) {
    caption += ", part " + std::to_string(number_) + " of " + std::to_string(count_);
  }
  file_->Write(picture_->Svg(labels_.title, caption, labels_.lines_per_beat));
  file_->Commit();
  file_.reset();
  picture_.reset();
}

}  // namespace morvelin::cli
