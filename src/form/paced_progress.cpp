#include "form/paced_progress.h"

#include <string>

#include "envelope/conversion_error.h"

namespace morvelin::form {
namespace {

constexpr std::int64_t kShownPerSecond = 60;

// Reading the clock costs about as much as a byte's line; this many positions
// pass in well under a millisecond.
constexpr int kPositionsPerClockReading = 64;

}  // namespace

PacedProgress::PacedProgress(FormView& view, ProgressBarState& shown,
                             envelope::HighResolutionCounter& clock)
    : view_(view), shown_(shown), before_(shown), state_(shown), clock_(clock) {
  if (const std::optional<std::int64_t> frequency = clock_.QueryFrequency(); frequency > 0) {
    ticks_between_ = (*frequency + kShownPerSecond - 1) / kShownPerSecond;
  }
}

void PacedProgress::SetMinimum(std::int32_t minimum) {
  state_.minimum = minimum;
  CheckRange();
}

void PacedProgress::SetMaximum(std::int32_t maximum) {
  state_.maximum = maximum;
  CheckRange();
}

void PacedProgress::SetPosition(std::int32_t position) {
  state_.position = position;
  if (position == state_.maximum) {
    Show(last_shown_.value_or(0));
    return;
  }
  if (--until_clock_ > 0) return;
  until_clock_ = kPositionsPerClockReading;
  if (last_shown_ && !ticks_between_) return;
  const std::int64_t now = clock_.QueryTicks();
  if (!last_shown_ || now - *last_shown_ >= *ticks_between_) Show(now);
}

void PacedProgress::Restore() {
  state_ = before_;
  view_.ShowProgress(before_);
  shown_ = before_;
}

void PacedProgress::CheckRange() const {
  if (state_.maximum < state_.minimum) {
    throw envelope::ConversionError("Progress bar maximum " + std::to_string(state_.maximum) +
                                    " is below its minimum " + std::to_string(state_.minimum) +
                                    ".");
  }
}

void PacedProgress::Show(std::int64_t now) {
  view_.ShowProgress(state_);
  shown_ = state_;
  last_shown_ = now;
}

}  // namespace morvelin::form
