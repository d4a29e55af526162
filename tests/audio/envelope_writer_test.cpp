#include "audio/envelope_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/byte_values.h"
#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"
#include "support/documents.h"
#include "support/failing_source.h"
#include "support/recording_sinks.h"
#include "support/sound_fixtures.h"

namespace morvelin::audio {
namespace {

using test_support::VectorValues;
using ::testing::ElementsAre;

// Every call each document's sink gets, in order; lines as they are.
class RecordingSinks final : public envelope::DocumentSinks, public envelope::TextSink {
 public:
  envelope::TextSink& Begin(std::int64_t number, std::int64_t count) override {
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
  ShortestFloatTexts texts;
  WriteEnvelopes(stream, layout, texts, sinks);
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
  const auto documents =
      Write({-0.5, 1.5, std::numeric_limits<double>::quiet_NaN()},
            {.style = {envelope::PlayMode::kPoints, envelope::Polarity::kUnipolar}});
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
  ShortestFloatTexts texts;
  EXPECT_EQ(WriteEnvelopes(stream, GetParam().layout, texts, sinks), GetParam().written);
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
    if (given_ == 6) throw envelope::ConversionError::CannotRead("song.wav", "Input/output error");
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
  ShortestFloatTexts texts;
  EXPECT_THROW(WriteEnvelopes(values, {.points_per_document = 4}, texts, sinks),
               envelope::ConversionError);
  ASSERT_EQ(sinks.documents.size(), 2U);
  EXPECT_EQ(sinks.documents[0].back(), "finish");
  EXPECT_EQ(sinks.documents[1].back(), "roll back");
  EXPECT_EQ(std::count(sinks.documents[1].begin(), sinks.documents[1].end(), "finish"), 0);
}

// What a watcher sees: each document's start, then its points.
class RecordingWatcher final : public PointWatcher {
 public:
  void Begin(const DocumentStart& document) override {
    events.push_back("begin " + std::to_string(document.number) + " of " +
                     std::to_string(document.count) + ", " + std::to_string(document.times) +
                     " times, " + std::string(envelope::PlayModeText(document.play_mode)));
  }
  void Points(std::span<const WrittenPoint> points) override {
    for (const WrittenPoint& point : points) {
      events.push_back(std::to_string(point.time) + " " + std::to_string(point.value));
    }
  }
  void Finish() override { events.emplace_back("finish"); }

  std::vector<std::string> events;
};

// The watcher sees the points the documents hold, at their times (two per
// line here, so 128 apart), reduced ones left out, as floats.
TEST(WriteEnvelopes, ShowsTheWatcherEveryPointWrittenAtItsTime) {
  VectorValues stream({0, 0.75, 1, 0.5, 0, 0.25, 0.25, 0.25}, 1000);
  RecordingSinks sinks;
  ShortestFloatTexts texts;
  RecordingWatcher watcher;
  WriteEnvelopes(stream,
                 {.style = {envelope::PlayMode::kLinear, envelope::Polarity::kBipolar},
                  .points_per_document = 5,
                  .point_spacing = 128,
                  .reduce_tolerance = 0.001},
                 texts, sinks, &watcher);
  EXPECT_THAT(watcher.events, ElementsAre("begin 1 of 2, 640 times, Linear", "0 0.000000",
                                          "128 0.750000", "256 1.000000", "512 0.000000", "finish",
                                          "begin 2 of 2, 384 times, Linear", "0 0.250000",
                                          "256 0.250000", "finish"));
  EXPECT_THAT(
      std::vector<std::string>(sinks.documents[0].begin() + 10, sinks.documents[0].end() - 4),
      ElementsAre("    <Point>0,0</Point>", "    <Point>128,0.75</Point>",
                  "    <Point>256,1</Point>", "    <Point>512,0</Point>"));
}

// A sink that keeps its lines in a buffer of its own and lets the writer
// write them there, as the converter's output does.
class RoomSinks final : public envelope::DocumentSinks, public envelope::TextSink {
 public:
  envelope::TextSink& Begin(std::int64_t /*number*/, std::int64_t /*count*/) override {
    return *this;
  }
  void Finish() override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void Clear() override { text.clear(); }
  void AppendLine(std::string_view line) override {
    text += line;
    text += '\n';
  }
  std::span<char> LineRoom(std::size_t bytes) override {
    committed_ = text.size();
    text.resize(committed_ + bytes);
    return {text.data() + committed_, bytes};
  }
  void CommitLines(std::size_t bytes) override { text.resize(committed_ + bytes); }
  void Rollback() override { text = "rolled back"; }

