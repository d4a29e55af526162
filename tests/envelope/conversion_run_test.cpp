#include "conversion_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "conversion_error.h"
#include "envelope_document.h"

namespace morvelin {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

using Log = std::vector<std::string>;

// Behaves as the window's text area is meant to: it shows its committed lines,
// keeps what it showed before a run until the run succeeds or rolls back, and
// can be told to refuse the n-th appended line.
class RecordingTextSink final : public TextSink {
 public:
  explicit RecordingTextSink(Log& log, std::vector<std::string> initial = {})
      : log_(log), lines_(std::move(initial)) {}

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
  const std::vector<std::string>& lines() const { return lines_; }
  bool updating() const { return updating_; }

 private:
  Log& log_;
  std::vector<std::string> lines_;
  std::vector<std::string> saved_;
  bool updating_ = false;
  int appended_ = 0;
  int refuse_line_ = -1;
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

// Ticks 1000 apart at 4000 per second, unless it has no frequency at all.
class FakeCounter final : public HighResolutionCounter {
 public:
  explicit FakeCounter(Log& log, std::optional<std::int64_t> frequency = 4000)
      : log_(log), frequency_(frequency) {}
  std::optional<std::int64_t> QueryFrequency() override {
    log_.push_back("QueryFrequency");
    return frequency_;
  }
  std::int64_t QueryTicks() override {
    log_.push_back("QueryTicks");
    return ticks_ += 1000;
  }

 private:
  Log& log_;
  std::optional<std::int64_t> frequency_;
  std::int64_t ticks_ = 0;
};

const std::vector<std::string> kInstructions = {"=========", "|MORVELIN|", "========="};

class ConversionRunTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("morvelin-run-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path WriteFile(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  ConversionResult Run(const fs::path& path, std::int64_t max_bytes = kLargestSampleFileBytes) {
    return ConvertSampleFile(path, text_, progress_, busy_, counter_, max_bytes);
  }

