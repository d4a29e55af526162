#include "cli/preview.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "cli/split_documents.h"
#include "envelope/summary_text.h"
#include "files/display_name.h"
#include "files/output_file.h"
#include "picture/image_files.h"

namespace morvelin::cli {

namespace {

constexpr double kTimesPerLine = 256;

}  // namespace

std::optional<PictureKind> PictureKindOf(const std::string& name) {
  std::string extension = files::DisplayName(files::PathFromDisplayName(name).extension());
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension.empty() || extension == kDefaultPictureExtension) return PictureKind::kSvg;
  if (extension == ".bmp") return PictureKind::kBmp;
  if (extension == ".png") return PictureKind::kPng;
  return std::nullopt;
}

std::vector<picture::ValueMark> GateMarks(double open, double close) {
  // The levels as the option gives them, as the caption does.
  const auto text = envelope::ShortestNumberText;
  if (open == close) return {{open, "OPEN/CLOSE " + text(open)}};
  return {{open, "OPEN " + text(open)}, {close, "CLOSE " + text(close), true}};
}

PreviewPictures::PreviewPictures(std::string name, PreviewLabels labels, PictureOpener open)
    : name_(std::move(name)),
      kind_(PictureKindOf(name_).value()),
      labels_(std::move(labels)),
      open_(std::move(open)) {}

void PreviewPictures::Begin(const audio::DocumentStart& document) {
  number_ = document.number;
  count_ = document.count;
  file_ = open_(labels_.points_per_document > 0
                    ? SplitDocumentPath(name_, number_, kDefaultPictureExtension)
                    : files::PathFromDisplayName(name_));
  picture_.emplace(document.times, document.play_mode);
  picture_->SetMarks(labels_.marks);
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
  const std::int64_t earlier_points = (number_ - 1) * labels_.points_per_document;
  picture::TimeAxis axis;
  axis.first_line = static_cast<double>(earlier_points * labels_.point_spacing) / kTimesPerLine;
  axis.lines_per_beat = labels_.lines_per_beat;
  if (points_ > 0) {
    const double seconds_per_point = seconds_ / static_cast<double>(points_);
    axis.first_second =
        labels_.start_seconds + static_cast<double>(earlier_points) * seconds_per_point;
    axis.seconds_per_line =
        seconds_per_point * kTimesPerLine / static_cast<double>(labels_.point_spacing);
  }
  double pattern_line = 0;
  for (const PatternLines& pattern : labels_.patterns) {
    axis.patterns.push_back({pattern_line, pattern.number});
    pattern_line += pattern.lines;
  }
  const auto source = sources_.find(number_ - 1);
  if (source != sources_.end()) {
    picture_->SetSource(std::move(source->second));
    sources_.erase(source);
    column_ = nullptr;
    column_end_ = -1;
  }
  drawn_ = number_;
  file_->Write(FileOf(caption, axis));
  file_->Commit();
  file_.reset();
  picture_.reset();
}

std::string PreviewPictures::FileOf(const std::string& caption,
                                    const picture::TimeAxis& axis) const {
  switch (kind_) {
    case PictureKind::kBmp:
      return picture::BmpFile(picture_->Draw(labels_.title, caption, axis));
    case PictureKind::kPng:
      return picture::PngFile(picture_->Draw(labels_.title, caption, axis));
    case PictureKind::kSvg:
      break;
  }
  return picture_->Svg(labels_.title, caption, axis);
}

void PreviewPictures::Spread(std::int64_t points, double seconds) {
  points_ = points;
  seconds_ = seconds;
}

void PreviewPictures::Locate(double position) {
  const std::int64_t per_document =
      labels_.points_per_document > 0 ? labels_.points_per_document : points_;
  const std::int64_t documents =
      std::max<std::int64_t>(1, (points_ + per_document - 1) / per_document);
  const std::int64_t document = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(position / static_cast<double>(per_document)), 0, documents - 1);
  const double start = static_cast<double>(document * per_document);
  const double points =
      static_cast<double>(std::min(per_document, points_ - document * per_document));
  constexpr int kColumns = picture::EnvelopePicture::kPlotWidth;
  const int column =
      std::clamp(static_cast<int>((position - start) / points * kColumns), 0, kColumns - 1);
  column_start_ = start + points * column / kColumns;
  column_end_ = column + 1 == kColumns ? start + points : start + points * (column + 1) / kColumns;
  if (document < drawn_) {
    // Its picture is drawn: the value is not kept.
    column_ = nullptr;
    return;
  }
  std::vector<picture::SourceColumn>& columns = sources_[document];
  if (columns.empty()) columns.resize(kColumns);
  column_ = &columns[static_cast<std::size_t>(column)];
}

void PreviewPictures::Values(double first, double step, std::span<const double> values) {
  if (points_ <= 0) return;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double position = first + static_cast<double>(i) * step;
    if (position >= column_end_ || position < column_start_) Locate(position);
    if (column_ == nullptr) continue;
    const auto value = static_cast<float>(values[i]);
    column_->low = std::min(column_->low, value);
    column_->high = std::max(column_->high, value);
  }
}

}  // namespace morvelin::cli
