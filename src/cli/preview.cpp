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

void PreviewPictures::Begin(std::int64_t number, std::int64_t count) {
  number_ = number;
  count_ = count;
  file_.reset();
  document_.emplace();
}

void PreviewPictures::Lines(std::string_view lines) {
  // Opened with the document's first line, once the document's own file is.
  if (!file_) {
    file_ = open_(split_ ? SplitDocumentPath(name_, number_, ".svg") : PathFromDisplayName(name_));
  }
  document_->TakeLines(lines);
}

void PreviewPictures::Finish() {
  const std::optional<picture::EnvelopePicture>& picture = document_->picture();
  if (!picture || !file_) return;
  std::string caption = labels_.caption;
  if (count_ > 1) {
    caption += ", part " + std::to_string(number_) + " of " + std::to_string(count_);
  }
  file_->Write(picture->Svg(labels_.title, caption, labels_.lines_per_beat));
  file_->Commit();
  file_.reset();
  document_.reset();
}

}  // namespace morvelin::cli
