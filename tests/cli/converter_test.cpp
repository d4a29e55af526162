#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/converter_folder.h"
#include "cli/options.h"
#include "support/documents.h"

namespace morvelin::cli {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::ProcessSetup;
using test_support::ReplaceAll;
using test_support::Snapshot;
using test_support::WriteFile;

using test_support::DocumentText;
using test_support::ReadWholeFile;
using test_support::SampleDocumentFixture;
using test_support::SampleFixture;

// The literal document for the sample fixture. Other inputs get the lines as
// the core builds them: their texts are checked against literal fixtures
// elsewhere, and what matters here is how the converter carries them.
std::string ExpectedDocument(const std::string& bytes) {
  if (bytes == ReadWholeFile(SampleFixture())) return ReadWholeFile(SampleDocumentFixture());
  return DocumentText(bytes);
}

// 20,000 bytes give a document of about 740 KB: many times the converter's
// 64 KiB buffer, and not a multiple of it.
std::string LargeInput() {
  std::string bytes(20'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + i / 256);
  return bytes;
}

bool LocaleIsInstalled(const char* name) {
  try {
    const std::locale locale(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The inputs of the byte document's cases, in the test's folder.
class ConverterTest : public test_support::ConverterFolder {
 protected:
  void SetUp() override {
    ConverterFolder::SetUp();
    fs::copy_file(SampleFixture(), work_ / "sine.wav");
    fs::copy_file(SampleFixture(), work_ / "-o.wav");
    WriteFile(work_ / "large.raw", LargeInput());
    WriteFile(work_ / "empty.wav", "");
    WriteFile(work_ / "existing.xml", "the previous document\n");
    fs::create_directory(work_ / "folder");
    fs::create_symlink("existing.xml", work_ / "link.xml");
    WriteFile(work_ / "pattern.raw", std::string(kMostPatternPoints, '\x40'));
    WriteFile(work_ / "beyond-pattern.raw", std::string(kMostPatternPoints + 1, '\x40'));
  }
};

enum class Shows { kNothing, kDocument, kVersion, kHelp };

struct SuccessCase {
  const char* name;
  std::vector<std::string> arguments;  // paths relative to the work folder
  const char* input;                   // the file the document is made from
  Shows standard_output = Shows::kDocument;
  const char* output_file = nullptr;  // where the document is written, if not standard output
  bool input_on_standard_input = false;
  const char* locale = "C";
  const char* standard_error = "";  // a regular expression; "{points}" stands for the point count
  friend void PrintTo(const SuccessCase& c, std::ostream* os) { *os << c.name; }
};

// The options it suggests are there only in a build with audio.
const std::string kPatternWarning =
    std::string(R"(morvelin-convert: warning: the envelope has 131073 points, 513 lines at 256 )"
                R"(points a line, but one pattern holds at most 512 lines \(131072 points\))") +
    (audio::kBuiltWithSoundLibraries
         ? ": fit it with --lines, with --tempo and --split, or with --points"
         : "") +
    "\n";

// The sample fixture is a WAV file: a build with audio suggests --decode,
// once the byte document is written as always.
std::string WavNote(const std::string& name) {
  return audio::kBuiltWithSoundLibraries
             ? "morvelin-convert: " + name +
                   ": note: this begins like a sound file \\(WAV\\); add --decode to "
                   "convert its sound rather than its bytes\n"
             : "";
}
const std::string kSineNote = WavNote("sine.wav");
const std::string kDashNote = WavNote("-o.wav");
const std::string kSummary =
    R"(XML Envelope Generated\. {points} points created in [0-9]+\.[0-9][0-9] seconds\.\n)";
const std::string kSineNoteAndSummary = kSineNote + kSummary;
const std::string kSineNoteAndGermanSummary =
    kSineNote +
    R"(XML Envelope Generated\. {points} points created in [0-9]+,[0-9][0-9] seconds\.\n)";

class SucceedingRun : public ConverterTest, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(SucceedingRun, ExitsZeroWithExactlyTheExpectedOutput) {
  const SuccessCase& c = GetParam();
  if (!LocaleIsInstalled(c.locale)) GTEST_SKIP() << c.locale << " is not installed";
  const std::string input = c.input ? ReadWholeFile(work_ / c.input) : "";
  const std::map<std::string, std::string> before = Snapshot(work_);
  ProcessSetup setup{.arguments = c.arguments, .environment = {{"LC_ALL", c.locale}}};
  if (c.input_on_standard_input) setup.standard_input = work_ / c.input;

  const ProcessOutcome outcome = Run(setup);

  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  switch (c.standard_output) {
    case Shows::kNothing:
      EXPECT_EQ(outcome.standard_output, "");
      break;
    case Shows::kDocument:
      EXPECT_EQ(outcome.standard_output, ExpectedDocument(input));
      break;
    case Shows::kVersion:
      EXPECT_EQ(outcome.standard_output, "morvelin-convert " MORVELIN_VERSION "\n");
      break;
    case Shows::kHelp:
      EXPECT_EQ(outcome.standard_output, HelpText());
      EXPECT_THAT(outcome.standard_output, ::testing::StartsWith(UsageLine() + "\n"));
      break;
  }
  const std::string points = std::to_string(static_cast<std::int64_t>(input.size()) - 1);
  EXPECT_TRUE(std::regex_match(outcome.standard_error,
                               std::regex(ReplaceAll(c.standard_error, "{points}", points))))
      << outcome.standard_error;

  // The output file, if any, holds the document, and nothing else changed:
  // no temporary file is left beside it.
  std::map<std::string, std::string> expected = before;
  if (c.output_file) expected[c.output_file] = ExpectedDocument(input);
  EXPECT_EQ(Snapshot(work_), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Invocations, SucceedingRun,
    ::testing::Values(SuccessCase{.name = "WavFileToStandardOutput",
                                  .arguments = {"sine.wav"},
                                  .input = "sine.wav",
                                  .standard_error = kSineNote.c_str()},
                      SuccessCase{.name = "DocumentOfManyBuffersToStandardOutput",
                                  .arguments = {"large.raw"},
                                  .input = "large.raw"},
                      SuccessCase{.name = "DashReadsStandardInput",
                                  .arguments = {"-"},
                                  .input = "large.raw",
                                  .input_on_standard_input = true},
                      SuccessCase{.name = "DoubleDashTakesALeadingDashPathAsInput",
                                  .arguments = {"--", "-o.wav"},
                                  .input = "-o.wav",
                                  .standard_error = kDashNote.c_str()},
                      SuccessCase{.name = "OutputOptionWritesTheFile",
                                  .arguments = {"-o", "out.xml", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "out.xml",
                                  .standard_error = kSineNote.c_str()},
                      SuccessCase{.name = "LongOutputOptionAfterInputWritesTheFile",
                                  .arguments = {"large.raw", "--output=out.xml"},
                                  .input = "large.raw",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "out.xml"},
                      SuccessCase{.name = "OutputOptionReplacesAnExistingFile",
                                  .arguments = {"-o", "existing.xml", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "existing.xml",
                                  .standard_error = kSineNote.c_str()},
                      SuccessCase{.name = "OutputThroughALinkReplacesTheFileItPointsTo",
                                  .arguments = {"-o", "link.xml", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "existing.xml",
                                  .standard_error = kSineNote.c_str()},
                      SuccessCase{.name = "OutputMayBeTheInputItself",
                                  .arguments = {"-o", "sine.wav", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "sine.wav",
                                  .standard_error = kSineNote.c_str()},
                      SuccessCase{.name = "OutputDashIsStandardOutput",
                                  .arguments = {"-o", "-", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_error = kSineNote.c_str()},
                      SuccessCase{.name = "SummaryCountsPointsAndSecondsOnStandardError",
                                  .arguments = {"--summary", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_error = kSineNoteAndSummary.c_str()},
                      SuccessCase{
                          .name = "SummaryUsesTheDecimalCommaOfAGermanLocaleButTheDocumentDoesNot",
                          .arguments = {"--summary", "sine.wav"},
                          .input = "sine.wav",
                          .locale = "de_DE.UTF-8",
                          .standard_error = kSineNoteAndGermanSummary.c_str()},
                      SuccessCase{.name = "OnePatternOfPointsGetsNoWarning",
                                  .arguments = {"pattern.raw"},
                                  .input = "pattern.raw"},
                      SuccessCase{.name = "LongerThanAPatternWarnsAndWritesTheSameDocument",
                                  .arguments = {"-o", "out.xml", "beyond-pattern.raw"},
                                  .input = "beyond-pattern.raw",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "out.xml",
                                  .standard_error = kPatternWarning.c_str()},
                      SuccessCase{.name = "QuietLeavesOutTheWarningsNotTheSummary",
                                  .arguments = {"-q", "--summary", "-o", "out.xml", "sine.wav"},
                                  .input = "sine.wav",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "out.xml",
                                  .standard_error = kSummary.c_str()},
                      SuccessCase{.name = "QuietLeavesOutThePatternWarning",
                                  .arguments = {"--quiet", "-o", "out.xml", "beyond-pattern.raw"},
                                  .input = "beyond-pattern.raw",
                                  .standard_output = Shows::kNothing,
                                  .output_file = "out.xml"},
                      SuccessCase{.name = "VersionIsTheProjectVersion",
                                  .arguments = {"--version"},
                                  .input = nullptr,
                                  .standard_output = Shows::kVersion},
                      SuccessCase{.name = "HelpStartsWithTheUsageLine",
                                  .arguments = {"--help"},
                                  .input = nullptr,
                                  .standard_output = Shows::kHelp}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::vector<std::string> arguments;  // paths relative to the work folder
  int exit_status;
  const char* standard_error;             // exact
  const char* standard_output = nullptr;  // a file to send it to instead of capturing it
  const char* standard_input = nullptr;   // relative to the work folder
  std::optional<rlim_t> file_size_limit;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailingRun : public ConverterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingRun, ReportsOnStandardErrorAndChangesNoFile) {
  const FailureCase& c = GetParam();
  const std::map<std::string, std::string> before = Snapshot(work_);
  // The messages are the point here: the system's reasons in English.
  ProcessSetup setup{.arguments = c.arguments,
                     .environment = {{"LC_ALL", "C"}},
                     .file_size_limit = c.file_size_limit};
  if (c.standard_output) setup.standard_output = c.standard_output;
  if (c.standard_input) setup.standard_input = work_ / c.standard_input;

  const ProcessOutcome outcome = Run(setup);

  EXPECT_EQ(outcome.exit_status, c.exit_status);
  EXPECT_EQ(outcome.standard_error, c.standard_error);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(Snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Invocations, FailingRun,
    ::testing::Values(
        FailureCase{"MissingInput",
                    {"missing.wav"},
                    1,
                    "morvelin-convert: missing.wav: No such file or directory\n"},
        FailureCase{"InputIsAFolder", {"folder"}, 1, "morvelin-convert: folder: Is a directory\n"},
        FailureCase{"EmptyInput",
                    {"empty.wav"},
                    1,
                    "morvelin-convert: empty.wav: empty file: there is nothing to convert\n"},
        FailureCase{"EmptyStandardInput",
                    {"-"},
                    1,
                    "morvelin-convert: standard input: empty file: there is nothing to convert\n",
                    nullptr,
                    "empty.wav"},
        FailureCase{"EmptyInputLeavesTheExistingOutputAlone",
                    {"-o", "existing.xml", "empty.wav"},
                    1,
                    "morvelin-convert: empty.wav: empty file: there is nothing to convert\n"},
        // The limit cuts the second 64 KiB write short, then refuses the rest.
        FailureCase{"WriteFailingMidwayLeavesTheExistingOutputAloneAndNoTemporary",
                    {"-o", "existing.xml", "large.raw"},
                    1,
                    "morvelin-convert: existing.xml: File too large\n",
                    nullptr,
                    nullptr,
                    100'000},
        FailureCase{
            "OutputIntoAMissingFolder",
            {"-o", "missing/out.xml", "sine.wav"},
            1,
            "morvelin-convert: missing/out.xml: cannot create a file in folder 'missing': No such "
            "file or directory\n"},
        FailureCase{"OutputIsAFolder",
                    {"-o", "folder", "sine.wav"},
                    1,
                    "morvelin-convert: folder: Is a directory\n"},
        FailureCase{"FullStandardOutput",
                    {"sine.wav"},
                    1,
                    "morvelin-convert: standard output: No space left on device\n",
                    "/dev/full"},
        FailureCase{"HelpIntoFullStandardOutput",
                    {"--help"},
                    1,
                    "morvelin-convert: standard output: No space left on device\n",
                    "/dev/full"},
        FailureCase{"NoArguments",
                    {},
                    2,
                    "morvelin-convert: no INPUT given\n"
                    "Usage: morvelin-convert [OPTIONS] INPUT\n"},
        FailureCase{"TwoInputs",
                    {"sine.wav", "large.raw"},
                    2,
                    "morvelin-convert: more than one input: \"large.raw\"\n"
                    "Usage: morvelin-convert [OPTIONS] INPUT\n"},
        FailureCase{"UnknownOption",
                    {"--bogus", "sine.wav"},
                    2,
                    "morvelin-convert: The following argument was not expected: --bogus\n"
                    "Usage: morvelin-convert [OPTIONS] INPUT\n"},
        // Refused before anything is read or written.
        FailureCase{"PreviewOfAKindItCannotWrite",
                    {"--preview", "p.jpg", "-o", "out.xml", "large.raw"},
                    2,
                    "morvelin-convert: --preview: \"p.jpg\" is not .svg, .bmp or .png: the "
                    "picture's kind follows its extension\n"
                    "Usage: morvelin-convert [OPTIONS] INPUT\n"},
        FailureCase{"OutputOptionWithoutValue",
                    {"sine.wav", "-o"},
                    2,
                    "morvelin-convert: --output: 1 required OUTPUT missing\n"
                    "Usage: morvelin-convert [OPTIONS] INPUT\n"}),
    [](const auto& info) { return std::string(info.param.name); });

using namespace std::string_literals;

struct PictureCase {
  const char* name;
  const char* file;
  std::string head;  // the file's first bytes
  std::optional<std::size_t> size;
  friend void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }
};

// 1000 x 400 pixels: a bitmap of 54 + 1000 x 400 x 3 bytes; a PNG of its
// signature (8), IHDR (25), IDAT (12 + 2 + 19 blocks of 5 + 1,200,400 bytes
// of rows + 4) and IEND (12).
const std::string kBmpHeaders =
    "\x42\x4d\xb6\x4f\x12\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xe8\x03\x00"
    "\x00\x90\x01\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x80\x4f\x12\x00\x13\x0b\x00\x00"
    "\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s;
const std::string kPngStart =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x03\xe8\x00"
    "\x00\x01\x90\x08\x02\x00\x00\x00\xb2\x2f\xdd\x36"s;

class PreviewKinds : public ConverterTest, public ::testing::WithParamInterface<PictureCase> {};

// The picture is of the kind its name's extension says, in any case.
TEST_P(PreviewKinds, WritesThePictureItsExtensionNames) {
  const PictureCase& c = GetParam();
  const ProcessOutcome outcome =
      Run({.arguments = {"--preview", c.file, "-o", "out.xml", "large.raw"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  const std::string picture = ReadWholeFile(work_ / c.file);
  EXPECT_EQ(picture.substr(0, c.head.size()), c.head);
  if (c.size) {
    EXPECT_EQ(picture.size(), *c.size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PreviewKinds,
    ::testing::Values(PictureCase{"Bmp", "p.bmp", kBmpHeaders, 1'200'054},
                      PictureCase{"BmpInCapitals", "P.BMP", kBmpHeaders, 1'200'054},
                      PictureCase{"Png", "p.png", kPngStart, 1'200'558},
                      PictureCase{"Svg", "p.Svg",
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" "
                                  "height=\"400\"",
                                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

bool HasHiddenFile(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with('.')) return true;
  }
  return false;
}

// A write beyond `ulimit -f` ends the converter with SIGXFSZ, as it ends any
// program; the temporary file goes first, as on an interrupt.
TEST_F(ConverterTest, WriteBeyondTheFileSizeLimitEndsItWithoutATemporary) {
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run({.arguments = {"-o", "existing.xml", "large.raw"},
                                      .file_size_limit = 100'000,
                                      .file_size_signal = true});
  EXPECT_EQ(outcome.signal, SIGXFSZ);
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(Snapshot(work_), before);
}

struct SignalCase {
  const char* name;
  int number;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class SignalWhileWriting : public ConverterTest,
                           public ::testing::WithParamInterface<SignalCase> {};

// Any signal that ends the converter while it writes the temporary file
// removes it first, and ends it as it would have ended it anyway.
TEST_P(SignalWhileWriting, EndsItWithoutATemporary) {
  const int signal = GetParam().number;
  // Some gigabytes of document: far from done when the signal comes.
  const fs::path input = root_ / "long.raw";
  WriteFile(input, "");
  fs::resize_file(input, std::uintmax_t{64} << 20);
  const std::map<std::string, std::string> before = Snapshot(work_);
  const fs::path work = work_;
  const ProcessOutcome outcome = Run({.arguments = {"-o", "existing.xml", input.string()},
                                      .while_running = [&work, signal](pid_t pid) {
                                        while (!HasHiddenFile(work))
                                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                        ::kill(pid, signal);
                                      }});
  EXPECT_EQ(outcome.signal, signal);
  EXPECT_EQ(Snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalWhileWriting,
    ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Quit", SIGQUIT},
                      SignalCase{"User1", SIGUSR1}, SignalCase{"Alarm", SIGALRM},
                      SignalCase{"CpuLimit", SIGXCPU}, SignalCase{"FileSizeLimit", SIGXFSZ},
                      SignalCase{"VirtualAlarm", SIGVTALRM}, SignalCase{"RealTime", SIGRTMIN}),
    [](const auto& info) { return std::string(info.param.name); });

struct PermissionCase {
  mode_t umask;
  mode_t mode;
  friend void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << "umask " << std::oct << c.umask << " gives " << c.mode;
  }
};

class OutputFileMode : public ConverterTest,
                       public ::testing::WithParamInterface<PermissionCase> {};

// A temporary file is created 0600; the renamed output must not keep that.
TEST_P(OutputFileMode, FollowsTheUmaskLikeAnyNewFile) {
  const ProcessOutcome outcome =
      Run({.arguments = {"-o", "out.xml", "sine.wav"}, .umask = GetParam().umask});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  struct stat info {};
  ASSERT_EQ(::stat((work_ / "out.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Umasks, OutputFileMode,
                         ::testing::Values(PermissionCase{022, 0644}, PermissionCase{027, 0640},
                                           PermissionCase{0, 0666}));

// Replacing a pipe (or /dev/null) with a regular file would be wrong: such an
// output is written in place.
// A file given as standard input after something read part of it is read
// from there on, as `cat` reads it; dd reads exactly the 100 bytes it copies.
TEST_F(ConverterTest, StandardInputIsReadFromWhereItWasLeft) {
  const ProcessOutcome outcome = test_support::RunProcess(
      "/bin/sh",
      {.arguments = {"-c", "dd bs=100 count=1 of=/dev/null 2>/dev/null && exec \"$0\" -",
                     MORVELIN_CONVERT},
       .working_directory = work_,
       .standard_input = work_ / "large.raw"},
      capture_);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_TRUE(outcome.standard_output == ExpectedDocument(LargeInput().substr(100)));
}

TEST_F(ConverterTest, OutputOptionWritesIntoAnExistingPipeInPlace) {
  const fs::path pipe = work_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // Held open for reading and writing, the pipe neither blocks the converter's
  // open nor ends when the converter closes it; the document fits its buffer.
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::map<std::string, std::string> before = Snapshot(work_);

  const ProcessOutcome outcome = Run({.arguments = {"-o", "pipe", "sine.wav"}});

  std::string received;
  char chunk[4096];
  for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, got);
  ::close(reader);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(received, ExpectedDocument(ReadWholeFile(SampleFixture())));
  EXPECT_EQ(Snapshot(work_), before);
}

struct NamedTwiceCase {
  const char* what;
  const char* file;  // "fifo", "regular" or a device's path
  friend void PrintTo(const NamedTwiceCase& c, std::ostream* os) { *os << c.what; }
};

class OneFileNamedTwice : public ConverterTest,
                          public ::testing::WithParamInterface<NamedTwiceCase> {};

// The document and the picture named into one existing file, through a
// link, are refused before anything is written: a FIFO's reader gets
// nothing, and a regular file stays as it was.
TEST_P(OneFileNamedTwice, IsRefusedBeforeAnythingIsWritten) {
  const std::string file = GetParam().file;
  fs::path target = work_ / "target";
  int reader = -1;
  if (file == "fifo") {
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    reader = ::open(target.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
  } else if (file == "regular") {
    WriteFile(target, "kept");
  } else {
    target = file;
  }
  fs::create_symlink(target, work_ / "link");
  const std::map<std::string, std::string> before = Snapshot(work_);

  const ProcessOutcome outcome =
      Run({.arguments = {"-o", target.string(), "--preview", "link", "sine.wav"}});

  std::string received;
  if (reader >= 0) {
    char chunk[4096];
    for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, got);
    ::close(reader);
  }
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error, "morvelin-convert: link: it is the same file as \"" +
                                        target.string() + "\", which this run writes too\n");
  EXPECT_EQ(received, "");
  EXPECT_EQ(Snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Files, OneFileNamedTwice,
                         ::testing::Values(NamedTwiceCase{"Fifo", "fifo"},
                                           NamedTwiceCase{"Device", "/dev/null"},
                                           NamedTwiceCase{"RegularFile", "regular"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace morvelin::cli