  std::string text;

 private:
  std::size_t committed_ = 0;
};

// Records the lines of a RecordingTextSink, which takes them one by one.
class LineSinks final : public envelope::DocumentSinks {
 public:
  envelope::TextSink& Begin(std::int64_t /*number*/, std::int64_t /*count*/) override {
    return text;
  }
  void Finish() override {}

  test_support::Log log;
  test_support::RecordingTextSink text{log};
};

// Bytes of every value, in more blocks than a read takes and more lines
// than a sink's room holds.
std::string ManyBytes() {
  std::string bytes(200'003, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
  return bytes;
}

// The byte document: each byte's exact text, the window's document line for
// line, whether the sink gives room for lines or takes them one by one.
TEST(ByteDocument, IsTheWindowsDocumentWithRoomAndWithout) {
  const std::string bytes = ManyBytes();
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  std::string expected;
  for (const std::string& line : test_support::DocumentLines(bytes)) expected += line + "\n";

  envelope::MemoryByteSource with_room_input(data, "stream");
  ByteValues with_room_values(with_room_input, 22050);
  RoomSinks with_room;
  ExactByteTexts with_room_texts;
  EXPECT_EQ(WriteEnvelopes(with_room_values, {}, with_room_texts, with_room), 200'003);
  EXPECT_EQ(with_room.text, expected);

  envelope::MemoryByteSource line_input(data, "stream");
  ByteValues line_values(line_input, 22050);
  LineSinks by_line;
  ExactByteTexts line_texts;
  WriteEnvelopes(line_values, {}, line_texts, by_line);
  EXPECT_EQ(by_line.text.lines(), test_support::DocumentLines(bytes));
}

TEST(ByteDocument, ReadFailureInTheMiddleRollsBackTheSink) {
  // It claims 300,000 bytes, but only 100,000 can be read.
  test_support::FailingSource source("shrinking.raw", std::vector<std::uint8_t>(100'000, 0x42),
                                     300'000, 100'000, "it shrank while it was read");
  ByteValues values(source, 22050);
  LineSinks sinks;
  sinks.text.AppendLine("before");
  ExactByteTexts texts;
  EXPECT_THROW(WriteEnvelopes(values, {}, texts, sinks), envelope::ConversionError);
  EXPECT_EQ(sinks.text.lines(), std::vector<std::string>{"before"});
  EXPECT_EQ(sinks.log.back(), "Rollback");
}

// An input that ends before the size it claimed, with no error of its own,
// as a file cut short while it is read does.
class CutShortSource final : public envelope::ByteSource {
 public:
  explicit CutShortSource(std::span<const std::uint8_t> bytes) : memory_(bytes, "short.raw") {}
  const std::string& name() const override { return memory_.name(); }
  std::int64_t size() const override { return memory_.size() * 2; }
  std::size_t Read(std::span<std::uint8_t> into) override { return memory_.Read(into); }
  void Seek(std::int64_t offset) override { memory_.Seek(offset); }
  std::int64_t position() const override { return memory_.position(); }

 private:
  envelope::MemoryByteSource memory_;
};

TEST(ByteDocument, InputThatEndsEarlyFailsNamingIt) {
  const std::vector<std::uint8_t> data(10, 0x42);
  CutShortSource source(data);
  ByteValues values(source, 22050);
  std::vector<double> into(20);
  try {
    values.Read(into);
    FAIL() << "the read did not fail";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), "short.raw");
    EXPECT_EQ(error.reason(), "it ended while it was read");
  }
}

TEST(ByteDocument, InputOverTheIndexRangeIsRefusedBeforeAnythingIsRead) {
  test_support::FailingSource source("huge.raw", {}, envelope::kLargestSampleFileBytes + 1, 0,
                                     "not to be read");
  try {
    ByteValues values(source, 22050);
    FAIL() << "the input was taken";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.reason(), "too large: 2147483648 bytes, the limit is 2147483647 bytes");
  }
}

}  // namespace
}  // namespace morvelin::audio
