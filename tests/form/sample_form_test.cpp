#include "form/sample_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "form/fake_window.h"
#include "form/memory_loader.h"
#include "form/text_area_room.h"
#include "support/documents.h"
#include "support/fake_counter.h"
#include "support/fake_memory.h"
#include "support/recording_sinks.h"

namespace morvelin::form {
namespace {

namespace fs = std::filesystem;

using test_support::DocumentText;
using test_support::FakeCounter;
using test_support::FakeMemory;
using test_support::FakeWindow;
using test_support::Log;
using test_support::MemoryLoader;
using testing::ElementsAre;

const std::string kShownBefore = "=========\n|MORVELIN|\n=========\n";

class SampleFormTest : public testing::Test {
 protected:
  SampleFormTest() { loader_.files["kick.raw"] = "\x01\x80\xff"; }

  SampleForm& Form() {
    if (!form_) {
      form_ = std::make_unique<SampleForm>(
          window_, FormServices{loader_, counter_, clock_, memory_, window_}, largest_);
    }
    return *form_;
  }

  Log log_;
  FakeWindow window_{log_, kShownBefore};
  MemoryLoader loader_;
  FakeCounter counter_;
  FakeCounter clock_;
  FakeMemory memory_;
  std::optional<std::int64_t> largest_ = 1000;
  std::unique_ptr<SampleForm> form_;
};

TEST_F(SampleFormTest, OpenConvertsTheChosenFileThenSummarizesAndShowsTheButtons) {
  window_.answers.push_back(OpenDialogChoice{"kick.raw", 1});
  Form().Button3Click();

  EXPECT_EQ(window_.text.shown, DocumentText("\x01\x80\xff"));
  EXPECT_EQ(window_.bar, (ProgressBarState{0, 2, 2}));
  EXPECT_THAT(window_.boxes,
              ElementsAre("XML Envelope Generated. 2 points created in 0.25 seconds."));
  EXPECT_TRUE(window_.copy_visible);
  EXPECT_TRUE(window_.open_visible);
  EXPECT_EQ(loader_.asked_limit, 1000);

  // The order of one run: the dialog, the text area's update, the buttons
  // hidden after the header, the new document shown whole, the closing lines,
  // the summary while the buttons are hidden, then the buttons back, the
  // copy button first.
  EXPECT_THAT(log_, ElementsAre("OpenDialog", "Redraw off", "Hide Button1", "Hide Button3",
                                "Replace", "Redraw on", "Append", "Append",
                                "Information: XML Envelope Generated. 2 points created in 0.25 "
                                "seconds.",
                                "Show Button1", "Show Button3"));
}

// The document goes into the area with the area's own line break: the run's
// lines are written straight into the new document where the break is "\n",
// and taken one by one otherwise.
TEST_F(SampleFormTest, DocumentTakesTheTextAreasLineBreak) {
  for (const std::string_view line_break : {"\n", "\r\n", "\r"}) {
    window_.text.room.line_break = line_break;
    Form().DropFiles(std::vector<fs::path>{"kick.raw"});
    EXPECT_EQ(window_.text.shown, DocumentText("\x01\x80\xff", line_break));
  }
}

// Without a limit of its own, the window reads the largest sample whose
// document could fit the area: each Point line takes at least 22 characters
// and its break.
TEST_F(SampleFormTest, ReadsTheLargestSampleTheTextAreaCouldHold) {
  largest_.reset();
  window_.text.room = {.line_break = "\r\n", .largest_characters = 2400};
  Form().DropFiles(std::vector<fs::path>{"kick.raw"});
  EXPECT_EQ(loader_.asked_limit, 100);
}

TEST_F(SampleFormTest, CancelledDialogChangesNothing) {
  Form().Button3Click();

  EXPECT_THAT(log_, ElementsAre("OpenDialog"));
  EXPECT_EQ(window_.text.shown, kShownBefore);
  EXPECT_EQ(window_.bar, ProgressBarState{});
}

// The dialog opens on the last accepted file and its filter; a cancel
// changes neither, and a dropped file is not a choice in the dialog.
TEST_F(SampleFormTest, DialogOpensOnTheLastAcceptedChoice) {
  loader_.files["snare.raw"] = "\x10";
  window_.answers = {OpenDialogChoice{"kick.raw", 2}, std::nullopt,
                     OpenDialogChoice{"snare.raw", 1}, std::nullopt};
  Form().Button3Click();
  Form().Button3Click();
  Form().DropFiles(std::vector<fs::path>{"snare.raw"});
  Form().Button3Click();
  Form().Button3Click();

  ASSERT_EQ(window_.presets.size(), 4U);
  EXPECT_EQ(window_.presets[0].path, fs::path());
  EXPECT_EQ(window_.presets[0].filter, 0U);
  EXPECT_EQ(window_.presets[1].path, fs::path("kick.raw"));
  EXPECT_EQ(window_.presets[1].filter, 2U);
  EXPECT_EQ(window_.presets[2].path, fs::path("kick.raw"));
  EXPECT_EQ(window_.presets[2].filter, 2U);
  EXPECT_EQ(window_.presets[3].path, fs::path("snare.raw"));
  EXPECT_EQ(window_.presets[3].filter, 1U);
}

TEST_F(SampleFormTest, DroppedFileIsConvertedLikeAChosenOne) {
  Form().DropFiles(std::vector<fs::path>{"kick.raw"});

  EXPECT_EQ(window_.text.shown, DocumentText("\x01\x80\xff"));
  EXPECT_THAT(window_.boxes,
              ElementsAre("XML Envelope Generated. 2 points created in 0.25 seconds."));
}

TEST_F(SampleFormTest, DropOfSeveralFilesOrNoneIsIgnored) {
  loader_.files["snare.raw"] = "\x10";
  Form().DropFiles(std::vector<fs::path>{"kick.raw", "snare.raw"});
  Form().DropFiles(std::vector<fs::path>{});

  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(window_.text.shown, kShownBefore);
}

enum class Fault {
  kNone,
  kNoCounter,
  kAreaTooSmall,
  kNoMemory,
  kDocumentRefused,
  kClosingLineRefused,
};

struct FailureCase {
  const char* label;
  std::string file;  // the chosen file
  Fault fault;
  std::string box;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class SampleFormFailureTest : public SampleFormTest,
                              public testing::WithParamInterface<std::tuple<FailureCase, bool>> {};

// Whatever fails, over the instructions or over an earlier document, the text
// area, the progress bar and the buttons show what they showed before, the
// area draws again, and the error box names the file and the reason.
TEST_P(SampleFormFailureTest, LeavesTheWindowAsItWasAndShowsTheError) {
  const auto& [c, over_a_document] = GetParam();
  loader_.files["empty.raw"] = "";
  loader_.files["snare.raw"] = "\x10\x20";
  if (over_a_document) Form().DropFiles(std::vector<fs::path>{"kick.raw"});
  const std::string shown_before = window_.text.shown;
  const ProgressBarState bar_before = window_.bar;
  window_.boxes.clear();

  switch (c.fault) {
    case Fault::kNone:
      break;
    case Fault::kNoCounter:
      counter_.present = false;
      break;
    case Fault::kAreaTooSmall:
      window_.text.room.largest_characters = 200;
      break;
    case Fault::kNoMemory:
      memory_.available = 100;
      break;
    case Fault::kDocumentRefused:
      window_.text.refuse_document = true;
      break;
    case Fault::kClosingLineRefused:
      window_.text.refuse_appended = true;
      break;
  }
  window_.answers.push_back(OpenDialogChoice{c.file, 0});
  Form().Button3Click();

  EXPECT_EQ(window_.text.shown, shown_before);
  EXPECT_TRUE(window_.redrawing);
  EXPECT_EQ(window_.bar, bar_before);
  EXPECT_TRUE(window_.copy_visible);
  EXPECT_TRUE(window_.open_visible);
  EXPECT_THAT(window_.boxes, ElementsAre(c.box));
}

// The document of "snare.raw" (bytes 16 and 32) has 296 characters, counted
// by hand: the header's 186 (its Length 1), Point lines of 39 and 38, the
// trailer's 22, and 11 line breaks.
INSTANTIATE_TEST_SUITE_P(
    Failures, SampleFormFailureTest,
    testing::Combine(
        testing::Values(
            FailureCase{"missing", "gone.raw", Fault::kNone,
                        "Error: Cannot open file \"gone.raw\". No such file or directory."},
            FailureCase{"empty", "empty.raw", Fault::kNone,
                        "Error: File \"empty.raw\" is empty: there is nothing to convert."},
            FailureCase{"area_too_small", "snare.raw", Fault::kAreaTooSmall,
                        "Error: The text area cannot hold the envelope of \"snare.raw\": it would "
                        "be 296 characters, and the text area holds at most 200."},
            FailureCase{"no_memory", "snare.raw", Fault::kNoMemory,
                        "Error: Not enough memory for the envelope of \"snare.raw\": it needs 1 "
                        "MB, and 0 MB are available."},
            FailureCase{"document_refused", "snare.raw", Fault::kDocumentRefused,
                        "Error: The text area cannot hold the envelope of \"snare.raw\": there is "
                        "not enough memory."},
            FailureCase{"closing_line_refused", "snare.raw", Fault::kClosingLineRefused,
                        "Error: The text area cannot hold the envelope of \"snare.raw\": there is "
                        "not enough memory."},
            FailureCase{"no_counter", "snare.raw", Fault::kNoCounter,
                        "Error: No high rate timer on this system."}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<FailureCase, bool>>& info) {
      return std::string(std::get<0>(info.param).label) +
             (std::get<1>(info.param) ? "_over_a_document" : "_over_the_instructions");
    });

TEST_F(SampleFormTest, CopyConfirmsOnceTheTextIsOnTheClipboard) {
  Form().Button1Click();
  EXPECT_THAT(log_, ElementsAre("Copy",
                                "Information: The XML envelope has been copied in the Windows "
                                "clipboard."));
}

TEST_F(SampleFormTest, FailedCopyShowsTheErrorAndNoConfirmation) {
  window_.copy_fails = true;
  Form().Button1Click();
  EXPECT_THAT(log_, ElementsAre("Copy", "Error: The clipboard is busy."));
}

TEST_F(SampleFormTest, AnythingElseThrownIsAnUnknownError) {
  Form().RunCommand([] { throw 42; });
  EXPECT_THAT(window_.boxes, ElementsAre("Error: Unknown error."));
}

struct SeparatorCase {
  const char* label;
  std::string separator;
  long double seconds;
  std::string summary;
};

class SummaryForTest : public testing::TestWithParam<SeparatorCase> {};

TEST_P(SummaryForTest, WritesTheSecondsWithTheUsersSeparatorAndCountsOnePointFewer) {
  const SeparatorCase& c = GetParam();
  EXPECT_EQ(SummaryFor(envelope::ConversionResult{.byte_count = 3, .elapsed_seconds = c.seconds},
                       c.separator),
            c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, SummaryForTest,
    testing::Values(SeparatorCase{"point", ".", 0.25L,
                                  "XML Envelope Generated. 2 points created in 0.25 seconds."},
                    SeparatorCase{"comma", ",", 0.25L,
                                  "XML Envelope Generated. 2 points created in 0,25 seconds."},
                    SeparatorCase{"arabic", "\xd9\xab", 1.5L,
                                  "XML Envelope Generated. 2 points created in 1\xd9\xab"
                                  "50 seconds."},
                    SeparatorCase{"comma_scientific", ",", 12345.0L,
                                  "XML Envelope Generated. 2 points created in 1,235E04 seconds."}),
    [](const testing::TestParamInfo<SeparatorCase>& info) {
      return std::string(info.param.label);
    });

// The separator is the user's at the time of the summary, not at start.
TEST_F(SampleFormTest, AsksTheSeparatorAtEachSummary) {
  Form().DropFiles(std::vector<fs::path>{"kick.raw"});
  window_.separator = ",";
  Form().DropFiles(std::vector<fs::path>{"kick.raw"});
  EXPECT_THAT(window_.boxes,
              ElementsAre("XML Envelope Generated. 2 points created in 0.25 seconds.",
                          "XML Envelope Generated. 2 points created in 0,25 seconds."));
}

}  // namespace
}  // namespace morvelin::form