  // Runs a conversion that must fail and returns its message.
  std::string FailingRun(const fs::path& path, std::int64_t max_bytes = kLargestSampleFileBytes) {
    try {
      Run(path, max_bytes);
    } catch (const ConversionError& error) {
      return error.what();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
  }

  fs::path dir_;
  Log log_;
  RecordingTextSink text_{log_, kInstructions};
  RecordingProgressSink progress_{log_};
  RecordingBusyIndicator busy_{log_};
  FakeCounter counter_{log_};
};

std::vector<std::string> Document(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const std::string& line : EnvelopeHeaderLines(static_cast<std::int64_t>(bytes.size()))) {
    lines.push_back(line);
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    lines.push_back(PointLine(static_cast<std::int32_t>(i), static_cast<std::uint8_t>(bytes[i])));
  }
  for (std::string_view line : EnvelopeTrailerLines()) lines.emplace_back(line);
  return lines;
}

TEST_F(ConversionRunTest, DrivesTheSinksInTheDocumentedOrder) {
  const ConversionResult result = Run(WriteFile("three.raw", "\x01\x80\xff"));

  EXPECT_THAT(log_, ElementsAre("SetMinimum 0", "SetMaximum 2", "BeginUpdate", "Clear", "Append",
                                "Append", "Append", "Append", "Append", "Append", "Append",
                                "EnterBusy", "QueryFrequency", "QueryTicks", "SetPosition 0",
                                "Append", "SetPosition 1", "Append", "SetPosition 2", "Append",
                                "QueryTicks", "EndUpdate", "AppendShown", "AppendShown"));
  EXPECT_EQ(text_.lines(), Document("\x01\x80\xff"));
  EXPECT_EQ(result.byte_count, 3);
  EXPECT_EQ(result.elapsed_seconds, 0.25L);  // 1000 ticks at 4000 per second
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

  EXPECT_EQ(text_.lines(), Document(zeros));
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

  EXPECT_EQ(text_.lines(), Document("\xfe"));
}

TEST_F(ConversionRunTest, ReadsPastTheSizeOfAFileThatGrows) {
  // A pipe has no size to trust: everything until the end is converted.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "\x01\x02\x03", 3), 3);
  ::close(fds[1]);
  const std::vector<std::uint8_t> bytes = LoadSampleStream(fds[0], "pipe", 10);
  ::close(fds[0]);
  EXPECT_THAT(bytes, ElementsAre(1, 2, 3));
}

struct LoadFailure {
  const char* name;
  // Makes the input inside `dir`; returns its path.
  fs::path (*make)(const fs::path& dir);
  std::int64_t max_bytes;
  const char* reason;
  friend void PrintTo(const LoadFailure& c, std::ostream* os) { *os << c.name; }
};

class RefusedInput : public ConversionRunTest, public testing::WithParamInterface<LoadFailure> {};

// The file is refused before the run touches anything: the text keeps what it
// showed, the progress range is unchanged and the busy state is not entered.
TEST_P(RefusedInput, NamesTheFileAndTheReasonAndTouchesNothing) {
  const fs::path path = GetParam().make(dir_);
  const std::string message = FailingRun(path, GetParam().max_bytes);

  EXPECT_THAT(message, HasSubstr(GetParam().reason));
  if (path.is_absolute() && path.native().starts_with(dir_.native())) {
    EXPECT_THAT(message, HasSubstr("\"" + path.string() + "\""));
  }
  EXPECT_THAT(log_, testing::IsEmpty());
  EXPECT_EQ(text_.lines(), kInstructions);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInput,
    testing::Values(LoadFailure{"Missing", [](const fs::path& dir) { return dir / "gone.wav"; },
                                kLargestSampleFileBytes, "Cannot open file"},
                    LoadFailure{"MissingReason",
                                [](const fs::path& dir) { return dir / "gone.wav"; },
                                kLargestSampleFileBytes, "No such file or directory"},
                    LoadFailure{"Directory", [](const fs::path& dir) { return dir; },
                                kLargestSampleFileBytes, "Is a directory"},
                    LoadFailure{"Empty",
                                [](const fs::path& dir) {
                                  std::ofstream(dir / "empty.wav");
                                  return dir / "empty.wav";
                                },
                                kLargestSampleFileBytes, "is empty: there is nothing to convert."},
                    LoadFailure{"OverTheLimit",
                                [](const fs::path& dir) {
                                  std::ofstream(dir / "big.raw") << "12345";
                                  return dir / "big.raw";
                                },
                                4, "is too large: 5 bytes, the limit is 4 bytes."},
                    // Sparse: refused from its size, never read.
                    LoadFailure{"FiveGibibytes",
                                [](const fs::path& dir) {
                                  fs::path path = dir / "huge.raw";
                                  std::ofstream{path};
                                  fs::resize_file(path, 5ull << 30);
                                  return path;
                                },
                                kLargestSampleFileBytes,
                                "is too large: 5368709120 bytes, the limit is 2147483647 bytes."},
                    LoadFailure{"EndlessSource",
                                [](const fs::path&) { return fs::path("/dev/zero"); }, 1 << 20,
                                "\"/dev/zero\" is too large: more than 1048576 bytes"}));

TEST_F(ConversionRunTest, RelativePathIsNamedInFull) {
  const fs::path saved = fs::current_path();
  fs::current_path(dir_);
  const std::string message = FailingRun("missing.raw");
  fs::current_path(saved);
  EXPECT_EQ(message, "Cannot open file \"" + (dir_ / "missing.raw").string() +
                         "\". No such file or directory");
}

TEST_F(ConversionRunTest, MissingCounterRollsBackAndLeavesBusyToTheCaller) {
  FakeCounter no_counter(log_, std::nullopt);
  const fs::path path = WriteFile("sample.raw", "\x01\x02");
  try {
    ConvertSampleFile(path, text_, progress_, busy_, no_counter);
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

}  // namespace
}  // namespace morvelin
