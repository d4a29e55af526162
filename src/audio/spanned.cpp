#include "audio/spanned.h"

#include <algorithm>

namespace morvelin::audio {
namespace {

constexpr std::size_t kBlockValues = 4096;

}  // namespace

Spanned::Spanned(ValueStream& source, std::int64_t count, SpanValue value, Reach reach)
    : source_(source), count_(count), value_(value), reach_(reach), block_(kBlockValues) {}

double Spanned::rate() const {
  return source_.rate() * static_cast<double>(count_) / static_cast<double>(source_.size());
}

bool Spanned::Fill() {
  if (block_used_ < block_held_) return true;
  block_held_ = source_.Read(block_);
  block_used_ = 0;
  return block_held_ > 0;
}

std::size_t Spanned::Read(std::span<double> into) {
  const std::int64_t values = source_.size();
  std::size_t filled = 0;
  for (; filled < into.size() && next_out_ < count_; ++filled, ++next_out_) {
    // The stretch in whole numbers: n and count are below 2^31, their
    // product below 2^62.
    const std::int64_t first = next_out_ * values / count_;
    const std::int64_t end = std::max(first + 1, (next_out_ + 1) * values / count_);
    // The values whose windows lie within it, or its middle one.
    std::int64_t from = first == 0 ? 0 : first + reach_.before;
    std::int64_t to = end >= values ? end : end - reach_.after;
    if (from >= to) {
      from = first + (end - first - 1) / 2;
      to = from + 1;
    }
    // The stretches only move on, so the one value already read that can
    // belong to this one is the last, where the stretch before held one
    // value and this one holds it too (more points than values).
    const bool held = from < next_in_;
    double peak = held ? last_in_ : 0;
    double sum = held ? last_in_ : 0;
    while (next_in_ < from && Fill()) {
      const auto skipped = std::min<std::int64_t>(
          from - next_in_, static_cast<std::int64_t>(block_held_ - block_used_));
      block_used_ += static_cast<std::size_t>(skipped);
      next_in_ += skipped;
      last_in_ = block_[block_used_ - 1];
    }
    next_in_ = std::max(next_in_, from);
    while (next_in_ < to) {
      // A source that ends early is taken to hold its last value.
      if (!Fill()) {
        sum += last_in_ * static_cast<double>(to - next_in_);
        peak = std::max(peak, last_in_);
        next_in_ = to;
        break;
      }
      const auto step = static_cast<std::size_t>(std::min<std::int64_t>(
          to - next_in_, static_cast<std::int64_t>(block_held_ - block_used_)));
      const double* const block = block_.data() + block_used_;
      for (std::size_t i = 0; i < step; ++i) {
        peak = std::max(peak, block[i]);
        sum += block[i];
      }
      last_in_ = block[step - 1];
      block_used_ += step;
      next_in_ += static_cast<std::int64_t>(step);
    }
    into[filled] = value_ == SpanValue::kPeak ? peak : sum / static_cast<double>(to - from);
  }
  return filled;
}

}  // namespace morvelin::audio
