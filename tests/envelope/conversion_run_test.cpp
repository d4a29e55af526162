#include "conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversion_error.h"
#include "documents.h"
#include "envelope_document.h"
#include "failing_source.h"
#include "fake_counter.h"

namespace morvelin {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

using test_support::DocumentLines;
using test_support::FailingSource;
using test_support::FakeCounter;
using Log = std::vector<std::string>;

// Behaves as the window's text area is meant to: it shows its committed lines,
// keeps what it showed before a run until the run succeeds or rolls back, and
// can be told to refuse the n-th appended line.
class RecordingTextSink final : public TextSink {
 public:
  explicit RecordingTextSink(Log& log, std::vector<std::string> initial = {})
      : log_(log), lines_(std::move(initial)) {}

  void Prepare(const std::string& name, const DocumentSize& size) override {
    log_.push_back("Prepare");
    prepared_name_ = name;
    prepared_ = size;
    if (refuse_document_) throw ConversionError("The document does not fit.");
  }
  void BeginUpdate() override {
    log_.push_back("BeginUpdate");
    saved_ = lines_;
    updating_ = true;
  }
  void EndUpdate() override {
    log_.push_back("EndUpdate");
    updating_ = false;
  }
  void Clear() override {
    log_.push_back("Clear");
    lines_.clear();
  }
  void AppendLine(std::string_view line) override {
    if (++appended_ == refuse_line_) throw ConversionError("Line insertion error.");
    log_.push_back(updating_ ? "Append" : "AppendShown");
    lines_.emplace_back(line);
  }
  void Rollback() override {
    log_.push_back("Rollback");
    lines_ = saved_;
    updating_ = false;
  }

  void RefuseLine(int n) { refuse_line_ = n; }
  void RefuseDocument() { refuse_document_ = true; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& prepared_name() const { return prepared_name_; }
  const DocumentSize& prepared() const { return prepared_; }
  bool updating() const { return updating_; }

 private:
  Log& log_;
  std::vector<std::string> lines_;
  std::vector<std::string> saved_;
  bool updating_ = false;
  int appended_ = 0;
  int refuse_line_ = -1;
  bool refuse_document_ = false;
  std::string prepared_name_;
  DocumentSize prepared_;
};

class RecordingProgressSink final : public ProgressSink {
 public:
  explicit RecordingProgressSink(Log& log) : log_(log) {}
  void SetMinimum(std::int32_t minimum) override {
    log_.push_back("SetMinimum " + std::to_string(minimum));
  }
  void SetMaximum(std::int32_t maximum) override {
    log_.push_back("SetMaximum " + std::to_string(maximum));
  }
  void SetPosition(std::int32_t position) override {
    log_.push_back("SetPosition " + std::to_string(position));
  }

 private:
  Log& log_;
};

class RecordingBusyIndicator final : public BusyIndicator {
 public:
  explicit RecordingBusyIndicator(Log& log) : log_(log) {}
  void EnterBusy() override { log_.push_back("EnterBusy"); }

