#include "options.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvelin::cli {
namespace {

CommandLine Parse(const std::vector<std::string_view>& arguments) {
  return ParseCommandLine(arguments);
}

CommandLine Converting(std::string input, std::optional<std::string> output = std::nullopt,
                       bool summary = false) {
  return {Action::kConvert, {std::move(input), std::move(output), summary}};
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
        AcceptedCase{"HelpWinsOverWhatFollows", {"--help", "--bogus"}, {Action::kShowHelp, {}}},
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
        RefusedCase{"UnknownLongOption", {"--bogus", "in.wav"}, "unknown option \"--bogus\""},
        RefusedCase{"UnknownShortOption", {"-x", "in.wav"}, "unknown option \"-x\""},
        RefusedCase{
            "SummaryTakesNoValue", {"--summary=yes", "in.wav"}, "unknown option \"--summary=yes\""},
        RefusedCase{"ShortOutputWithoutValue", {"in.wav", "-o"}, "option \"-o\" needs OUTPUT"},
        RefusedCase{
            "LongOutputWithoutValue", {"in.wav", "--output"}, "option \"--output\" needs OUTPUT"},
        RefusedCase{"EmptyOutputName", {"--output=", "in.wav"}, "the output name is empty"},
        RefusedCase{"TwoOutputs",
                    {"-o", "a.xml", "-o", "b.xml", "in.wav"},
                    "more than one output: \"b.xml\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvelin::cli
