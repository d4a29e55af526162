#include "progress_line.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "options.h"

namespace morvelin::cli {
namespace {

// Lines between two looks at the clock: a look costs more than a line.
constexpr std::int64_t kLinesPerLook = 1024;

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

ProgressLine::ProgressLine(Write write, HighResolutionCounter& counter)
    : write_(std::move(write)),
      counter_(counter),
      frequency_(counter.QueryFrequency()),
      start_(counter.QueryTicks()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Begin(std::int64_t number, std::int64_t count) {
  number_ = number;
  count_ = std::max<std::int64_t>(1, count);
  reader_ = {};
}

void ProgressLine::Lines(std::string_view lines) {
  if (gone_) return;
  if (!reader_.in_points()) {
    for (std::size_t at = 0; at < lines.size() && !reader_.in_points();) {
      const std::size_t end = std::min(lines.find('\n', at), lines.size());
      reader_.Read(lines.substr(at, end - at));
      at = end + 1;
    }
    return;
  }
  // A line on its own comes without its "\n"; the trailer's lines are not
  // points.
  const bool one_line = lines.empty() || lines.back() != '\n';
  const std::int64_t taken = one_line ? (lines.find("<Point>") != std::string_view::npos ? 1 : 0)
                                      : std::count(lines.begin(), lines.end(), '\n');
  points_ += taken;
  lines_unchecked_ += taken;
  if (lines_unchecked_ < kLinesPerLook || !frequency_ || *frequency_ <= 0) return;
  lines_unchecked_ = 0;

  const std::int64_t now = counter_.QueryTicks();
  const double seconds = static_cast<double>(now - start_) / static_cast<double>(*frequency_);
  const double since_drawn =
      static_cast<double>(now - last_drawn_) / static_cast<double>(*frequency_);
  if (seconds < kQuietSeconds || (width_ > 0 && since_drawn < kRedrawSeconds)) return;

  std::string_view last = one_line ? lines : lines.substr(0, lines.size() - 1);
  last = last.substr(last.rfind('\n') == std::string_view::npos ? 0 : last.rfind('\n') + 1);
  const std::optional<picture::DocumentLineReader::Point> point = reader_.Read(last);
  if (!point || reader_.times() <= 0) return;
  const double within = static_cast<double>(point->time + 1) / static_cast<double>(reader_.times());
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
