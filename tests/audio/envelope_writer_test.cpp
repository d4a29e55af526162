#include "envelope_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion_error.h"
#include "sound_fixtures.h"

namespace morvelin::audio {
namespace {

using test_support::VectorValues;
using ::testing::ElementsAre;

// Every call each document's sink gets, in order; lines as they are.
class RecordingSinks final : public DocumentSinks, public TextSink {
 public:
  TextSink& Begin(std::int64_t number, std::int64_t count) override {
    documents.emplace_back();
    Record("begin " + std::to_string(number) + " of " + std::to_string(count));
    return *this;
  }
  void Finish() override { Record("finish"); }
  void BeginUpdate() override { Record("begin update"); }
  void EndUpdate() override { Record("end update"); }
  void Clear() override { Record("clear"); }
  void AppendLine(std::string_view line) override { Record(std::string(line)); }
  void Rollback() override { Record("roll back"); }

  std::vector<std::vector<std::string>> documents;

 private:
  void Record(std::string event) { documents.back().push_back(std::move(event)); }
};

std::vector<std::vector<std::string>> Write(std::vector<double> values,
                                            const DocumentLayout& layout) {
  VectorValues stream(std::move(values), 1000);
  RecordingSinks sinks;
  WriteEnvelopes(stream, layout, sinks);
  return sinks.documents;
}

TEST(WriteEnvelopes, WritesOneDocumentWithFloatTextsInTheSinksOrder) {
  EXPECT_THAT(
      Write({0, 0.25, 1, 0.1}, {}),
      ElementsAre(ElementsAre(
          "begin 1 of 1", "begin update", "clear", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<Envelope doc_version=\"0\">", "  <PlayMode>Curve</PlayMode>", "  <Length>3</Length>",
          "  <ValueQuantum>0.0</ValueQuantum>", "  <Polarity>Bipolar</Polarity>", "  <Points>",
          "    <Point>0,0</Point>", "    <Point>1,0.25</Point>", "    <Point>2,1</Point>",
          "    <Point>3,0.1</Point>", "end update", "  </Points>", "</Envelope>", "finish")));
}

TEST(WriteEnvelopes, HoldsValuesToTheUnitRange) {
  const auto documents = Write({-0.5, 1.5, std::numeric_limits<double>::quiet_NaN()},
                               {.style = {PlayMode::kPoints, Polarity::kUnipolar}});
  ASSERT_EQ(documents.size(), 1U);
  EXPECT_THAT(documents[0],
              ::testing::IsSupersetOf({"  <PlayMode>Points</PlayMode>",
                                       "  <Polarity>Unipolar</Polarity>", "    <Point>0,0</Point>",
                                       "    <Point>1,1</Point>", "    <Point>2,0</Point>"}));
}

std::vector<double> Tenths(int count) {
  std::vector<double> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = i / 10.0;
  return values;
}

// Ten points in documents of four: 4, 4 and 2 points, each from time 0, the
// values going on where the document before stopped.
TEST(WriteEnvelopes, SplitsIntoWholeDocumentsCountingFromZero) {
  const auto documents = Write(Tenths(10), {.points_per_document = 4});
  ASSERT_EQ(documents.size(), 3U);
  const auto points = [](const std::vector<std::string>& document) {
    return std::vector<std::string>(document.begin() + 10, document.end() - 4);
  };
  EXPECT_EQ(documents[0][0], "begin 1 of 3");
  EXPECT_EQ(documents[0][6], "  <Length>3</Length>");
  EXPECT_THAT(points(documents[0]),
              ElementsAre("    <Point>0,0</Point>", "    <Point>1,0.1</Point>",
                          "    <Point>2,0.2</Point>", "    <Point>3,0.3</Point>"));
  EXPECT_EQ(documents[1][6], "  <Length>3</Length>");
  EXPECT_THAT(points(documents[1]),
              ElementsAre("    <Point>0,0.4</Point>", "    <Point>1,0.5</Point>",
                          "    <Point>2,0.6</Point>", "    <Point>3,0.7</Point>"));
  EXPECT_EQ(documents[2][0], "begin 3 of 3");
  EXPECT_EQ(documents[2][6], "  <Length>1</Length>");
  EXPECT_THAT(points(documents[2]),
              ElementsAre("    <Point>0,0.8</Point>", "    <Point>1,0.9</Point>"));
  for (const auto& document : documents) EXPECT_EQ(document.back(), "finish");
}

// A straight ramp reduces to its ends in every document; Length stays.
TEST(WriteEnvelopes, ReducesEachDocumentKeepingItsLength) {
  const auto documents = Write(Tenths(10), {.points_per_document = 5, .reduce_tolerance = 0.01});
  ASSERT_EQ(documents.size(), 2U);
  EXPECT_EQ(documents[0][6], "  <Length>4</Length>");
  EXPECT_THAT(std::vector<std::string>(documents[0].begin() + 10, documents[0].end() - 4),
              ElementsAre("    <Point>0,0</Point>", "    <Point>4,0.4</Point>"));
  EXPECT_THAT(std::vector<std::string>(documents[1].begin() + 10, documents[1].end() - 4),
              ElementsAre("    <Point>0,0.5</Point>", "    <Point>4,0.9</Point>"));
}

struct WrittenCase {
  const char* name;
  DocumentLayout layout;
  std::int64_t written;
  friend void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }
};

class PointsWritten : public ::testing::TestWithParam<WrittenCase> {};

// The ramp of ten tenths, as the documents above show it: every point, or
// the two ends of each reduced document.
TEST_P(PointsWritten, AreCountedOverAllDocuments) {
  VectorValues stream(Tenths(10), 1000);
  RecordingSinks sinks;
  EXPECT_EQ(WriteEnvelopes(stream, GetParam().layout, sinks), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PointsWritten,
    ::testing::Values(
        WrittenCase{"Whole", {}, 10}, WrittenCase{"Split", {.points_per_document = 4}, 10},
        WrittenCase{"Reduced", {.reduce_tolerance = 0.01}, 2},
        WrittenCase{"SplitAndReduced", {.points_per_document = 5, .reduce_tolerance = 0.01}, 4},
        WrittenCase{
            "SplitInOnesAndReduced", {.points_per_document = 1, .reduce_tolerance = 0.01}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

class FailingValues final : public ValueStream {
 public:
  std::int64_t size() const override { return 10; }
  double rate() const override { return 1000; }
  double silence() const override { return 0.5; }
  std::size_t Read(std::span<double> into) override {
    if (given_ == 6) throw ConversionError::CannotRead("song.wav", "Input/output error");
    const std::size_t count = std::min<std::size_t>(into.size(), 3);
    std::fill_n(into.begin(), count, 0.5);
    given_ += static_cast<int>(count);
    return count;
  }

 private:
  int given_ = 0;
};

// The document being written when the values fail is rolled back and not
// finished; the one before stays finished.
TEST(WriteEnvelopes, RollsBackTheDocumentThatFails) {
  FailingValues values;
  RecordingSinks sinks;
  EXPECT_THROW(WriteEnvelopes(values, {.points_per_document = 4}, sinks), ConversionError);
  ASSERT_EQ(sinks.documents.size(), 2U);
  EXPECT_EQ(sinks.documents[0].back(), "finish");
  EXPECT_EQ(sinks.documents[1].back(), "roll back");
  EXPECT_EQ(std::count(sinks.documents[1].begin(), sinks.documents[1].end(), "finish"), 0);
}

}  // namespace
}  // namespace morvelin::audio
