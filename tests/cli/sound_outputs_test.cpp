#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sound_converter_fixture.h"
#include "support/documents.h"
#include "support/sound_fixtures.h"

// Where a run writes: its summary, a large document on standard output, a
// run without one of its standard descriptors, and outputs (documents and
// previews) that cannot all be written.
namespace morvelin::cli {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::ReadWholeFile;
using test_support::Snapshot;
using test_support::WriteFile;

struct SummaryCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> outputs;  // files of the work folder; none: standard output
  friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
};

class SummaryRun : public SoundConverterTest, public ::testing::WithParamInterface<SummaryCase> {};

// With audio options the summary tells the Point lines written, counted
// here in the documents themselves: after a reduction, over all patterns.
TEST_P(SummaryRun, TellsThePointsWritten) {
  const SummaryCase& c = GetParam();
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back("--summary");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  std::int64_t lines = 0;
  const std::vector<std::string> texts =
      c.outputs.empty() ? std::vector<std::string>{outcome.standard_output} : [&] {
        std::vector<std::string> files;
        for (const std::string& name : c.outputs) files.push_back(ReadWholeFile(work_ / name));
        return files;
      }();
  for (const std::string& text : texts) {
    const Document document = ReadDocument(text);
    ASSERT_EQ(document.error, "");
    lines += static_cast<std::int64_t>(document.indices.size());
  }
  const std::regex summary(
      R"(XML Envelope Generated\. ([0-9]+) points created in [0-9]+[.,][0-9][0-9] seconds\.\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(outcome.standard_error, match, summary)) << outcome.standard_error;
  EXPECT_EQ(std::stoll(match[1]), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SummaryRun,
    ::testing::Values(
        SummaryCase{"Fitted", {"--decode", "--points", "100", "slow-sine.wav"}, {}},
        SummaryCase{
            "Reduced", {"--decode", "--points", "2000", "--reduce", "0.01", "slow-sine.wav"}, {}},
        SummaryCase{
            "Split",
            {"--decode", "--tempo", "125", "--split", "4", "-o", "pad.xml", "slow-sine.wav"},
            {"pad-001.xml", "pad-002.xml", "pad-003.xml", "pad-004.xml", "pad-005.xml"}},
        SummaryCase{"SplitAndReduced",
                    {"--decode", "--tempo", "125", "--split", "4", "--reduce", "0.05", "-o",
                     "pad.xml", "slow-sine.wav"},
                    {"pad-001.xml", "pad-002.xml", "pad-003.xml", "pad-004.xml", "pad-005.xml"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A document larger than what is held in memory comes out whole on
// standard output, as it does in a file.
TEST_F(SoundConverterTest, LargeDocumentOnStandardOutputIsTheFilesDocument) {
  Write("noise.wav", morvelin::test_support::WriteSound(
                         {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1}, 400000,
                         [](std::int64_t i, int) { return std::sin(static_cast<double>(i * i)); }));
  const ProcessOutcome printed = Run({.arguments = {"--decode", "noise.wav"}});
  ASSERT_EQ(printed.exit_status, 0) << printed.standard_error;
  ASSERT_GT(printed.standard_output.size(), std::size_t{8} << 20);
  const ProcessOutcome written = Run({.arguments = {"--decode", "-o", "noise.xml", "noise.wav"}});
  ASSERT_EQ(written.exit_status, 0) << written.standard_error;
  EXPECT_TRUE(printed.standard_output == ReadWholeFile(work_ / "noise.xml"));
}

// A run whose outputs cannot all be written changes none of them, and
// standard output gets nothing. `{work}` in an argument or in the message
// stands for the converter's working folder.
struct OutputFailureCase {
  const char* name;
  std::function<void(const fs::path& work)> prepare;
  std::vector<std::string> arguments;
  std::optional<rlim_t> file_size_limit;
  const char* standard_error;
  friend void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.name; }
};

class FailingOutputRun : public SoundConverterTest,
                         public ::testing::WithParamInterface<OutputFailureCase> {};

TEST_P(FailingOutputRun, ChangesNoOutputAndWritesNothingToStandardOutput) {
  const OutputFailureCase& c = GetParam();
  for (const char* name : {"pad-001.xml", "pad-001.svg", "seg-001.xml"}) {
    WriteFile(work_ / name, "an earlier part\n");
  }
  if (c.prepare) c.prepare(work_);
  const std::map<std::string, std::string> before = Snapshot(work_);
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(test_support::ReplaceAll(argument, "{work}", work_.string()));
  }
  const ProcessOutcome outcome = Run({.arguments = arguments,
                                      .environment = {{"LC_ALL", "C"}},
                                      .file_size_limit = c.file_size_limit});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error,
            test_support::ReplaceAll(c.standard_error, "{work}", work_.string()));
  EXPECT_EQ(outcome.standard_output, "");
  EXPECT_EQ(Snapshot(work_), before);
}

void MakeFolder(const fs::path& path) { fs::create_directory(path); }

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailingOutputRun,
    ::testing::Values(
        // The picture would replace the document by another name for it.
        OutputFailureCase{"PreviewOfTheOutputWithADot",
                          [](const fs::path& work) {
                            WriteFile(work / "existing.svg", "the previous picture\n");
                          },
                          {"--decode", "--lines", "1", "-o", "existing.svg", "--preview",
                           "./existing.svg", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: ./existing.svg: it is the same file as "
                          "\"existing.svg\", which this run writes too\n"},
        OutputFailureCase{"PreviewOfANewOutputByItsWholePath",
                          nullptr,
                          {"--decode", "--lines", "1", "-o", "new.bmp", "--preview",
                           "{work}/new.bmp", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: {work}/new.bmp: it is the same file as \"new.bmp\", "
                          "which this run writes too\n"},
        OutputFailureCase{
            "PreviewThroughALinkToTheOutput",
            [](const fs::path& work) { fs::create_symlink("existing.xml", work / "link.svg"); },
            {"--decode", "--lines", "1", "-o", "existing.xml", "--preview", "link.svg",
             "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: link.svg: it is the same file as \"existing.xml\", "
            "which this run writes too\n"},
        OutputFailureCase{"SplitPicturesNamedAsTheParts",
                          nullptr,
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.svg",
                           "--preview", "pad", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pad-001.svg: it is the same file as \"pad-001.svg\", "
                          "which this run writes too\n"},
        OutputFailureCase{"SplitPartsNamedAsThePictures",
                          nullptr,
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "seg.png",
                           "--preview", "./seg.png", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: ./seg-001.png: it is the same file as "
                          "\"seg-001.png\", which this run writes too\n"},
        // The picture cannot be written: the document stays as it was.
        OutputFailureCase{"PictureInAMissingFolder",
                          nullptr,
                          {"--decode", "--lines", "1", "-o", "existing.xml", "--preview",
                           "missing/picture.svg", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: missing/picture.svg: cannot create a file in folder "
                          "'missing': No such file or directory\n"},
        OutputFailureCase{"PictureOntoAFolder",
                          [](const fs::path& work) { MakeFolder(work / "pictures"); },
                          {"--decode", "--lines", "1", "-o", "existing.xml", "--preview",
                           "pictures", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pictures: Is a directory\n"},
        OutputFailureCase{"PictureBeyondTheFileSizeLimit",
                          nullptr,
                          {"--decode", "--lines", "1", "--per-line", "1", "-o", "existing.xml",
                           "--preview", "picture.svg", "slow-sine.wav"},
                          512,
                          "morvelin-convert: picture.svg: File too large\n"},
        OutputFailureCase{
            "PictureFailsWithTheDocumentOnStandardOutput",
            nullptr,
            {"--decode", "--lines", "1", "--preview", "missing/picture.svg", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: missing/picture.svg: cannot create a file in folder "
            "'missing': No such file or directory\n"},
        OutputFailureCase{"PictureFailsWithTheBytesOnStandardOutput",
                          nullptr,
                          {"--preview", "missing/picture.svg", "bytes.raw"},
                          std::nullopt,
                          "morvelin-convert: missing/picture.svg: cannot create a file in folder "
                          "'missing': No such file or directory\n"},
        // The second part's picture fails: the first part written stays
        // unplaced, so the earlier run's part 1 is still there.
        OutputFailureCase{"SecondPictureOfASplit",
                          [](const fs::path& work) { MakeFolder(work / "pad-002.svg"); },
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml",
                           "--preview", "pad.svg", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pad-002.svg: Is a directory\n"},
        // A split's parts need a file's name to be numbered.
        OutputFailureCase{
            "SplitIntoTheFolderItself",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", ".", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: .: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoTheFolderAbove",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", "..", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: ..: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoANameEndingInASlash",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", "sub/", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: sub/: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoAFolderByItsWholePath",
            nullptr,
            {"--decode", "--tempo", "120", "--split", "4", "-o", "{work}/", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: {work}/: Is a directory\n"},
        OutputFailureCase{
            "SplitIntoAnExistingFolder",
            [](const fs::path& work) { MakeFolder(work / "songs"); },
            {"--decode", "--tempo", "120", "--split", "4", "-o", "songs", "slow-sine.wav"},
            std::nullopt,
            "morvelin-convert: songs: Is a directory\n"},
        OutputFailureCase{"SplitPicturesIntoAFolder",
                          nullptr,
                          {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml",
                           "--preview", "pictures/", "slow-sine.wav"},
                          std::nullopt,
                          "morvelin-convert: pictures/: Is a directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started without one of its standard descriptors, the converter still
// reads its input and writes its document whole.
class ClosedDescriptor : public SoundConverterTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedDescriptor, LeavesTheConversionAsItWouldBe) {
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--summary", "--lines", "1", "-o", "out.xml", "slow-sine.wav"},
           .closed_descriptor = GetParam()});
  EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const Document document = ReadDocument(ReadWholeFile(work_ / "out.xml"));
  EXPECT_EQ(document.error, "");
  EXPECT_EQ(document.values.size(), 256U);
  EXPECT_EQ(Snapshot(work_).count("slow-sine.wav"), 1U);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptor, ::testing::Values(0, 1, 2));

// Standard output closed where the document goes there: the run fails, as
// a write to the closed descriptor would, and says so.
class ClosedStandardOutput : public SoundConverterTest,
                             public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ClosedStandardOutput, FailsSayingSo) {
  const ProcessOutcome outcome =
      Run({.arguments = GetParam(), .environment = {{"LC_ALL", "C"}}, .closed_descriptor = 1});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error, "morvelin-convert: standard output: Bad file descriptor\n");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ClosedStandardOutput,
    ::testing::Values(std::vector<std::string>{"--decode", "--lines", "1", "slow-sine.wav"},
                      std::vector<std::string>{"--lines", "1", "bytes.raw"},
                      std::vector<std::string>{"-o", "-", "--lines", "1", "bytes.raw"},
                      std::vector<std::string>{"-o", "/dev/stdout", "--decode", "--lines", "1",
                                               "slow-sine.wav"}));

// A name of a descriptor as the output: the document goes to the
// descriptor, as with "-", whatever it is open on; the file a shell appends
// to is never replaced, nor a pipe refused.
struct DescriptorCase {
  const char* name;
  const char* output;
  const char* redirection;  // of the converter, in the shell
  friend void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }
};

class DescriptorOutput : public SoundConverterTest,
                         public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(DescriptorOutput, WritesThereAsStandardOutputIsWritten) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--decode", "--lines", "1", "slow-sine.wav"},
        std::vector<std::string>{"--lines", "1", "bytes.raw"}}) {
    ProcessOutcome outcome = Run({.arguments = options});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    const std::string document = outcome.standard_output;

    std::string command = "echo before > log; { \"$0\" -o " + std::string(GetParam().output);
    for (const std::string& option : options) command += " " + option;
    command += std::string(" ") + GetParam().redirection + "; echo after; } >> log";
    outcome = test_support::RunProcess(
        "/bin/sh", {.arguments = {"-c", command, MORVELIN_CONVERT}, .working_directory = work_},
        capture_);
    EXPECT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_EQ(ReadWholeFile(work_ / "log"), "before\n" + document + "after\n") << command;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DescriptorOutput,
    ::testing::Values(DescriptorCase{"DevStdoutToAnAppendedFile", "/dev/stdout", ""},
                      DescriptorCase{"DevFdOneToAnAppendedFile", "/dev/fd/1", ""},
                      DescriptorCase{"ProcSelfFdOneToAnAppendedFile", "/proc/self/fd/1", ""},
                      DescriptorCase{"DevStdoutToAPipe", "/dev/stdout", "| cat"},
                      DescriptorCase{"DevFdThree", "/dev/fd/3", "3>&1 > /dev/null"},
                      DescriptorCase{"ProcSelfFdThreeToAPipe", "/proc/self/fd/3",
                                     "3>&1 > /dev/null | cat"}),
    [](const auto& info) { return std::string(info.param.name); });

// The texts of the picture's seconds row, in order: the gray, smaller labels
// under the lines'.
std::vector<std::string> SecondsLabels(const std::string& svg) {
  const std::string group = "<g fill=\"#808080\" font-size=\"11\" text-anchor=\"middle\">";
  const std::size_t start = svg.find(group);
  if (start == std::string::npos) return {};
  const std::string row = svg.substr(start, svg.find("</g>", start) - start);
  std::vector<std::string> labels;
  const std::regex text(R"(<text [^>]*>([^<]*)</text>)");
  for (auto it = std::sregex_iterator(row.begin(), row.end(), text); it != std::sregex_iterator();
       ++it) {
    labels.push_back((*it)[1]);
  }
  return labels;
}

struct AxisRunCase {
  const char* name;
  std::vector<std::string> arguments;  // before the sound, stretches.wav
  const char* picture;
  std::vector<std::string> seconds;
  friend void PrintTo(const AxisRunCase& c, std::ostream* os) { *os << c.name; }
};

class PictureAxis : public SoundConverterTest, public ::testing::WithParamInterface<AxisRunCase> {};

// The seconds under the time axis are the sound's: from --start on, not from
// 0.
TEST_P(PictureAxis, CountsTheSoundsSecondsFromItsStart) {
  const AxisRunCase& c = GetParam();
  Write("stretches.wav", Stretches());
  std::vector<std::string> arguments = c.arguments;
  arguments.emplace_back("stretches.wav");
  const ProcessOutcome outcome = Run({.arguments = arguments});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(SecondsLabels(ReadWholeFile(work_ / c.picture)), c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Axes, PictureAxis,
                         ::testing::Values(
                             // From 0.5 s, 0.5 s over 8000 points (31.25 lines): line 16 stands at
                             // 0.5 + 16 x 256 / 8000 x 0.5 = 0.756 s.
                             AxisRunCase{"FromTheStart",
                                         {"--decode", "--start", "0.5", "--points", "8000", "-o",
                                          "d.xml", "--preview", "p.svg"},
                                         "p.svg",
                                         {"0.5 s", "0.76 s", "1 s"}},
                             AxisRunCase{"WithoutAStart",
                                         {"--decode", "--end", "0.5", "--points", "8000", "-o",
                                          "d.xml", "--preview", "p.svg"},
                                         "p.svg",
                                         {"0 s", "0.26 s", "0.5 s"}},
                             // 120 BPM, 4 LPB: 0.125 s a line; the second part of two lines
                             // begins 0.25 s after the start.
                             AxisRunCase{"SecondPartFromTheStart",
                                         {"--decode", "--start", "0.5", "--tempo", "120", "--split",
                                          "2", "-o", "d.xml", "--preview", "p.svg"},
                                         "p-002.svg",
                                         {"0.75 s", "1 s"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The corners of the source's band along its top, from its polygon: x to y.
std::map<double, double> SourceTop(const std::string& svg) {
  std::map<double, double> top;
  const std::size_t polygon = svg.find("<polygon ");
  if (polygon == std::string::npos) return top;
  const std::size_t start = svg.find("points=\"", polygon) + 8;
  std::istringstream points(svg.substr(start, svg.find('"', start) - start));
  double x = 0;
  double y = 0;
  char comma = 0;
  // The highs left to right, then the lows back: the top ends where x
  // first turns back.
  while (points >> x >> comma >> y) {
    if (!top.empty() && x <= top.rbegin()->first) break;
    top[x] = y;
  }
  return top;
}

// y of a value, from the picture's published geometry.
double YOfValue(double value) { return 64 + 288 * (1 - value); }

// A gate's picture shows the level the gate judges (normalized here: the
// loudest stretch, 0.7, reaches 1) and dashed lines where it opens and
// closes, labelled, over the source and under the curve.
TEST_F(SoundConverterTest, GatePictureShowsTheJudgedLevelAndItsThresholds) {
  Write("stretches.wav", Stretches());
  const ProcessOutcome outcome = Run(
      {.arguments = {"--decode", "--follow", "peak", "--normalize", "--gate", "0.25:0.2",
                     "--points", "8000", "-o", "d.xml", "--preview", "g.svg", "stretches.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const std::string svg = ReadWholeFile(work_ / "g.svg");
  // 8000 points over 920 columns: the middle of each stretch at column
  // 115 + 230 k, x = 56 + column + 0.5.
  const std::map<double, double> top = SourceTop(svg);
  for (std::size_t k = 0; k < 4; ++k) {
    const double x = 56 + 115 + 230.0 * static_cast<double>(k) + 0.5;
    ASSERT_EQ(top.count(x), 1U) << "column at " << x << " in " << svg.substr(0, 2000);
    EXPECT_NEAR(top.at(x), YOfValue(kStretchLevels[k] / 0.7), 0.02) << "stretch " << k;
  }
  // 0.25 at y 280, 0.2 at y 294.4; the labels end 4 before the plot's
  // right edge (976), 4 above the opening line and 13 below the closing.
  const std::string dash = "stroke=\"#1d7a46\" stroke-width=\"1\" stroke-dasharray=\"6 4\" ";
  const std::size_t open = svg.find(dash + "shape-rendering=\"crispEdges\" d=\"M56 280.00H976\"/>");
  const std::size_t close =
      svg.find(dash + "shape-rendering=\"crispEdges\" d=\"M56 294.40H976\"/>");
  ASSERT_NE(open, std::string::npos) << svg;
  ASSERT_NE(close, std::string::npos) << svg;
  EXPECT_NE(svg.find("<text x=\"972\" y=\"276.00\" fill=\"#1d7a46\" text-anchor=\"end\">OPEN "
                     "0.25</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("<text x=\"972\" y=\"307.40\" fill=\"#1d7a46\" text-anchor=\"end\">CLOSE "
                     "0.2</text>"),
            std::string::npos);
  EXPECT_LT(svg.find("<polygon "), open);
  EXPECT_LT(close, svg.find("<polyline "));
}

struct MarkLabelCase {
  const char* name;
  const char* gate;
  std::vector<std::string> labels;
  friend void PrintTo(const MarkLabelCase& c, std::ostream* os) { *os << c.name; }
};

class GateMarkLabels : public SoundConverterTest,
                       public ::testing::WithParamInterface<MarkLabelCase> {};

// The lines are labelled with the levels as --gate gives them, one line
// where it opens and closes at the same level.
TEST_P(GateMarkLabels, NameTheLevelsAsGiven) {
  const MarkLabelCase& c = GetParam();
  Write("stretches.wav", Stretches());
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--follow", "peak", "--gate", c.gate, "--lines", "1", "-o",
                         "d.xml", "--preview", "g.svg", "stretches.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const std::string svg = ReadWholeFile(work_ / "g.svg");
  std::vector<std::string> labels;
  const std::regex label(R"(fill="#1d7a46" text-anchor="end">([^<]*)</text>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator();
       ++it) {
    labels.push_back((*it)[1]);
  }
  EXPECT_EQ(labels, c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, GateMarkLabels,
    ::testing::Values(MarkLabelCase{"TwoLevels", "0.25:0.2", {"OPEN 0.25", "CLOSE 0.2"}},
                      MarkLabelCase{"OneLevel", "0.3", {"OPEN/CLOSE 0.3"}},
                      MarkLabelCase{
                          "ManyDecimals", "0.125:0.0625", {"OPEN 0.125", "CLOSE 0.0625"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same picture in pixels: the lines' dashes, 6 pixels on and 4 off from
// the plot's left edge, in the lines' green, on rows 280 and 294.
TEST_F(SoundConverterTest, GateRasterDrawsTheThresholdsDashed) {
  Write("stretches.wav", Stretches());
  const ProcessOutcome outcome = Run(
      {.arguments = {"--decode", "--follow", "peak", "--normalize", "--gate", "0.25:0.2",
                     "--points", "8000", "-o", "d.xml", "--preview", "g.bmp", "stretches.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const std::string bmp = ReadWholeFile(work_ / "g.bmp");
  ASSERT_EQ(bmp.size(), 1'200'054U);
  // 54 bytes of headers, then rows of 3000 bytes from the bottom up, each
  // pixel blue, green, red.
  const auto is_green = [&](int x, int y) {
    const std::size_t at =
        54 + static_cast<std::size_t>(399 - y) * 3000 + 3 * static_cast<std::size_t>(x);
    return bmp.substr(at, 3) == std::string("\x46\x7a\x1d", 3);
  };
  for (const int y : {280, 294}) {
    for (int x = 56; x < 976; ++x) {
      // The curve falls from 1 to 0 where the last stretch closes the gate
      // (x = 56 + 920 x 3 / 4 = 746), over the lines.
      if (std::abs(x - 746) <= 4) continue;
      EXPECT_EQ(is_green(x, y), (x - 56) % 10 < 6) << "pixel " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace morvelin::cli
