#include "form/paced_progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "envelope/conversion_error.h"
#include "form/fake_window.h"

namespace morvelin::form {
namespace {

using test_support::FakeWindow;
using test_support::Log;
using testing::ElementsAreArray;

// A clock the test moves by hand.
class HandClock final : public envelope::HighResolutionCounter {
 public:
  std::optional<std::int64_t> QueryFrequency() override { return frequency; }
  std::int64_t QueryTicks() override { return now; }

  std::optional<std::int64_t> frequency;
  std::int64_t now = 0;
};

struct PacingCase {
  const char* label;
  std::optional<std::int64_t> frequency;  // ticks per second
  std::int64_t ticks_per_position;        // how fast the run goes
  std::int32_t positions;
  std::vector<std::int32_t> shown;  // the positions the bar is shown at
};

class PacedProgressTest : public testing::TestWithParam<PacingCase> {};

// The bar is shown at the first and the last position, and between them once
// 1/60 s has passed since it was last shown, the clock being read every 64
// positions: with 6000 ticks a second, 100 ticks apart.
TEST_P(PacedProgressTest, ShowsTheEndsAndAtMostSixtyTimesASecond) {
  const PacingCase& c = GetParam();
  Log log;
  FakeWindow window(log, "");
  ProgressBarState shown;
  HandClock clock;
  clock.frequency = c.frequency;
  PacedProgress progress(window, shown, clock);
  progress.SetMinimum(0);
  progress.SetMaximum(c.positions - 1);
  for (std::int32_t i = 0; i < c.positions; ++i) {
    clock.now = i * c.ticks_per_position;
    progress.SetPosition(i);
  }

  std::vector<std::int32_t> positions;
  for (const ProgressBarState& state : window.progress_shown) {
    EXPECT_EQ(state.minimum, 0);
    EXPECT_EQ(state.maximum, c.positions - 1);
    positions.push_back(state.position);
  }
  EXPECT_THAT(positions, ElementsAreArray(c.shown));
  EXPECT_EQ(shown, (ProgressBarState{0, c.positions - 1, c.positions - 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PacedProgressTest,
    testing::Values(
        PacingCase{"a_tick_a_position", 6000, 1, 1000, {0, 128, 256, 384, 512, 640, 768, 896, 999}},
        PacingCase{"slow_run", 6000, 1000, 300, {0, 64, 128, 192, 256, 299}},
        PacingCase{"quicker_than_a_picture", 6000, 0, 2000, {0, 1999}},
        PacingCase{"one_position", 6000, 1, 1, {0}},
        PacingCase{"no_clock", std::nullopt, 1000, 1000, {0, 999}}),
    [](const testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.label); });

TEST(PacedProgress, RestoreShowsTheBarAsItWasBefore) {
  Log log;
  FakeWindow window(log, "");
  ProgressBarState shown{0, 50, 50};
  HandClock clock;
  clock.frequency = 6000;
  PacedProgress progress(window, shown, clock);
  progress.SetMinimum(0);
  progress.SetMaximum(9);
  progress.SetPosition(0);
  progress.Restore();

  EXPECT_EQ(window.bar, (ProgressBarState{0, 50, 50}));
  EXPECT_EQ(shown, (ProgressBarState{0, 50, 50}));
}

TEST(PacedProgress, RefusesAMaximumBelowTheMinimum) {
  Log log;
  FakeWindow window(log, "");
  ProgressBarState shown;
  HandClock clock;
  PacedProgress progress(window, shown, clock);
  progress.SetMinimum(0);
  EXPECT_THROW(progress.SetMaximum(-1), envelope::ConversionError);
  EXPECT_TRUE(window.progress_shown.empty());
}

}  // namespace
}  // namespace morvelin::form
