#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "envelope/sinks.h"

namespace morvelin::cli {
namespace {

// A clock read in milliseconds, set by the test.
class SetClock final : public envelope::HighResolutionCounter {
 public:
  std::optional<std::int64_t> QueryFrequency() override { return 1000; }
  std::int64_t QueryTicks() override { return milliseconds; }
  std::int64_t milliseconds = 0;
};

// What the converter writes as document `number` of `count` goes by: its
// points, in chunks.
struct Step {
  std::int64_t at_milliseconds;
  std::int64_t number;       // a new document begins when this changes
  std::int64_t first_point;  // points at times first_point .. last_point
  std::int64_t last_point;
};

struct ProgressCase {
  const char* name;
  std::int64_t count;   // documents
  std::int64_t length;  // each document's Length: its times less one
  std::vector<Step> steps;
  std::vector<std::string> written;  // after Clear
  friend void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }
};

// Points at times first .. last, as the writer hands them over.
std::vector<audio::WrittenPoint> Points(std::int64_t first, std::int64_t last) {
  std::vector<audio::WrittenPoint> points;
  for (std::int64_t time = first; time <= last; ++time) points.push_back({time, 0.5F});
  return points;
}

class ProgressLineCases : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLineCases, DrawsOnlyAfterASecondAndClearsItself) {
  const ProgressCase& c = GetParam();
  SetClock clock;
  std::vector<std::string> written;
  ProgressLine line([&written](std::string_view text) { written.emplace_back(text); }, clock);
  std::int64_t number = 0;
  for (const Step& step : c.steps) {
    clock.milliseconds = step.at_milliseconds;
    if (step.number != number) {
      number = step.number;
      line.Begin({.number = number, .count = c.count, .times = c.length + 1});
    }
    line.Points(Points(step.first_point, step.last_point));
  }
  line.Clear();
  line.Clear();
  EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ProgressLineCases,
    ::testing::Values(
        ProgressCase{
            "QuickRunShowsNothing", 1, 9999, {{900, 1, 0, 4999}, {990, 1, 5000, 9999}}, {}},
        ProgressCase{"HalfWayAfterTwoSeconds",
                     1,
                     9999,
                     {{500, 1, 0, 2047}, {2000, 1, 2048, 4999}},
                     {"\rmorvelin-convert: 50%, 5,000 points, 2 s left",
                      "\r                                             \r"}},
        ProgressCase{"RedrawsAQuarterSecondApartOverTheOldText",
                     1,
                     99999,
                     {{10000, 1, 0, 9999},
                      {10100, 1, 10000, 19999},
                      {11250, 1, 20000, 89999},
                      {11300, 1, 90000, 99998}},
                     {"\rmorvelin-convert: 10%, 10,000 points, 90 s left",
                      "\rmorvelin-convert: 90%, 90,000 points, 1 s left ",
                      "\r                                              \r"}},
        ProgressCase{"CountsTheDocumentsBefore",
                     4,
                     1023,
                     {{100, 1, 0, 1023}, {200, 2, 0, 1023}, {1500, 3, 0, 1023}},
                     {"\rmorvelin-convert: 75%, 3,072 points, 1 s left",
                      "\r                                             \r"}},
        ProgressCase{"GroupsLargeCountsByThousands",
                     1,
                     1999999,
                     {{2000, 1, 0, 999999}},
                     {"\rmorvelin-convert: 50%, 1,000,000 points, 2 s left",
                      "\r                                                 \r"}}),
    [](const auto& info) { return info.param.name; });

TEST(ProgressLine, LeavesATerminalThatCannotBeWrittenAloneAndLetsTheRunGoOn) {
  SetClock clock;
  int attempts = 0;
  ProgressLine line(
      [&attempts](std::string_view) {
        ++attempts;
        throw std::runtime_error("Input/output error");
      },
      clock);
  line.Begin({.number = 1, .count = 1, .times = 10000});
  clock.milliseconds = 2000;
  EXPECT_NO_THROW(line.Points(Points(0, 2047)));
  clock.milliseconds = 3000;
  EXPECT_NO_THROW(line.Points(Points(2048, 4095)));
  line.Clear();
  EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace morvelin::cli
