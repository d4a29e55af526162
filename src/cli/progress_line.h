#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audio/envelope_writer.h"
#include "envelope/sinks.h"

namespace morvelin::cli {

// One line on a terminal, redrawn in place while a long run goes on: how far
// it is, the points written and the time left. Nothing shows in a run's
// first second, and the line goes again when the run ends (Clear, or the
// destructor), so that only the run's own messages stay. A terminal that
// cannot be written to is left alone from then on; the run goes on.
class ProgressLine final : public audio::PointWatcher {
 public:
  using Write = std::function<void(std::string_view)>;

  static constexpr double kQuietSeconds = 1;
  static constexpr double kRedrawSeconds = 0.25;

  // `write` puts text on the terminal; the run began at the counter's
  // present ticks.
  ProgressLine(Write write, envelope::HighResolutionCounter& counter);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() override;

  void Begin(const audio::DocumentStart& document) override;
  void Points(std::span<const audio::WrittenPoint> points) override;
  void Finish() override {}

  // Removes the line, if one was drawn.
  void Clear() noexcept;

 private:
  void Redraw(double done, double seconds);

  Write write_;
  envelope::HighResolutionCounter& counter_;
  std::optional<std::int64_t> frequency_;
  std::int64_t start_;
  std::int64_t last_drawn_ = 0;
  std::int64_t number_ = 1;
  std::int64_t count_ = 1;
  std::int64_t times_ = 1;
  std::int64_t points_ = 0;
  std::int64_t points_unchecked_ = 0;
  std::size_t width_ = 0;  // of the line on the terminal, 0 when there is none
  bool gone_ = false;      // the terminal could not be written to
};

}  // namespace morvelin::cli
