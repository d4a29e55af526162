#include "audio/excerpt.h"

#include <algorithm>
#include <cmath>

#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"

namespace morvelin::audio {
namespace {

// The frame nearest `seconds`, held to [0, frames]: in double first, so that
// a late time at a high rate cannot overflow.
std::int64_t FrameAt(double seconds, double rate, std::int64_t frames) {
  const double frame = std::round(seconds * rate);
  return frame < static_cast<double>(frames) ? static_cast<std::int64_t>(frame) : frames;
}

}  // namespace

Excerpt::Excerpt(ValueStream& source, double start_seconds, std::optional<double> end_seconds,
                 const std::string& input_name)
    : source_(source) {
  const std::int64_t frames = source.size();
  first_ = FrameAt(start_seconds, source.rate(), frames);
  if (first_ >= frames) {
    // Said in frames, as the part is cut: a start that rounds to the last
    // boundary leaves nothing, though it is short of the end in seconds.
    const bool on_the_boundary =
        std::round(start_seconds * source.rate()) <= static_cast<double>(frames);
    throw envelope::ConversionError::CannotDecode(
        input_name,
        "the start, " + envelope::ShortestNumberText(start_seconds) + " s, is " +
            (on_the_boundary ? "the sound's last frame boundary (" : "beyond the sound's end (") +
            envelope::ShortestNumberText(static_cast<double>(frames) / source.rate()) + " s at " +
            envelope::ShortestNumberText(source.rate()) + " Hz): nothing would be left");
  }
  end_ = end_seconds ? FrameAt(*end_seconds, source.rate(), frames) : frames;
  end_ = std::max(end_, first_ + 1);
}

std::size_t Excerpt::Read(std::span<double> into) {
  if (next_ < first_) {
    next_ += source_.Skip(first_ - next_);
    // A source that ends early gives nothing of the part.
    if (next_ < first_) return 0;
  }
  const auto want = static_cast<std::size_t>(
      std::min<std::int64_t>(end_ - next_, static_cast<std::int64_t>(into.size())));
  const std::size_t got = source_.Read(into.first(want));
  next_ += static_cast<std::int64_t>(got);
  return got;
}

}  // namespace morvelin::audio
