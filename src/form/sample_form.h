#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "envelope/conversion_run.h"
#include "form/form_view.h"
#include "form/memory_gauge.h"
#include "form/sample_file_run.h"

namespace morvelin::form {

// What the form's commands reach beyond the window. The caller owns them; they
// must outlive the form.
struct FormServices {
  SampleLoader& samples;
  envelope::HighResolutionCounter& counter;         // times each run
  envelope::HighResolutionCounter& progress_clock;  // paces the progress bar's repaints
  MemoryGauge& memory;
  UserLocale& locale;
};

// The summary box's text for a run: SummaryMessage with the seconds written
// with `decimal_separator` (UTF-8, one character or several).
std::string SummaryFor(const envelope::ConversionResult& result,
                       std::string_view decimal_separator);

// The file a drop onto the window converts: the drop's one file, or nothing
// when it holds several (or none).
std::optional<std::filesystem::path> DroppedSample(std::span<const std::filesystem::path> files);

// The main window's behaviour, whatever draws it: its two commands, the
// order of a conversion, what a failure leaves, and the texts of its boxes.
// A skin builds its widgets, hands them over as the view, and calls the
// handlers when the user clicks.
class SampleForm {
 public:
  // The window reads no sample larger than `largest_sample_bytes`; by
  // default, the largest whose document could fit the text area.
  SampleForm(FormView& view, const FormServices& services,
             std::optional<std::int64_t> largest_sample_bytes = std::nullopt);

  // Runs one command of the window. An exception it throws ends the command
  // and goes to the error display; the window then waits for input as before.
  void RunCommand(const std::function<void()>& command);

  // "COPY TO CLIPBOARD": the text area's whole text to the clipboard, then
  // the confirmation.
  void Button1Click();
  // "OPEN 8BITS MONO ...": asks for a file and converts it. A cancelled
  // dialog changes nothing.
  void Button3Click();
  // Files dropped on the window: one is converted as a chosen one is.
  void DropFiles(std::span<const std::filesystem::path> files);

  // Converts the sample at `path` into the text area, with the progress bar
  // following and both buttons hidden, then shows the summary. On failure
  // the text area, the progress bar and the buttons are as they were before,
  // and the error goes on to the caller.
  void ConvertSample(const std::filesystem::path& path);

 private:
  envelope::ConversionResult RunConversion(const std::filesystem::path& path);
  void ShowButtons();

  FormView& view_;
  FormServices services_;
  std::int64_t largest_sample_bytes_;
  ProgressBarState progress_;  // what the progress bar shows
  // The open dialog's memory: the last accepted file and its filter.
  OpenDialogPreset last_choice_;
};

}  // namespace morvelin::form
