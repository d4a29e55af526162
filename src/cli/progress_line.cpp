#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "cli/options.h"

namespace morvelin::cli {
namespace {

// Points between two looks at the clock: a look costs more than a point.
constexpr std::int64_t kPointsPerLook = 1024;

// 627774622 as "627,774,622", as the messages write large counts.
std::string Grouped(std::int64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

std::string TimeLeftText(double seconds) {
  const std::int64_t whole = std::llround(seconds);
  if (whole < 100) return std::to_string(whole) + " s left";
  return std::to_string((whole + 59) / 60) + " min left";
}

}  // namespace

ProgressLine::ProgressLine(Write write, envelope::HighResolutionCounter& counter)
    : write_(std::move(write)),
      counter_(counter),
      frequency_(counter.QueryFrequency()),
      start_(counter.QueryTicks()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Begin(const audio::DocumentStart& document) {
  number_ = document.number;
  count_ = std::max<std::int64_t>(1, document.count);
  times_ = std::max<std::int64_t>(1, document.times);
}

void ProgressLine::Points(std::span<const audio::WrittenPoint> points) {
  if (gone_ || points.empty()) return;
  points_ += std::ssize(points);
  points_unchecked_ += std::ssize(points);
  if (points_unchecked_ < kPointsPerLook || !frequency_ || *frequency_ <= 0) return;
  points_unchecked_ = 0;

  const std::int64_t now = counter_.QueryTicks();
  const double seconds = static_cast<double>(now - start_) / static_cast<double>(*frequency_);
  const double since_drawn =
      static_cast<double>(now - last_drawn_) / static_cast<double>(*frequency_);
  if (seconds < kQuietSeconds || (width_ > 0 && since_drawn < kRedrawSeconds)) return;

  const double within = static_cast<double>(points.back().time + 1) / static_cast<double>(times_);
  const double done = (static_cast<double>(number_ - 1) + std::clamp(within, 0.0, 1.0)) /
                      static_cast<double>(count_);
  last_drawn_ = now;
  Redraw(done, seconds);
}

void ProgressLine::Redraw(double done, double seconds) {
  std::string text = "\r";
  text += kProgramName;
  text += ": " + std::to_string(static_cast<int>(std::floor(done * 100))) + "%, " +
          Grouped(points_) + " points";
  if (done > 0) text += ", " + TimeLeftText(seconds * (1 - done) / done);
  const std::size_t width = text.size() - 1;
  // Spaces over what is left of a longer line before.
  text.append(width_ > width ? width_ - width : 0, ' ');
  try {
    write_(text);
    width_ = width;
  } catch (const std::exception&) {
    // A terminal that has gone (hung up) is no reason to fail the run.
    gone_ = true;
  }
}

void ProgressLine::Clear() noexcept {
  if (width_ == 0 || gone_) return;
  try {
    std::string blank(width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    write_(blank);
  } catch (...) {
    // Nothing to be done about a terminal that has gone.
  }
  width_ = 0;
}

}  // namespace morvelin::cli
