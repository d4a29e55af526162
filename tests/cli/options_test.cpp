#include "cli/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace morvelin::cli {
namespace {

CommandLine Parse(const std::vector<std::string_view>& arguments, bool audio = true) {
  return ParseCommandLine(arguments, audio);
}

CommandLine Converting(std::string input, std::optional<std::string> output = std::nullopt,
                       bool summary = false) {
  return {Action::kConvert,
          {.input = std::move(input), .output = std::move(output), .summary = summary}};
}

struct AcceptedCase {
  const char* name;
  std::vector<std::string_view> arguments;
  CommandLine expected;
  friend void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, GivesTheIntendedRequest) {
  EXPECT_EQ(Parse(GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedCommandLine,
    testing::Values(
        AcceptedCase{"InputAlone", {"in.wav"}, Converting("in.wav")},
        AcceptedCase{"DashIsStandardInput", {"-"}, Converting("-")},
        AcceptedCase{"Summary", {"--summary", "in.wav"}, Converting("in.wav", std::nullopt, true)},
        AcceptedCase{
            "ShortOutputBeforeInput", {"-o", "out.xml", "in.wav"}, Converting("in.wav", "out.xml")},
        AcceptedCase{"OptionsAfterInput",
                     {"in.wav", "-o", "out.xml", "--summary"},
                     Converting("in.wav", "out.xml", true)},
        AcceptedCase{
            "ShortOutputAttached", {"-oout.xml", "in.wav"}, Converting("in.wav", "out.xml")},
        AcceptedCase{"LongOutputWithEquals",
                     {"--output=out.xml", "in.wav"},
                     Converting("in.wav", "out.xml")},
        AcceptedCase{"LongOutputSeparate",
                     {"--output", "out.xml", "in.wav"},
                     Converting("in.wav", "out.xml")},
        AcceptedCase{"OutputValueMayBeginWithADash",
                     {"-o", "-x.xml", "in.wav"},
                     Converting("in.wav", "-x.xml")},
        AcceptedCase{
            "DoubleDashMakesAnOptionLookalikeTheInput", {"--", "-o.wav"}, Converting("-o.wav")},
        AcceptedCase{"OptionsBeforeDoubleDashStillCount",
                     {"--summary", "--", "--help"},
                     Converting("--help", std::nullopt, true)},
        // Windows-style options ("/o", "/help") would take these for options.
        AcceptedCase{"InputFromTheRoot", {"/Music/kick.wav"}, Converting("/Music/kick.wav")},
        AcceptedCase{
            "PreviewBesideTheDocument",
            {"--preview", "kick.svg", "-o", "kick.xml", "kick.raw"},
            {Action::kConvert, {.input = "kick.raw", .output = "kick.xml", .preview = "kick.svg"}}},
        AcceptedCase{"PreviewAsABitmapInCapitals",
                     {"--preview", "kick.BMP", "kick.raw"},
                     {Action::kConvert, {.input = "kick.raw", .preview = "kick.BMP"}}},
        AcceptedCase{"PreviewAsAPng",
                     {"--preview", "kick.Png", "kick.raw"},
                     {Action::kConvert, {.input = "kick.raw", .preview = "kick.Png"}}},
        // No extension: SVG, as NAME-001.svg with --split; the folder's dot is not one.
        AcceptedCase{"PreviewWithoutAnExtension",
                     {"--preview", "take.2/kick", "kick.raw"},
                     {Action::kConvert, {.input = "kick.raw", .preview = "take.2/kick"}}},
        AcceptedCase{"PatternsMarkedInThePreview",
                     {"--preview", "kick.bmp", "--patterns", "3:64,0:32,12:512", "kick.raw"},
                     {Action::kConvert,
                      {.input = "kick.raw",
                       .preview = "kick.bmp",
                       .patterns = {{3, 64}, {0, 32}, {12, 512}}}}},
        AcceptedCase{
            "Quiet", {"-q", "kick.raw"}, {Action::kConvert, {.input = "kick.raw", .quiet = true}}},
        AcceptedCase{"QuietLong",
                     {"kick.raw", "--quiet", "--summary"},
                     {Action::kConvert, {.input = "kick.raw", .summary = true, .quiet = true}}},
        AcceptedCase{"OutputFromTheRoot",
                     {"-o", "/Music/kick.xml", "in.wav"},
                     Converting("in.wav", "/Music/kick.xml")},
        AcceptedCase{"LongOutputFromTheRoot",
                     {"--output=/kick.xml", "/kick.wav"},
                     Converting("/kick.wav", "/kick.xml")},
        AcceptedCase{"InputNamedLikeAWindowsOption",
                     {"-o", "/summary", "/help"},
                     Converting("/help", "/summary")},
        AcceptedCase{"HelpWinsOverWhatFollows", {"--help", "--bogus"}, {Action::kShowHelp, {}}},
        AcceptedCase{"ShortHelp", {"in.wav", "-h"}, {Action::kShowHelp, {}}},
        AcceptedCase{
            "VersionWinsOverWhatFollows", {"--version", "a", "b"}, {Action::kShowVersion, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::vector<std::string_view> arguments;
  const char* message;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, ThrowsAUsageErrorSayingWhy) {
  try {
    Parse(GetParam().arguments);
    ADD_FAILURE() << "no UsageError";
  } catch (const UsageError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RefusedCommandLine,
    testing::Values(
        RefusedCase{"Nothing", {}, "no INPUT given"},
        RefusedCase{"OnlyOptions", {"--summary", "-o", "out.xml"}, "no INPUT given"},
        RefusedCase{"TwoInputs", {"a.wav", "b.wav"}, "more than one input: \"b.wav\""},
        RefusedCase{"SecondInputAfterDoubleDash",
                    {"a.wav", "--", "b.wav"},
                    "more than one input: \"b.wav\""},
        RefusedCase{"UnknownLongOption",
                    {"--bogus", "in.wav"},
                    "The following argument was not expected: --bogus"},
        RefusedCase{"OptionAsAnotherProgramNamesIt",
                    {"--bpm", "120", "in.wav"},
                    "The following argument was not expected: --bpm (did you mean --tempo?)"},
        RefusedCase{"MisspeltOptionWithItsValue",
                    {"--decode", "--folow=rms", "in.wav"},
                    "The following argument was not expected: --folow=rms (did you mean "
                    "--follow?)"},
        RefusedCase{"OptionInCapitals",
                    {"--LINES", "4", "in.wav"},
                    "The following argument was not expected: --LINES (did you mean --lines?)"},
        RefusedCase{"RateBeyondItsLimit",
                    {"--rate", "1000001", "in.wav"},
                    "--rate: \"1000001\" is not a number greater than 0 and at most 1000000"},
        RefusedCase{
            "UnknownShortOption", {"-x", "in.wav"}, "The following argument was not expected: -x"},
        RefusedCase{"SummaryTakesNoValue",
                    {"--summary=yes", "in.wav"},
                    "summary was given a disallowed flag override"},
        RefusedCase{
            "ShortOutputWithoutValue", {"in.wav", "-o"}, "--output: 1 required OUTPUT missing"},
        RefusedCase{"LongOutputWithoutValue",
                    {"in.wav", "--output"},
                    "--output: 1 required OUTPUT missing"},
        // Read as "--output in.wav", it would make an output of the input.
        RefusedCase{"EmptyOutputName", {"--output=", "in.wav"}, "--output: empty value"},
        RefusedCase{"EmptyOutputArgument", {"-o", "", "in.wav"}, "--output: empty value"},
        RefusedCase{"EmptyPreview", {"--preview", "", "in.wav"}, "--preview: empty value"},
        RefusedCase{"PreviewToStandardOutput",
                    {"--preview", "-", "in.wav"},
                    "--preview writes a file, not standard output: give --preview NAME.svg"},
        // The picture would take the document's place.
        RefusedCase{"PreviewOverTheDocument",
                    {"-o", "kick.xml", "--preview", "kick.xml", "in.wav"},
                    "--preview and --output name the same file: \"kick.xml\""},
        RefusedCase{"PreviewOfAKindItCannotWrite",
                    {"--preview", "kick.jpg", "in.wav"},
                    "--preview: \"kick.jpg\" is not .svg, .bmp or .png: the picture's kind "
                    "follows its extension"},
        RefusedCase{"PreviewOfAKindByItsLastExtension",
                    {"--preview", "kick.svg.gz", "in.wav"},
                    "--preview: \"kick.svg.gz\" is not .svg, .bmp or .png: the picture's kind "
                    "follows its extension"},
        RefusedCase{"PatternsWithoutAPicture",
                    {"--patterns", "3:64", "in.wav"},
                    "--patterns marks patterns in the picture: give --preview too"},
        RefusedCase{"PatternWithoutItsLines",
                    {"--preview", "p.svg", "--patterns", "3:64,4", "in.wav"},
                    "--patterns: \"4\" is not NUMBER:LINES, e.g. 3:64"},
        RefusedCase{"PatternNumberBelowZero",
                    {"--preview", "p.svg", "--patterns", "-1:64", "in.wav"},
                    "--patterns: \"-1:64\" is not NUMBER:LINES, e.g. 3:64"},
        RefusedCase{"PatternListEndingInAComma",
                    {"--preview", "p.svg", "--patterns", "3:64,", "in.wav"},
                    "--patterns: \"\" is not NUMBER:LINES, e.g. 3:64"},
        RefusedCase{"PatternLinesAsADecimal",
                    {"--preview", "p.svg", "--patterns", "3:6.4", "in.wav"},
                    "--patterns: \"3:6.4\" is not NUMBER:LINES, e.g. 3:64"},
        RefusedCase{"PatternLongerThanAPatternCanBe",
                    {"--preview", "p.svg", "--patterns", "3:513", "in.wav"},
                    "--patterns: a pattern holds 1 to 512 lines, not 513"},
        RefusedCase{"PatternOfNoLines",
                    {"--preview", "p.svg", "--patterns", "3:0", "in.wav"},
                    "--patterns: a pattern holds 1 to 512 lines, not 0"},
        RefusedCase{"TwoOutputs",
                    {"-o", "a.xml", "-o", "b.xml", "in.wav"},
                    "--output: At Most 1 required but received 2"},
        RefusedCase{"NoLines",
                    {"--lines", "0", "in.wav"},
                    "--lines: \"0\" is not a whole number from 1 to 512"},
        RefusedCase{"MoreLinesThanAPattern",
                    {"--lines=513", "in.wav"},
                    "--lines: \"513\" is not a whole number from 1 to 512"},
        RefusedCase{"PointsNotANumber",
                    {"--points", "x", "in.wav"},
                    "--points: \"x\" is not a whole number from 1 to 2147483647"},
        RefusedCase{"LinesWithAFraction",
                    {"--lines", "1.5", "in.wav"},
                    "--lines: \"1.5\" is not a whole number from 1 to 512"},
        RefusedCase{"LinesWithAnExponent",
                    {"--lines", "1e3", "in.wav"},
                    "--lines: \"1e3\" is not a whole number from 1 to 512"},
        RefusedCase{"ChannelBeyondAWholeNumberOfTheField",
                    {"--decode", "--channel", "4294967297", "in.wav"},
                    "--channel: \"4294967297\" is not a whole number from 1 to 2147483647"},
        // A choice's word stands for a number inside; the number is no choice.
        RefusedCase{"FollowByNumber",
                    {"--follow", "1", "in.wav"},
                    "--follow: \"1\" is not one of peak, rms"},
        RefusedCase{"PerLineWithALeadingZero",
                    {"--lines", "4", "--per-line", "04", "in.wav"},
                    "--per-line: \"04\" is not one of 1, 2, 4, 8, 16, 32, 64, 128, 256"},
        RefusedCase{"PointsInHexadecimal",
                    {"--points", "0x10", "in.wav"},
                    "--points: \"0x10\" is not a whole number from 1 to 2147483647"},
        RefusedCase{"NegativeTolerance",
                    {"--reduce", "-1", "in.wav"},
                    "--reduce: \"-1\" is not a number between 0 and 1, both left out"},
        RefusedCase{"ToleranceOfOne",
                    {"--reduce", "1", "in.wav"},
                    "--reduce: \"1\" is not a number between 0 and 1, both left out"},
        RefusedCase{"TempoBelowTheTrackers",
                    {"--tempo", "31.5", "in.wav"},
                    "--tempo: \"31.5\" is not a number from 32 to 999"},
        RefusedCase{"ZeroRate",
                    {"--rate", "0", "in.wav"},
                    "--rate: \"0\" is not a number greater than 0 and at most 1000000"},
        RefusedCase{"UnknownFollow",
                    {"--follow", "mean", "in.wav"},
                    "--follow: \"mean\" is not one of peak, rms"},
        RefusedCase{"UnknownPlayMode",
                    {"--play-mode", "Curves", "in.wav"},
                    "--play-mode: \"Curves\" is not one of curve, linear, points"},
        RefusedCase{"SplitWithoutTempo",
                    {"--split", "4", "-o", "a.xml", "in.wav"},
                    "--split requires --tempo"},
        RefusedCase{"SplitToStandardOutput",
                    {"--tempo", "120", "--split", "4", "in.wav"},
                    "--split writes one file per pattern, not standard output: give -o NAME.xml"},
        RefusedCase{"SplitToDash",
                    {"--tempo", "120", "--split", "4", "-o", "-", "in.wav"},
                    "--split writes one file per pattern, not standard output: give -o NAME.xml"},
        RefusedCase{"TwoFittings",
                    {"--points", "3", "--lines", "2", "in.wav"},
                    "--points excludes --lines"},
        RefusedCase{"LinesPerBeatWithoutTempo", {"--lpb", "8", "in.wav"}, "--lpb requires --tempo"},
        RefusedCase{
            "WindowWithoutFollow", {"--window", "5", "in.wav"}, "--window requires --follow"},
        RefusedCase{"WindowBeyondTenSeconds",
                    {"--follow", "rms", "--window", "10000.5", "in.wav"},
                    "--window: \"10000.5\" is not a number greater than 0 and at most 10000 "
                    "(ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        // Once taken as a window of one frame: frames are counted in 64 bits.
        RefusedCase{"WindowThatWouldOverflow",
                    {"--follow", "peak", "--window", "1e300", "in.wav"},
                    "--window: \"1e300\" is not a number greater than 0 and at most 10000 "
                    "(ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"NoWindow",
                    {"--follow", "peak", "--window", "0", "in.wav"},
                    "--window: \"0\" is not a number greater than 0 and at most 10000 "
                    "(ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{
            "ChannelWithoutDecode", {"--channel", "2", "in.wav"}, "--channel requires --decode"},
        RefusedCase{
            "AttackWithoutFollow", {"--attack", "5", "in.wav"}, "--attack requires --follow"},
        RefusedCase{"ReleaseBeyondTenSeconds",
                    {"--follow", "peak", "--release", "10001", "in.wav"},
                    "--release: \"10001\" is not a number from 0 to 10000 "
                    "(ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"NegativeHold",
                    {"--follow", "peak", "--hold", "-1", "in.wav"},
                    "--hold: \"-1\" is not a number from 0 to 10000 "
                    "(ms), nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"PerLineWithoutLinesOrTempo",
                    {"--points", "10", "--per-line", "4", "in.wav"},
                    "--per-line needs --lines or --tempo"},
        RefusedCase{"PerLineNotDividing256",
                    {"--lines", "4", "--per-line", "3", "in.wav"},
                    "--per-line: \"3\" is not one of 1, 2, 4, 8, 16, 32, 64, 128, 256"},
        RefusedCase{"RangeBeyondOne",
                    {"--range", "0:1.5", "in.wav"},
                    "--range: \"0:1.5\" is not LO:HI, two numbers from 0 to 1"},
        RefusedCase{"RangeOfOneNumber",
                    {"--range", "0.5", "in.wav"},
                    "--range: \"0.5\" is not LO:HI, two numbers from 0 to 1"},
        RefusedCase{"RangeOfThreeNumbers",
                    {"--range", "0:0.5:1", "in.wav"},
                    "--range: \"0:0.5:1\" is not LO:HI, two numbers from 0 to 1"},
        RefusedCase{"BandUpsideDown",
                    {"--band", "200:100", "in.wav"},
                    "--band: \"200:100\": LO is not below HI"},
        RefusedCase{"BandOfNoWidth",
                    {"--band", "150:150", "in.wav"},
                    "--band: \"150:150\": LO is not below HI"},
        RefusedCase{"BandBelowZero",
                    {"--band", "-20:150", "in.wav"},
                    "--band: \"-20:150\": LO is below 0 Hz"},
        RefusedCase{"BandWithoutItsTop",
                    {"--band", "150", "in.wav"},
                    "--band: \"150\" is not LO:HI, two frequencies in Hz (HI may be max)"},
        RefusedCase{"BandWithMaxAtTheBottom",
                    {"--band", "max:150", "in.wav"},
                    "--band: \"max:150\" is not LO:HI, two frequencies in Hz (HI may be max)"},
        RefusedCase{"InvertTakesNoValue",
                    {"--invert=yes", "in.wav"},
                    "invert was given a disallowed flag override"},
        RefusedCase{"NoteValueWithoutTempo",
                    {"--follow", "rms", "--release", "1/8", "in.wav"},
                    "--release: \"1/8\" is a note value, a time only at a tempo: give --tempo "
                    "BPM, or the time in ms"},
        RefusedCase{"NoteValueLongerThanTheLongestTime",
                    {"--follow", "rms", "--tempo", "32", "--hold", "1/1.", "in.wav"},
                    "--hold: \"1/1.\" at 32 BPM is 11250 ms, longer than 10000 ms"},
        RefusedCase{"NoteOfAThird",
                    {"--follow", "rms", "--tempo", "120", "--attack", "1/3", "in.wav"},
                    "--attack: \"1/3\" is not a number from 0 to 10000 (ms), nor a note value: "
                    "1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"NoteShorterThanA64th",
                    {"--follow", "rms", "--tempo", "120", "--window", "1/128", "in.wav"},
                    "--window: \"1/128\" is not a number greater than 0 and at most 10000 (ms), "
                    "nor a note value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"NoteOfNoLines",
                    {"--follow", "rms", "--tempo", "120", "--release", "0l", "in.wav"},
                    "--release: \"0l\" is not a number from 0 to 10000 (ms), nor a note value: "
                    "1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"NoteDottedTwice",
                    {"--follow", "rms", "--tempo", "120", "--release", "1/8..", "in.wav"},
                    "--release: \"1/8..\" is not a number from 0 to 10000 (ms), nor a note "
                    "value: 1/N (N 1, 2, 4, ... 64) with . or t, or Kl"},
        RefusedCase{"RawBytesDecoded", {"--raw", "--decode", "in.wav"}, "--decode excludes --raw"},
        RefusedCase{"RateOfADecodedSound",
                    {"--decode", "--rate", "8000", "in.wav"},
                    "--decode excludes --rate"},
        RefusedCase{"DecibelsWithoutFollow", {"--db", "-60", "in.wav"}, "--db requires --follow"},
        RefusedCase{"FloorBelowMinus120",
                    {"--follow", "rms", "--db", "-120.5", "in.wav"},
                    "--db: \"-120.5\" is not a number from -120 to -1"},
        RefusedCase{"FloorAboveMinusOne",
                    {"--follow", "rms", "--db", "-0.5", "in.wav"},
                    "--db: \"-0.5\" is not a number from -120 to -1"},
        RefusedCase{"FloorOfNoNumber",
                    {"--follow", "rms", "--db", "loud", "in.wav"},
                    "--db: \"loud\" is not a number from -120 to -1"},
        RefusedCase{"GateWithoutFollow", {"--gate", "0.5", "in.wav"}, "--gate requires --follow"},
        RefusedCase{"FloorWithoutGate",
                    {"--follow", "peak", "--gate-floor", "0.2", "in.wav"},
                    "--gate-floor requires --gate"},
        RefusedCase{"FloorBeyondOne",
                    {"--follow", "peak", "--gate", "0.5", "--gate-floor", "1.5", "in.wav"},
                    "--gate-floor: \"1.5\" is not a number from 0 to 1"},
        RefusedCase{"LinkedWaveform", {"--link", "max", "in.wav"}, "--link requires --follow"},
        RefusedCase{"LinkedAndOneChannel",
                    {"--decode", "--channel", "1", "--follow", "peak", "--link", "max", "in.wav"},
                    "--channel excludes --link"},
        RefusedCase{"LinkOfNoKind",
                    {"--follow", "rms", "--link", "sum", "in.wav"},
                    "--link: \"sum\" is not one of max, power, mean"},
        RefusedCase{"LineValueOfAWaveform",
                    {"--lines", "4", "--per-line", "1", "--line-value", "peak", "in.wav"},
                    "--line-value requires --follow"},
        RefusedCase{"GateClosingAboveWhereItOpens",
                    {"--follow", "peak", "--gate", "0.3:0.5", "in.wav"},
                    "--gate: \"0.3:0.5\" closes above where it opens: CLOSE must be at most OPEN"},
        RefusedCase{"GateBeyondOne",
                    {"--follow", "peak", "--gate", "1.5", "in.wav"},
                    "--gate: \"1.5\" is not OPEN[:CLOSE], levels from 0 to 1"},
        RefusedCase{"GateOfNegativeClose",
                    {"--follow", "peak", "--gate", "0.5:-0.1", "in.wav"},
                    "--gate: \"0.5:-0.1\" is not OPEN[:CLOSE], levels from 0 to 1"},
        RefusedCase{"GateOfThreeLevels",
                    {"--follow", "peak", "--gate", "0.5:0.4:0.3", "in.wav"},
                    "--gate: \"0.5:0.4:0.3\" is not OPEN[:CLOSE], levels from 0 to 1"},
        RefusedCase{"GateWithoutClose",
                    {"--follow", "peak", "--gate", "0.5:", "in.wav"},
                    "--gate: \"0.5:\" is not OPEN[:CLOSE], levels from 0 to 1"},
        RefusedCase{"EndBeforeStart",
                    {"--decode", "--start", "2.5", "--end", "1", "in.wav"},
                    "--end 1 is not after --start 2.5"},
        RefusedCase{"EndAtStart",
                    {"--decode", "--start", "2", "--end", "2.0", "in.wav"},
                    "--end 2 is not after --start 2"},
        RefusedCase{"EndAtZero",
                    {"--decode", "--end", "0", "in.wav"},
                    "--end: \"0\" is not a number greater than 0 and at most 1000000"},
        RefusedCase{"NegativeStart",
                    {"--decode", "--start", "-1", "in.wav"},
                    "--start: \"-1\" is not a number from 0 to 1000000"},
        RefusedCase{"NormalizeTakesNoValue",
                    {"--normalize=yes", "in.wav"},
                    "normalize was given a disallowed flag override"}),
    [](const auto& info) { return std::string(info.param.name); });

ConvertOptions Sound(std::string input) {
  ConvertOptions options;
  options.input = std::move(input);
  return options;
}

struct AudioCase {
  const char* name;
  std::vector<std::string_view> arguments;
  ConvertOptions expected;
  friend void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }
};

class AudioCommandLine : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioCommandLine, GivesTheIntendedRequest) {
  const CommandLine parsed = Parse(GetParam().arguments);
  EXPECT_EQ(parsed.action, Action::kConvert);
  EXPECT_EQ(parsed.convert, GetParam().expected);
  EXPECT_TRUE(parsed.convert.WantsAudio());
}

AudioCase Case(const char* name, std::vector<std::string_view> arguments,
               void (*set)(ConvertOptions&)) {
  ConvertOptions expected = Sound("in.wav");
  set(expected);
  return {name, std::move(arguments), expected};
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AudioCommandLine,
    testing::Values(
        Case("DecodeAChannel", {"--decode", "in.wav", "--channel", "2"},
             [](ConvertOptions& o) {
               o.Get<stages::Source>().decode = true;
               o.Get<stages::Source>().channel = 2;
             }),
        Case("PointsOfBytesAtARate", {"--points=010", "--rate", "11025", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Fit>().points = 10;
               o.Get<stages::Source>().rate = 11025;
             }),
        Case("RawBytesFollowed", {"--raw", "--follow", "rms", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Source>().raw = true;
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
             }),
        Case("Lines", {"--lines", "512", "in.wav"},
             [](ConvertOptions& o) { o.Get<stages::Fit>().lines = 512; }),
        // Not octal: "08" would be no number and "010" eight.
        Case("WholeNumbersWithLeadingZeros",
             {"--decode", "--channel", "010", "--tempo", "120", "--lpb", "08", "--split", "016",
              "-o", "p.xml", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Source>().decode = true;
               o.Get<stages::Source>().channel = 10;
               o.Get<stages::Fit>().tempo = 120;
               o.Get<stages::Fit>().lines_per_beat = 8;
               o.Get<stages::Fit>().split_lines = 16;
               o.output = "p.xml";
             }),
        Case("NumbersWithExponents", {"--tempo", "1.25e2", "--reduce", "5e-3", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Fit>().tempo = 125;
               o.Get<stages::Written>().reduce = 0.005;
               o.Get<stages::Written>().style.play_mode = envelope::PlayMode::kLinear;
             }),
        Case("TempoSplitIntoFiles",
             {"--tempo", "140.5", "--lpb", "8", "--split", "64", "-o", "pad.xml", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Fit>().tempo = 140.5;
               o.Get<stages::Fit>().lines_per_beat = 8;
               o.Get<stages::Fit>().split_lines = 64;
               o.output = "pad.xml";
             }),
        Case("FollowRmsOverAWindow", {"--follow", "rms", "--window", "2.5", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
               o.Get<stages::Follower>().window_ms = 2.5;
             }),
        Case("FollowOverTheLongestWindow", {"--follow", "peak", "--window", "10000", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kPeak;
               o.Get<stages::Follower>().window_ms = 10000;
             }),
        Case("FollowPeakReducedIsLinear", {"--follow", "peak", "--reduce", "0.01", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kPeak;
               o.Get<stages::Written>().reduce = 0.01;
               o.Get<stages::Written>().style.play_mode = envelope::PlayMode::kLinear;
             }),
        Case("ReducedKeepsTheCurveAskedFor", {"--play-mode", "curve", "--reduce", "0.01", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Written>().reduce = 0.01;
               o.Get<stages::Written>().style.play_mode = envelope::PlayMode::kCurve;
             }),
        Case("ReducedKeepsThePointsAskedFor",
             {"--reduce", "0.5", "--play-mode", "points", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Written>().reduce = 0.5;
               o.Get<stages::Written>().style.play_mode = envelope::PlayMode::kPoints;
             }),
        Case("FollowSmoothed",
             {"--follow", "rms", "--attack", "5", "--release", "250.5", "--hold", "0", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
               o.Get<stages::Follower>().attack_ms = 5;
               o.Get<stages::Follower>().release_ms = 250.5;
             }),
        Case("OnePointALine", {"--lines", "64", "--per-line", "1", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Fit>().lines = 64;
               o.Get<stages::Fit>().points_per_line = 1;
             }),
        Case("LinkedAndMeanPerLine",
             {"--follow", "RMS", "--link", "Mean", "--lines", "8", "--per-line", "2",
              "--line-value", "mean", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
               o.Get<stages::Follower>().link = audio::ChannelLink::kMean;
               o.Get<stages::Fit>().lines = 8;
               o.Get<stages::Fit>().points_per_line = 2;
               o.Get<stages::Fit>().line_value = stages::LineValue::kMean;
             }),
        Case("Inverted", {"--invert", "in.wav"},
             [](ConvertOptions& o) { o.Get<stages::Range>().invert = true; }),
        Case("LowPass", {"--band", "0:150", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::BandPass>().band = audio::Band{0, 150};
             }),
        Case("HighPass", {"--band", "6000.5:max", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::BandPass>().band = audio::Band{6000.5, audio::Band{}.high};
             }),
        Case("RangeUpsideDown", {"--range", "0.8:0.2", "in.wav"},
             [](ConvertOptions& o) { o.Get<stages::Range>().range = std::pair(0.8, 0.2); }),
        Case("InvertedIntoTheWholeRange", {"--range", "0:1", "--invert", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Range>().invert = true;
               o.Get<stages::Range>().range = std::pair(0.0, 1.0);
             }),
        Case("Style", {"--polarity", "unipolar", "--play-mode", "points", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Written>().style = {envelope::PlayMode::kPoints,
                                                 envelope::Polarity::kUnipolar};
             }),
        Case("ChoicesInAnyCase",
             {"--follow", "RMS", "--polarity", "UniPolar", "--play-mode", "Linear", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
               o.Get<stages::Written>().style = {envelope::PlayMode::kLinear,
                                                 envelope::Polarity::kUnipolar};
             }),
        Case("HighestRate", {"--rate", "1000000", "--lines", "4", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Source>().rate = 1'000'000;
               o.Get<stages::Fit>().lines = 4;
             }),
        Case("Normalized", {"--normalize", "in.wav"},
             [](ConvertOptions& o) { o.Get<stages::Normalize>().normalize = true; }),
        Case("DecibelsGatedAndNormalized",
             {"--follow", "rms", "--db", "-60", "--gate", "0.5:0.25", "--normalize", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
               o.Get<stages::Follower>().db_floor = -60;
               o.Get<stages::Gate>().levels = std::pair(0.5, 0.25);
               o.Get<stages::Normalize>().normalize = true;
             }),
        Case("DecibelFloorsAtTheEnds", {"--follow", "rms", "--db", "-120", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kRms;
               o.Get<stages::Follower>().db_floor = -120;
             }),
        Case("GateClosingWhereItOpens", {"--follow", "peak", "--gate", "0.4", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kPeak;
               o.Get<stages::Gate>().levels = std::pair(0.4, 0.4);
             }),
        Case("GateOverAFloor",
             {"--follow", "peak", "--gate", "0.4:0.2", "--gate-floor", "0.25", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kPeak;
               o.Get<stages::Gate>().levels = std::pair(0.4, 0.2);
               o.Get<stages::Gate>().floor = 0.25;
             }),
        Case("GateOpenForAnySound", {"--follow", "peak", "--gate", "0:0", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Follower>().follow = audio::Follow::kPeak;
               o.Get<stages::Gate>().levels = std::pair(0.0, 0.0);
             }),
        Case("PartOfTheSound", {"--start", "1.5", "--end", "2.25", "in.wav"},
             [](ConvertOptions& o) {
               o.Get<stages::Excerpt>().start_seconds = 1.5;
               o.Get<stages::Excerpt>().end_seconds = 2.25;
             }),
        Case("StartAlone", {"--start", "0.001", "in.wav"},
             [](ConvertOptions& o) { o.Get<stages::Excerpt>().start_seconds = 0.001; }),
        Case("EndAlone", {"--end", "1e1", "in.wav"},
             [](ConvertOptions& o) { o.Get<stages::Excerpt>().end_seconds = 10; })),
    [](const auto& info) { return std::string(info.param.name); });

// Options that change nothing in the document keep the byte document.
TEST(ConvertOptions, DefaultStyleAndRateAloneKeepTheByteDocument) {
  EXPECT_FALSE(
      Parse({"--polarity", "bipolar", "--play-mode", "curve", "in.wav"}).convert.WantsAudio());
  EXPECT_FALSE(Parse({"--rate", "11025", "in.wav"}).convert.WantsAudio());
  EXPECT_TRUE(Parse({"--play-mode", "linear", "in.wav"}).convert.WantsAudio());
}

// Sets the process's locale for one scope, as a library's caller may have.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) : set_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool set() const { return set_; }

 private:
  bool set_;
};

TEST(ConvertOptions, NumbersAreReadWithAPointWhateverTheLocale) {
  const ProcessLocale german("de_DE.UTF-8");
  if (!german.set()) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps generates it)";
  }
  const ConvertOptions options =
      Parse({"--tempo", "140.5", "--range", "0.25:0.75", "--rate", "8000.5", "in.wav"}).convert;
  EXPECT_EQ(options.Get<stages::Fit>().tempo, 140.5);
  EXPECT_EQ(options.Get<stages::Range>().range, std::pair(0.25, 0.75));
  EXPECT_EQ(options.Get<stages::Source>().rate, 8000.5);
}

class WithoutAudio : public testing::TestWithParam<std::vector<std::string_view>> {};

// The option is named, not taken for an unknown one, and its value is not
// judged by rules that do not apply.
TEST_P(WithoutAudio, AudioOptionIsRefusedByName) {
  const std::vector<std::string_view>& arguments = GetParam();
  try {
    Parse(arguments, false);
    ADD_FAILURE() << "no UsageError";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.what(), std::string(arguments.front()) +
                                " is not available: this build has no audio support");
  }
}

INSTANTIATE_TEST_SUITE_P(Options, WithoutAudio,
                         testing::Values(std::vector<std::string_view>{"--decode", "in.wav"},
                                         std::vector<std::string_view>{"--lines", "0", "in.wav"},
                                         std::vector<std::string_view>{"--split", "4", "in.wav"},
                                         std::vector<std::string_view>{"--invert", "in.wav"},
                                         std::vector<std::string_view>{"--range", "2:3", "in.wav"},
                                         std::vector<std::string_view>{"--polarity", "unipolar",
                                                                       "in.wav"}));

TEST(WithoutAudio, ByteDocumentOptionsStillWork) {
  EXPECT_EQ(Parse({"-o", "out.xml", "--summary", "in.wav"}, false),
            Converting("in.wav", "out.xml", true));
}

TEST(HelpText, ListsTheAudioOptionsOnlyWhereTheyAreBuilt) {
  const std::string with = HelpText(true);
  const std::string without = HelpText(false);
  for (const char* option :
       {"--decode", "--channel K", "--rate HZ", "--points N", "--lines L", "--tempo BPM",
        "--lpb LPB", "--split L", "--follow peak|rms", "--window MS", "--reduce TOL",
        "--polarity bipolar|unipolar", "--play-mode curve|linear|points"}) {
    EXPECT_NE(with.find(std::string("\n  ") + option), std::string::npos) << option;
    EXPECT_EQ(without.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  EXPECT_NE(without.find("This build has no audio support"), std::string::npos) << without;
  EXPECT_NE(with.find("the NAME-NNN.xml\n                          beyond the last (of an earlier "
                      "run) are removed"),
            std::string::npos)
      << with;
  EXPECT_NE(with.find("(default 10 ms, at most\n                          10000 ms)"),
            std::string::npos)
      << with;
  for (const std::string& help : {with, without}) {
    EXPECT_TRUE(help.starts_with(UsageLine() + "\n")) << help;
    EXPECT_NE(help.find("\n  -o,--output OUTPUT"), std::string::npos) << help;
  }
}

struct HelpEntry {
  const char* name;
  const char* listed;  // as the help lists it, before its description
  friend void PrintTo(const HelpEntry& e, std::ostream* os) { *os << e.listed; }
};

// Every option of the converter, with or without audio.
const HelpEntry kHelpEntries[] = {
    {"Output", "-o,--output OUTPUT"},
    {"Preview", "--preview FILE"},
    {"Patterns", "--patterns LIST"},
    {"Quiet", "-q,--quiet"},
    {"Summary", "--summary"},
    {"Help", "-h,--help"},
    {"Version", "--version"},
    {"Decode", "--decode"},
    {"Raw", "--raw"},
    {"Channel", "--channel K"},
    {"Rate", "--rate HZ"},
    {"Points", "--points N"},
    {"Lines", "--lines L"},
    {"Tempo", "--tempo BPM"},
    {"LinesPerBeat", "--lpb LPB"},
    {"Split", "--split L"},
    {"PerLine", "--per-line N"},
    {"LineValue", "--line-value peak|mean|fit"},
    {"Band", "--band LO:HI"},
    {"Follow", "--follow peak|rms"},
    {"Window", "--window MS"},
    {"Attack", "--attack MS"},
    {"Release", "--release MS"},
    {"Hold", "--hold MS"},
    {"Decibels", "--db FLOOR"},
    {"Link", "--link max|power|mean"},
    {"Gate", "--gate OPEN[:CLOSE]"},
    {"GateFloor", "--gate-floor F"},
    {"Start", "--start T"},
    {"End", "--end T"},
    {"Reduce", "--reduce TOL"},
    {"Invert", "--invert"},
    {"Range", "--range LO:HI"},
    {"Polarity", "--polarity bipolar|unipolar"},
    {"PlayMode", "--play-mode curve|linear|points"},
    {"Normalize", "--normalize"},
};

// "--output" of "-o,--output OUTPUT".
std::string LongName(std::string_view listed) {
  listed = listed.substr(0, listed.find(' '));
  return std::string(listed.substr(listed.rfind(',') + 1));
}

// Whether `help` lists the option; a long one has its description on the
// next line.
bool Lists(const std::string& help, std::string_view listed) {
  const std::string line = "\n  " + std::string(listed);
  return help.find(line + " ") != std::string::npos || help.find(line + "\n") != std::string::npos;
}

// Whether the parser takes the option at all; a complaint about its value or
// about another option it needs is not a refusal of the option itself.
bool Takes(const HelpEntry& entry, bool audio) {
  const std::string name = LongName(entry.listed);
  std::vector<std::string_view> arguments{name};
  if (std::string_view(entry.listed).find(' ') != std::string_view::npos) {
    arguments.push_back("1");
  }
  arguments.push_back("in.wav");
  try {
    Parse(arguments, audio);
  } catch (const UsageError& error) {
    return error.what() != name + " is not available: this build has no audio support";
  }
  return true;
}

// The options the help names in its sentence on what is not available.
std::set<std::string> NamedAsUnavailable(const std::string& help) {
  const std::size_t start = help.find("no audio support:");
  if (start == std::string::npos) return {};
  const std::size_t end = help.find("are not available.", start);
  EXPECT_NE(end, std::string::npos) << help;
  std::istringstream words(help.substr(start, end - start));
  std::set<std::string> named;
  for (std::string word; words >> word;) {
    if (word.ends_with(',')) word.pop_back();
    if (word.starts_with("--")) named.insert(word);
  }
  return named;
}

class HelpOfBuild : public testing::TestWithParam<std::tuple<bool, HelpEntry>> {};

// A user reading the help of either build, the Windows one among them, knows
// which options it takes and which it refuses.
TEST_P(HelpOfBuild, ListsATakenOptionAndNamesARefusedOneAsNotAvailable) {
  const auto& [audio, entry] = GetParam();
  const std::string help = HelpText(audio);
  const bool takes = Takes(entry, audio);
  EXPECT_EQ(Lists(help, entry.listed), takes) << help;
  EXPECT_EQ(NamedAsUnavailable(help).contains(LongName(entry.listed)), !takes) << help;
}

INSTANTIATE_TEST_SUITE_P(Options, HelpOfBuild,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kHelpEntries)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "WithAudio"
                                                                      : "WithoutAudio") +
                                  std::get<1>(info.param).name;
                         });

struct NoteTimeCase {
  const char* name;
  std::vector<std::string_view> arguments;  // after --follow rms, before in.wav
  double window_ms;
  double attack_ms;
  double release_ms;
  double hold_ms;
  friend void PrintTo(const NoteTimeCase& c, std::ostream* os) { *os << c.name; }
};

class NoteTime : public testing::TestWithParam<NoteTimeCase> {};

// Note values are times at the tempo: a beat is 60000 / BPM ms, a whole note
// four beats, a line a beat over LPB; the times worked out by hand.
TEST_P(NoteTime, IsTheNotesLengthAtTheTempo) {
  const NoteTimeCase& c = GetParam();
  std::vector<std::string_view> arguments = {"--follow", "rms"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.push_back("in.wav");
  const CommandLine parsed = Parse(arguments);
  const stages::Follower& follower = parsed.convert.Get<stages::Follower>();
  EXPECT_NEAR(follower.window_ms, c.window_ms, 1e-9);
  EXPECT_NEAR(follower.attack_ms, c.attack_ms, 1e-9);
  EXPECT_NEAR(follower.release_ms, c.release_ms, 1e-9);
  EXPECT_NEAR(follower.hold_ms, c.hold_ms, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteTime,
    testing::Values(
        NoteTimeCase{"EighthAt120", {"--tempo", "120", "--release", "1/8"}, 10, 0, 250, 0},
        NoteTimeCase{"EighthAt128", {"--release", "1/8", "--tempo", "128"}, 10, 0, 234.375, 0},
        NoteTimeCase{"EveryPlainNote",
                     {"--tempo", "60", "--window", "1/64", "--attack", "1/1", "--release", "1/2",
                      "--hold", "1/32"},
                     62.5,
                     4000,
                     2000,
                     125},
        NoteTimeCase{"DottedAndTriplet",
                     {"--tempo", "120", "--attack", "1/16.", "--release", "1/4t", "--hold", "1/8t"},
                     10,
                     187.5,
                     1000.0 / 3,
                     500.0 / 3},
        NoteTimeCase{"LinesAtTheLpb",
                     {"--tempo", "120", "--lpb", "8", "--window", "1l", "--hold", "12l"},
                     62.5,
                     0,
                     0,
                     750},
        NoteTimeCase{"MillisecondsAsBefore",
                     {"--tempo", "120", "--window", "20", "--attack", "1", "--release", "1/4"},
                     20,
                     1,
                     500,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SettingsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  const char* text;
  friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsOfCommandLine : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsOfCommandLine, SaysWhatShapesTheEnvelopeInAFewWords) {
  EXPECT_EQ(SettingsText(Parse(GetParam().arguments).convert), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, SettingsOfCommandLine,
    testing::Values(
        SettingsCase{"NoteValues",
                     {"--decode", "--follow", "rms", "--window", "1/64", "--release", "2l",
                      "--tempo", "120", "a.wav"},
                     "decoded, follow rms, window 1/64 (31.25 ms), release 2l (250 ms), 120 BPM, "
                     "4 LPB, play mode Curve"},
        SettingsCase{"ByteDocument",
                     {"-o", "a.xml", "a.raw"},
                     "every byte a point: byte / 255, play mode Curve"},
        SettingsCase{"BytesFitted",
                     {"--lines", "4", "a.raw"},
                     "bytes at 22050 Hz, 4 lines, play mode Curve"},
        SettingsCase{"FollowedAndShaped",
                     {"--decode", "--channel", "2", "--follow", "rms", "--window", "2.5",
                      "--release", "200", "--lines", "64", "--per-line", "4", "--invert", "--range",
                      "0.2:0.8", "--reduce", "0.01", "a.wav"},
                     "decoded, channel 2, follow rms, window 2.5 ms, release 200 ms, 64 lines, "
                     "4 points a line, peak per point, inverted, range 0.2:0.8, reduced within "
                     "0.01, play mode Linear"},
        SettingsCase{"LinkedAndFitted",
                     {"--decode", "--follow", "peak", "--link", "power", "--lines", "8",
                      "--per-line", "1", "--line-value", "fit", "a.wav"},
                     "decoded, follow peak, window 10 ms, link power, 8 lines, 1 point a line, "
                     "play mode Curve"},
        SettingsCase{
            "MeanPerPoint",
            {"--decode", "--follow", "rms", "--tempo", "120", "--line-value", "mean", "a.wav"},
            "decoded, follow rms, window 10 ms, 120 BPM, 4 LPB, mean per point, play "
            "mode Curve"},
        SettingsCase{
            "InTime",
            {"--decode", "--tempo", "140", "--lpb", "8", "--split", "16", "-o", "p.xml", "a.wav"},
            "decoded, 140 BPM, 8 LPB, 16 lines a part, play mode Curve"},
        SettingsCase{"LevelInAPart",
                     {"--decode", "--start", "1.5", "--end", "3", "--follow", "peak", "--db", "-48",
                      "--gate", "0.6:0.4", "--attack", "5", "--normalize", "--lines", "4", "a.wav"},
                     "decoded, from 1.5 s to 3 s, follow peak, window 10 ms, attack 5 ms, dB from "
                     "-48, gate 0.6:0.4, 4 lines, normalized, play mode Curve"},
        SettingsCase{
            "GateOverAFloor",
            {"--decode", "--follow", "peak", "--gate", "0.5", "--gate-floor", "0.1", "a.wav"},
            "decoded, follow peak, window 10 ms, gate 0.5:0.5, floor 0.1, play mode "
            "Curve"},
        SettingsCase{"FromAStart",
                     {"--decode", "--start", "2", "a.wav"},
                     "decoded, from 2 s, play mode Curve"},
        SettingsCase{"OnePointALine",
                     {"--decode", "--lines", "8", "--per-line", "1", "a.wav"},
                     "decoded, 8 lines, 1 point a line, play mode Curve"},
        SettingsCase{
            "BandsAndPlayModes",
            {"--decode", "--band", "0:150", "--follow", "peak", "--lines", "8", "--play-mode",
             "points", "a.wav"},
            "decoded, band 0:150 Hz, follow peak, window 10 ms, 8 lines, play mode Points"},
        SettingsCase{"HighPassBand",
                     {"--decode", "--band", "6000:max", "--lines", "8", "a.wav"},
                     "decoded, band 6000:max Hz, 8 lines, play mode Curve"}),
    [](const auto& info) { return std::string(info.param.name); });

// The groups come as a musician goes through them, each closed by an
// example, and every example is a command line the converter takes.
TEST(HelpText, GroupsTheOptionsEachWithAnExampleThatParses) {
  const std::string help = HelpText(true);
  std::size_t at = 0;
  for (const char* group : {"\nInput:\n", "\nWhat to follow:\n", "\nHow long:\n", "\nShape:\n",
                            "\nOutput and help:\n"}) {
    const std::size_t found = help.find(group, at);
    ASSERT_NE(found, std::string::npos) << group << " after " << at << " in\n" << help;
    const std::size_t example = help.find("\n  e.g. morvelin-convert ", found);
    const std::size_t next_group = help.find(":\n", found + std::strlen(group));
    ASSERT_LT(example, next_group) << group;
    const std::size_t start = example + std::strlen("\n  e.g. morvelin-convert ");
    std::istringstream words(help.substr(start, help.find('\n', start) - start));
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    EXPECT_NO_THROW(ParseCommandLine(views, true)) << group;
    at = found + 1;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;
}

TEST(HelpOfBuild, ListsNoOtherOption) {
  for (const bool audio : {true, false}) {
    std::istringstream lines(HelpText(audio));
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("  -")) continue;
      const std::string listed = line.substr(2, line.find("  ", 2) - 2);
      EXPECT_TRUE(std::ranges::any_of(kHelpEntries, [&listed](const HelpEntry& entry) {
        return listed == entry.listed;
      })) << listed;
    }
  }
}

}  // namespace
}  // namespace morvelin::cli
