#pragma once

#include <cstdint>
#include <optional>

#include "envelope/sinks.h"
#include "form/form_view.h"

namespace morvelin::form {

// A run's progress sink on the window's progress bar. The run reports every
// byte, but each repaint of the bar costs far more than a byte's line (under
// wine, a round trip to the X server), and a screen shows no more than about
// 60 pictures a second anyway. So the bar is shown at the first position, then
// once at least 1/60 s has passed since it was last shown, and at the last
// position always: it looks the same at any size and costs next to nothing.
// The clock is read only every so many positions.
class PacedProgress final : public envelope::ProgressSink {
 public:
  // `shown` is what the bar shows, kept up to date; `clock` paces the repaints.
  PacedProgress(FormView& view, ProgressBarState& shown, envelope::HighResolutionCounter& clock);

  // Throws ConversionError for a range whose maximum is below its minimum.
  void SetMinimum(std::int32_t minimum) override;
  void SetMaximum(std::int32_t maximum) override;
  void SetPosition(std::int32_t position) override;

  // Shows the bar as it was when the sink was made.
  void Restore();

 private:
  void CheckRange() const;
  void Show(std::int64_t now);

  FormView& view_;
  ProgressBarState& shown_;
  const ProgressBarState before_;
  ProgressBarState state_;
  envelope::HighResolutionCounter& clock_;
  std::optional<std::int64_t> ticks_between_;  // nothing: only the ends are shown
  std::optional<std::int64_t> last_shown_;
  int until_clock_ = 1;
};

}  // namespace morvelin::form
