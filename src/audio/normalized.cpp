#include "audio/normalized.h"

#include <algorithm>
#include <string>

#include "envelope/conversion_error.h"

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockValues = 4096;

}  // namespace

Normalized::Normalized(ValueStream& source, const std::string& input_name) : source_(source) {
  if (source.size() > kMostValues) {
    throw envelope::ConversionError::CannotDecode(
        input_name, "too many points to normalize: " + std::to_string(source.size()) +
                        ", the limit is " + std::to_string(kMostValues) +
                        "; fit the sound with --lines, --tempo or --points");
  }
}

// Each value is kept as its swing from the silence, so that silence is kept
// exactly whatever it is (128 / 255 is no float) and stays so.
void Normalized::Keep() {
  kept_.reserve(static_cast<std::size_t>(source_.size()));
  std::vector<double> block(kBlockValues);
  const double silence = source_.silence();
  float lowest = 0;
  float highest = 0;
  while (const std::size_t got = source_.Read(block)) {
    for (const double value : std::span(block).first(got)) {
      const auto swing = static_cast<float>(ClampToUnit(value) - silence);
      lowest = std::min(lowest, swing);
      highest = std::max(highest, swing);
      kept_.push_back(swing);
    }
  }
  // Each side's factor takes that side's furthest value to its end of [0, 1]:
  // the smaller keeps the other side within it too.
  double factor = 0;
  if (highest > 0) factor = (1 - silence) / highest;
  if (lowest < 0) {
    const double below = silence / -static_cast<double>(lowest);
    factor = factor > 0 ? std::min(factor, below) : below;
  }
  // The loudest point as a part of full scale: each side's furthest value
  // over the room that side has.
  double loudest = 0;
  if (highest > 0) loudest = highest / (1 - silence);
  if (lowest < 0) loudest = std::max(loudest, -static_cast<double>(lowest) / silence);
  silent_ = factor == 0;
  quiet_ = !silent_ && loudest < kQuietest;
  factor_ = silent_ || quiet_ ? 1 : factor;
}

std::size_t Normalized::Read(std::span<double> into) {
  if (!read_) {
    Keep();
    read_ = true;
  }
  const std::size_t count = std::min(into.size(), kept_.size() - next_);
  const double silence = source_.silence();
  for (std::size_t i = 0; i < count; ++i) into[i] = silence + kept_[next_ + i] * factor_;
  next_ += count;
  return count;
}

}  // namespace morvelin::audio
