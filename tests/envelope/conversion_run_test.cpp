#include "envelope/conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "envelope/conversion_error.h"
#include "envelope/envelope_document.h"
#include "envelope/summary_text.h"
#include "support/documents.h"
#include "support/fake_counter.h"
#include "support/recording_sinks.h"

namespace morvelin::envelope {
namespace {

using testing::ElementsAre;

using test_support::DocumentLines;
using test_support::FakeCounter;
using test_support::Log;
using test_support::RecordingBusyIndicator;
using test_support::RecordingProgressSink;
using test_support::RecordingTextSink;

const std::vector<std::string> kInstructions = {"=========", "|MORVELIN|", "========="};

// An input of the run: its name and its bytes.
struct Sample {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

Sample SampleOf(const std::string& name, const std::string& bytes) {
  return {name, {bytes.begin(), bytes.end()}};
}

class ConversionRunTest : public testing::Test {
 protected:
  ConversionResult Run(const Sample& sample) {
    return ConvertSampleBytes(sample.bytes, sample.name, text_, progress_, busy_, counter_);
  }

  // Runs a conversion that must fail and returns its message.
  std::string FailingRun(const Sample& sample) {
    try {
      Run(sample);
    } catch (const ConversionError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
  }

  Log log_;
  RecordingTextSink text_{log_, kInstructions};
  RecordingProgressSink progress_{log_};
  RecordingBusyIndicator busy_{log_};
  FakeCounter counter_{&log_};
};

TEST_F(ConversionRunTest, DrivesTheSinksInTheDocumentedOrder) {
  const ConversionResult result = Run(SampleOf("three.raw", "\x01\x80\xff"));

  EXPECT_THAT(
      log_, ElementsAre("Prepare", "SetMinimum 0", "SetMaximum 2", "BeginUpdate", "Clear", "Append",
                        "Append", "Append", "Append", "Append", "Append", "Append", "EnterBusy",
                        "QueryFrequency", "QueryTicks", "SetPosition 0", "Append", "SetPosition 1",
                        "Append", "SetPosition 2", "Append", "QueryTicks", "EndUpdate",
                        "AppendShown", "AppendShown"));
  EXPECT_EQ(text_.lines(), DocumentLines("\x01\x80\xff"));
  EXPECT_EQ(result.byte_count, 3);
  EXPECT_EQ(result.elapsed_seconds, 0.25L);  // 1000 ticks at 4000 per second
}

// The size the sink is told beforehand is that of the lines it then takes.
TEST_F(ConversionRunTest, TellsTheTextSinkTheDocumentsSizeBeforehand) {
  const Sample sample = SampleOf("sample.raw", std::string("\x00\x01\x33\xff\x80", 5) + "RIFF");
  Run(sample);

  std::int64_t characters = 0;
  for (const std::string& line : text_.lines())
    characters += static_cast<std::int64_t>(line.size());
  EXPECT_EQ(text_.prepared(),
            (DocumentSize{static_cast<std::int64_t>(text_.lines().size()), characters}));
  EXPECT_EQ(text_.prepared_name(), "sample.raw");
}

// A document the sink cannot hold is refused before anything else happens.
TEST_F(ConversionRunTest, DocumentRefusedByTheTextSinkTouchesNothing) {
  text_.RefuseDocument();
  EXPECT_EQ(FailingRun(SampleOf("sample.raw", "\x01\x02")), "The document does not fit.");
  EXPECT_THAT(log_, ElementsAre("Prepare"));
  EXPECT_EQ(text_.lines(), kInstructions);
}

TEST_F(ConversionRunTest, OneByteGivesATenLineDocumentWithLengthZero) {
  const ConversionResult result = Run(SampleOf("one.raw", std::string(1, '\x33')));

  EXPECT_THAT(text_.lines(), ElementsAre(testing::_, testing::_, testing::_, "  <Length>0</Length>",
                                         testing::_, testing::_, testing::_,
                                         "    <Point>0,0.2</Point>", "  </Points>", "</Envelope>"));
  EXPECT_THAT(log_, testing::Contains("SetMaximum 0"));
  EXPECT_EQ(SummaryMessage(result.byte_count, "0.00"),
            "XML Envelope Generated. 0 points created in 0.00 seconds.");
}

TEST_F(ConversionRunTest, ZeroBytesAllGiveTheFixedZeroText) {
  const std::string zeros(44, '\0');
  Run(SampleOf("zeros.raw", zeros));

  EXPECT_EQ(text_.lines(), DocumentLines(zeros));
  EXPECT_EQ(text_.lines()[3], "  <Length>43</Length>");
  EXPECT_EQ(text_.lines()[50], "    <Point>43,0.000000000000000</Point>");
}

TEST_F(ConversionRunTest, WaveHeaderBytesBecomeTheFirstPoints) {
  Run(SampleOf("kick.wav", std::string("RIFF\x24\x00\x00\x00WAVE", 12)));

  EXPECT_THAT(
      std::vector<std::string>(text_.lines().begin() + 7, text_.lines().begin() + 11),
      ElementsAre("    <Point>0,0.32156862745098</Point>", "    <Point>1,0.286274509803922</Point>",
                  "    <Point>2,0.274509803921569</Point>",
                  "    <Point>3,0.274509803921569</Point>"));
  EXPECT_EQ(text_.lines().size(), 12u + 9u);
}

TEST_F(ConversionRunTest, SecondRunReplacesTheFirstDocument) {
  Run(SampleOf("first.raw", "\x10\x20\x30\x40"));
  Run(SampleOf("second.raw", "\xfe"));

  EXPECT_EQ(text_.lines(), DocumentLines("\xfe"));
}

// An input that holds nothing is refused before the run touches anything:
// the text keeps what it showed, the progress range is unchanged and the busy
// state is not entered.
TEST_F(ConversionRunTest, EmptyFileIsRefusedBeforeAnySinkIsTouched) {
  EXPECT_EQ(FailingRun(SampleOf("/samples/empty.wav", "")),
            "File \"/samples/empty.wav\" is empty: there is nothing to convert.");
  EXPECT_THAT(log_, testing::IsEmpty());
  EXPECT_EQ(text_.lines(), kInstructions);
}

TEST_F(ConversionRunTest, MissingCounterRollsBackAndLeavesBusyToTheCaller) {
  FakeCounter no_counter(&log_);
  no_counter.present = false;
  const Sample sample = SampleOf("sample.raw", "\x01\x02");
  try {
    ConvertSampleBytes(sample.bytes, sample.name, text_, progress_, busy_, no_counter);
    FAIL() << "the run did not fail";
  } catch (const ConversionError& error) {
    EXPECT_STREQ(error.what(), "No high rate timer on this system.");
  }
  EXPECT_EQ(text_.lines(), kInstructions);
  EXPECT_FALSE(text_.updating());
  EXPECT_THAT(log_, testing::Contains("EnterBusy"));
  EXPECT_EQ(log_.back(), "Rollback");
}

struct RefusedLine {
  const char* where;
  int line;  // 1-based count of AppendLine calls
  bool busy_entered;
  friend void PrintTo(const RefusedLine& c, std::ostream* os) { *os << c.where; }
};

class RefusedLineTest : public ConversionRunTest,
                        public testing::WithParamInterface<RefusedLine> {};

// Whatever line is refused, the sink shows what it showed before the run.
TEST_P(RefusedLineTest, RollsTheSinkBackToWhatItShowedBefore) {
  Run(SampleOf("first.raw", "\x10\x20"));
  const std::vector<std::string> before = text_.lines();
  log_.clear();
  text_.RefuseLine(2 + 9 + GetParam().line);  // counted from the first run's lines

  EXPECT_THROW(Run(SampleOf("second.raw", "\x01\x02\x03")), ConversionError);
  EXPECT_EQ(text_.lines(), before);
  EXPECT_FALSE(text_.updating());
  EXPECT_EQ(log_.back(), "Rollback");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "EnterBusy"), GetParam().busy_entered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedLineTest,
                         testing::Values(RefusedLine{"Header", 4, false},
                                         RefusedLine{"FirstPoint", 8, true},
                                         RefusedLine{"LastPoint", 10, true},
                                         RefusedLine{"ClosingLine", 12, true}));

}  // namespace
}  // namespace morvelin::envelope