 private:
  Log& log_;
};

const std::vector<std::string> kInstructions = {"=========", "|MORVELIN|", "========="};

// Files by name, as the file layer would load them whole.
class MemoryLoader final : public SampleLoader {
 public:
  std::vector<std::uint8_t> Load(const fs::path& path, std::int64_t max_bytes) override {
    asked_limit = max_bytes;
    const auto found = files.find(path.string());
    if (found == files.end()) {
      throw ConversionError::CannotOpen(DisplayName(path),
                                        std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return {found->second.begin(), found->second.end()};
  }

  std::map<std::string, std::string> files;
  std::int64_t asked_limit = -1;
};

class ConversionRunTest : public testing::Test {
 protected:
  fs::path WriteFile(const std::string& name, const std::string& bytes) {
    loader_.files[name] = bytes;
    return name;
  }

  ConversionResult Run(const fs::path& path) {
    return ConvertSampleFile(path, loader_, text_, progress_, busy_, counter_);
  }

  // Runs a conversion that must fail and returns its message.
  std::string FailingRun(const fs::path& path) {
    try {
      Run(path);
    } catch (const ConversionError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
  }

  MemoryLoader loader_;
  Log log_;
  RecordingTextSink text_{log_, kInstructions};
  RecordingProgressSink progress_{log_};
  RecordingBusyIndicator busy_{log_};
  FakeCounter counter_{&log_};
};

TEST_F(ConversionRunTest, DrivesTheSinksInTheDocumentedOrder) {
  const ConversionResult result = Run(WriteFile("three.raw", "\x01\x80\xff"));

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
  const fs::path path = WriteFile("sample.raw", std::string("\x00\x01\x33\xff\x80", 5) + "RIFF");
  Run(path);

  std::int64_t characters = 0;
  for (const std::string& line : text_.lines())
    characters += static_cast<std::int64_t>(line.size());
  EXPECT_EQ(text_.prepared(),
            (DocumentSize{static_cast<std::int64_t>(text_.lines().size()), characters}));
  EXPECT_EQ(text_.prepared_name(), path.string());
}

// A document the sink cannot hold is refused before anything else happens.
TEST_F(ConversionRunTest, DocumentRefusedByTheTextSinkTouchesNothing) {
  text_.RefuseDocument();
  EXPECT_EQ(FailingRun(WriteFile("sample.raw", "\x01\x02")), "The document does not fit.");
  EXPECT_THAT(log_, ElementsAre("Prepare"));
  EXPECT_EQ(text_.lines(), kInstructions);
}

TEST_F(ConversionRunTest, OneByteGivesATenLineDocumentWithLengthZero) {
  const ConversionResult result = Run(WriteFile("one.raw", std::string(1, '\x33')));

  EXPECT_THAT(text_.lines(), ElementsAre(testing::_, testing::_, testing::_, "  <Length>0</Length>",
                                         testing::_, testing::_, testing::_,
                                         "    <Point>0,0.2</Point>", "  </Points>", "</Envelope>"));
  EXPECT_THAT(log_, testing::Contains("SetMaximum 0"));
  EXPECT_EQ(SummaryMessage(result.byte_count, "0.00"),
            "XML Envelope Generated. 0 points created in 0.00 seconds.");
}

TEST_F(ConversionRunTest, ZeroBytesAllGiveTheFixedZeroText) {
  const std::string zeros(44, '\0');
  Run(WriteFile("zeros.raw", zeros));

  EXPECT_EQ(text_.lines(), DocumentLines(zeros));
  EXPECT_EQ(text_.lines()[3], "  <Length>43</Length>");
  EXPECT_EQ(text_.lines()[50], "    <Point>43,0.000000000000000</Point>");
}

TEST_F(ConversionRunTest, WaveHeaderBytesBecomeTheFirstPoints) {
  Run(WriteFile("kick.wav", std::string("RIFF\x24\x00\x00\x00WAVE", 12)));

  EXPECT_THAT(
      std::vector<std::string>(text_.lines().begin() + 7, text_.lines().begin() + 11),
      ElementsAre("    <Point>0,0.32156862745098</Point>", "    <Point>1,0.286274509803922</Point>",
                  "    <Point>2,0.274509803921569</Point>",
                  "    <Point>3,0.274509803921569</Point>"));
  EXPECT_EQ(text_.lines().size(), 12u + 9u);
}

TEST_F(ConversionRunTest, SecondRunReplacesTheFirstDocument) {
  Run(WriteFile("first.raw", "\x10\x20\x30\x40"));
  Run(WriteFile("second.raw", "\xfe"));

  EXPECT_EQ(text_.lines(), DocumentLines("\xfe"));
}

// A file that cannot be loaded, or holds nothing, is refused before the run
// touches anything: the text keeps what it showed, the progress range is
// unchanged and the busy state is not entered.
TEST_F(ConversionRunTest, UnloadableFileIsRefusedBeforeAnySinkIsTouched) {
  EXPECT_EQ(FailingRun("gone.wav"), "Cannot open file \"gone.wav\". No such file or directory");
  EXPECT_THAT(log_, testing::IsEmpty());
  EXPECT_EQ(text_.lines(), kInstructions);
}

TEST_F(ConversionRunTest, EmptyFileIsRefusedBeforeAnySinkIsTouched) {
  EXPECT_EQ(FailingRun(WriteFile("/samples/empty.wav", "")),
            "File \"/samples/empty.wav\" is empty: there is nothing to convert.");
  EXPECT_THAT(log_, testing::IsEmpty());
  EXPECT_EQ(text_.lines(), kInstructions);
}

TEST_F(ConversionRunTest, LoadsWithTheCallersLimit) {
  ConvertSampleFile(WriteFile("one.raw", "\x01"), loader_, text_, progress_, busy_, counter_,
                    65536);
  EXPECT_EQ(loader_.asked_limit, 65536);
}

// The streaming run reads its input in blocks; a document of several blocks
// must come out the same as one from memory.
TEST_F(ConversionRunTest, StreamedInputOfManyBlocksGivesTheWholeDocument) {
  std::string bytes(200'003, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  MemoryByteSource source(data, "stream");

  const ConversionResult result = ConvertSampleSource(source, text_, progress_, busy_, counter_);

  EXPECT_EQ(result.byte_count, 200'003);
  EXPECT_EQ(text_.lines(), DocumentLines(bytes));
}

TEST_F(ConversionRunTest, ReadFailureInTheMiddleRollsBackTheSink) {
  // It claims 300,000 bytes, but only 100,000 can be read.
  FailingSource source("shrinking.raw", std::vector<std::uint8_t>(100'000, 0x42), 300'000, 100'000,
                       "it shrank while it was read");
  EXPECT_THROW(ConvertSampleSource(source, text_, progress_, busy_, counter_), ConversionError);
  EXPECT_EQ(text_.lines(), kInstructions);
  EXPECT_FALSE(text_.updating());
  EXPECT_EQ(log_.back(), "Rollback");
}

TEST_F(ConversionRunTest, SourceOverTheIndexRangeIsRefusedBeforeAnySinkIsTouched) {
  FailingSource source("huge.raw", {}, kLargestSampleFileBytes + 1, 0, "not to be read");
  try {
    ConvertSampleSource(source, text_, progress_, busy_, counter_);
    FAIL() << "the run did not fail";
  } catch (const ConversionError& error) {
    EXPECT_EQ(error.reason(), "too large: 2147483648 bytes, the limit is 2147483647 bytes");
  }
  EXPECT_THAT(log_, testing::IsEmpty());
}

TEST_F(ConversionRunTest, MissingCounterRollsBackAndLeavesBusyToTheCaller) {
  FakeCounter no_counter(&log_);
  no_counter.present = false;
  const fs::path path = WriteFile("sample.raw", "\x01\x02");
  try {
    ConvertSampleFile(path, loader_, text_, progress_, busy_, no_counter);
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
  Run(WriteFile("first.raw", "\x10\x20"));
  const std::vector<std::string> before = text_.lines();
  log_.clear();
  text_.RefuseLine(2 + 9 + GetParam().line);  // counted from the first run's lines

  EXPECT_THROW(Run(WriteFile("second.raw", "\x01\x02\x03")), ConversionError);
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

struct NameCase {
  const char* what;
  std::string utf8;              // as the user typed it and errors show it
  fs::path::string_type native;  // as the system spells it
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }
};

class PathNames : public testing::TestWithParam<NameCase> {};

// Names reach the system without the ANSI code page of Windows in between,
// and come back into messages as they were typed.
TEST_P(PathNames, GoToTheSystemAsItSpellsThemAndComeBackUnchanged) {
  EXPECT_EQ(PathFromDisplayName(GetParam().utf8).native(), GetParam().native);
  EXPECT_EQ(DisplayName(fs::path(GetParam().native)), GetParam().utf8);
}

#if defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    Names, PathNames,
    testing::Values(NameCase{"Ascii", "sub/sample.raw", L"sub/sample.raw"},
                    NameCase{"BeyondAscii", "r\xc3\xa9sum\xc3\xa9 \xd0\xb6.raw",
                             L"r\u00e9sum\u00e9 \u0436.raw"},
                    NameCase{"BeyondTheBasicPlane", "\xf0\x9f\x8e\xb5.raw", L"\U0001F3B5.raw"}));

TEST(PathFromDisplayName, RefusesWhatIsNotUtf8) {
  EXPECT_THROW(PathFromDisplayName("\xff.raw"), fs::filesystem_error);
}
#else
// Names on POSIX are bytes, UTF-8 or not, and pass unchanged.
INSTANTIATE_TEST_SUITE_P(Names, PathNames,
                         testing::Values(NameCase{"Ascii", "sub/sample.raw", "sub/sample.raw"},
                                         NameCase{"BeyondAscii",
                                                  "r\xc3\xa9sum\xc3\xa9 \xd0\xb6.raw",
                                                  "r\xc3\xa9sum\xc3\xa9 \xd0\xb6.raw"},
                                         NameCase{"NotUtf8", "\xff\xfe.raw", "\xff\xfe.raw"}));
#endif

}  // namespace
}  // namespace morvelin
