#include "sample_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "conversion_error.h"
#include "display_name.h"
#include "documents.h"
#include "fake_counter.h"
#include "recording_sinks.h"

namespace morvelin {
namespace {

namespace fs = std::filesystem;

using test_support::DocumentLines;
using test_support::FakeCounter;
using test_support::Log;
using test_support::RecordingTextSink;
using testing::ElementsAre;

const std::vector<std::string> kShownBefore = {"=========", "|MORVELIN|", "========="};

// Files by name, as the file layer would load them whole.
class MemoryLoader final : public SampleLoader {
 public:
  std::vector<std::uint8_t> Load(const fs::path& path, std::int64_t max_bytes) override {
    asked_limit = max_bytes;
    const auto found = files.find(DisplayName(path));
    if (found == files.end()) {
      throw ConversionError::CannotOpen(DisplayName(path),
                                        std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (found->second.empty()) throw ConversionError::Empty(DisplayName(path));
    return {found->second.begin(), found->second.end()};
  }

  std::map<std::string, std::string> files;
  std::int64_t asked_limit = -1;
};

// Passes a run's text on to the one text area the window has.
class TextAreaRunSink final : public TextSink {
 public:
  explicit TextAreaRunSink(RecordingTextSink& area) : area_(area) {}
  void Prepare(const std::string& name, const DocumentSize& size) override {
    area_.Prepare(name, size);
  }
  void BeginUpdate() override { area_.BeginUpdate(); }
  void EndUpdate() override { area_.EndUpdate(); }
  void Clear() override { area_.Clear(); }
  void AppendLine(std::string_view line) override { area_.AppendLine(line); }
  void Rollback() override { area_.Rollback(); }

 private:
  RecordingTextSink& area_;
};

// A progress bar that shows where it was last put.
class BarRunSink final : public RestorableProgressSink {
 public:
  struct Bar {
    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t position = 0;
    bool operator==(const Bar&) const = default;
  };

  explicit BarRunSink(Bar& bar) : bar_(bar), before_(bar) {}
  void SetMinimum(std::int32_t minimum) override { bar_.minimum = minimum; }
  void SetMaximum(std::int32_t maximum) override { bar_.maximum = maximum; }
  void SetPosition(std::int32_t position) override { bar_.position = position; }
  void Restore() override { bar_ = before_; }

 private:
  Bar& bar_;
  Bar before_;
};

// The window as a skin would show it, with every box, dialog and clipboard
// call written down in the log instead of shown.
class FakeWindow final : public TextArea,
                         public ProgressBar,
                         public FormButtons,
                         public FormBoxes,
                         public OpenDialog,
                         public ClipboardCopy,
                         public UserLocale {
 public:
  explicit FakeWindow(Log& log) : text(log, kShownBefore), log_(log) {}

  std::unique_ptr<TextSink> TextSinkForRun() override {
    return std::make_unique<TextAreaRunSink>(text);
  }
  std::unique_ptr<RestorableProgressSink> ProgressSinkForRun() override {
    return std::make_unique<BarRunSink>(bar);
  }
  void SetVisible(FormButton button, bool visible) override {
    const bool copy = button == FormButton::kCopy;
    log_.push_back(std::string(visible ? "Show " : "Hide ") + (copy ? "Button1" : "Button3"));
    (copy ? copy_visible : open_visible) = visible;
  }
  void ShowInformation(std::string_view message) override {
    log_.push_back("Information: " + std::string(message));
    boxes.push_back(std::string(message));
  }
  void ShowError(std::string_view message) override {
    log_.push_back("Error: " + std::string(message));
    boxes.push_back("Error: " + std::string(message));
  }
  std::optional<OpenDialogChoice> Execute(const OpenDialogPreset& preset) override {
    log_.push_back("OpenDialog");
    presets.push_back(preset);
    if (answers.empty()) return std::nullopt;
    std::optional<OpenDialogChoice> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void CopyWholeText() override {
    log_.push_back("Copy");
    if (copy_fails) throw ConversionError("The clipboard is busy.");
  }
  std::string DecimalSeparator() override { return separator; }

  RecordingTextSink text;
  BarRunSink::Bar bar;
  bool copy_visible = true;
  bool open_visible = true;
  std::vector<std::string> boxes;
  std::deque<std::optional<OpenDialogChoice>> answers;  // nothing: cancel
  std::vector<OpenDialogPreset> presets;
  bool copy_fails = false;
  std::string separator = ".";

 private:
  Log& log_;
};

class SampleFormTest : public testing::Test {
 protected:
  SampleFormTest() { loader_.files["kick.raw"] = "\x01\x80\xff"; }

  SampleForm& Form() {
    if (!form_) {
      form_ = std::make_unique<SampleForm>(
          FormControls{window_, window_, window_, window_, window_, window_},
          FormServices{loader_, counter_, window_}, largest_);
    }
    return *form_;
  }

  Log log_;
  FakeWindow window_{log_};
  MemoryLoader loader_;
  FakeCounter counter_;
  std::int64_t largest_ = 1000;
  std::unique_ptr<SampleForm> form_;
};

TEST_F(SampleFormTest, OpenConvertsTheChosenFileThenSummarizesAndShowsTheButtons) {
  window_.answers.push_back(OpenDialogChoice{"kick.raw", 1});
  Form().Button3Click();

  EXPECT_EQ(window_.text.lines(), DocumentLines("\x01\x80\xff"));
  EXPECT_EQ(window_.bar, (BarRunSink::Bar{0, 2, 2}));
  EXPECT_THAT(window_.boxes,
              ElementsAre("XML Envelope Generated. 2 points created in 0.25 seconds."));
  EXPECT_TRUE(window_.copy_visible);
  EXPECT_TRUE(window_.open_visible);
  EXPECT_EQ(loader_.asked_limit, 1000);

  // The order of one run: the dialog, the document's update, the buttons
  // hidden after the header, the summary while they are hidden, then the
  // buttons back, the copy button first.
  std::vector<std::string> calls;
  for (const std::string& entry : log_) {
    if (entry != "Append" && entry != "AppendShown") calls.push_back(entry);
  }
  EXPECT_THAT(calls, ElementsAre("OpenDialog", "Prepare", "BeginUpdate", "Clear", "Hide Button1",
                                 "Hide Button3", "EndUpdate",
                                 "Information: XML Envelope Generated. 2 points created in 0.25 "
                                 "seconds.",
                                 "Show Button1", "Show Button3"));
}

TEST_F(SampleFormTest, CancelledDialogChangesNothing) {
  Form().Button3Click();

  EXPECT_THAT(log_, ElementsAre("OpenDialog"));
  EXPECT_EQ(window_.text.lines(), kShownBefore);
  EXPECT_EQ(window_.bar, BarRunSink::Bar{});
}

// The dialog opens on the last accepted file and its filter; a cancel
// changes neither, and a dropped file is not a choice in the dialog.
TEST_F(SampleFormTest, DialogOpensOnTheLastAcceptedChoice) {
  loader_.files["snare.raw"] = "\x10";
  window_.answers = {OpenDialogChoice{"kick.raw", 2}, std::nullopt,
                     OpenDialogChoice{"snare.raw", 1}, std::nullopt};
  Form().Button3Click();
  Form().Button3Click();
  Form().DropFile("snare.raw");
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
  Form().DropFile("kick.raw");

  EXPECT_EQ(window_.text.lines(), DocumentLines("\x01\x80\xff"));
  EXPECT_THAT(window_.boxes,
              ElementsAre("XML Envelope Generated. 2 points created in 0.25 seconds."));
}

struct FailureCase {
  const char* label;
  std::string file;      // the chosen file
  int refused_line;      // -1: the text area takes every line
  bool counter_present;  // false: no high-resolution counter
  std::string box;
};

class SampleFormFailureTest : public SampleFormTest,
                              public testing::WithParamInterface<FailureCase> {};

// Whatever fails, the text area, the progress bar and the buttons show what
// they showed before, and the error box names the file and the reason.
TEST_P(SampleFormFailureTest, LeavesTheWindowAsItWasAndShowsTheError) {
  const FailureCase& c = GetParam();
  loader_.files["empty.raw"] = "";
  counter_.present = c.counter_present;
  window_.text.RefuseLine(c.refused_line);
  window_.answers.push_back(OpenDialogChoice{c.file, 0});
  Form().Button3Click();

  EXPECT_EQ(window_.text.lines(), kShownBefore);
  EXPECT_FALSE(window_.text.updating());
  EXPECT_EQ(window_.bar, BarRunSink::Bar{});
  EXPECT_TRUE(window_.copy_visible);
  EXPECT_TRUE(window_.open_visible);
  EXPECT_THAT(window_.boxes, ElementsAre(c.box));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SampleFormFailureTest,
    testing::Values(FailureCase{"missing", "gone.raw", -1, true,
                                "Error: Cannot open file \"gone.raw\". No such file or directory."},
                    FailureCase{"empty", "empty.raw", -1, true,
                                "Error: File \"empty.raw\" is empty: there is nothing to convert."},
                    FailureCase{"refused_point_line", "kick.raw", 9, true,
                                "Error: Line insertion error."},
                    FailureCase{"no_counter", "kick.raw", -1, false,
                                "Error: No high rate timer on this system."}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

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
  EXPECT_EQ(
      SummaryFor(ConversionResult{.byte_count = 3, .elapsed_seconds = c.seconds}, c.separator),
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
  Form().DropFile("kick.raw");
  window_.separator = ",";
  Form().DropFile("kick.raw");
  EXPECT_THAT(window_.boxes,
              ElementsAre("XML Envelope Generated. 2 points created in 0.25 seconds.",
                          "XML Envelope Generated. 2 points created in 0,25 seconds."));
}

}  // namespace
}  // namespace morvelin
