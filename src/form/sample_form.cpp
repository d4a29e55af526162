#include "form/sample_form.h"

#include <exception>
#include <optional>

#include "envelope/summary_text.h"
#include "form/form_design.h"
#include "form/paced_progress.h"
#include "form/text_area_room.h"
#include "form/text_area_sink.h"

namespace morvelin::form {
namespace {

// Busy: both buttons hidden, the copy button first.
class HiddenButtons final : public envelope::BusyIndicator {
 public:
  explicit HiddenButtons(FormView& view) : view_(view) {}
  void EnterBusy() override {
    view_.SetVisible(FormButton::kCopy, false);
    view_.SetVisible(FormButton::kOpen, false);
  }

 private:
  FormView& view_;
};

}  // namespace

std::string SummaryFor(const envelope::ConversionResult& result,
                       std::string_view decimal_separator) {
  std::string elapsed;
  for (const char c : envelope::ElapsedSecondsText(result.elapsed_seconds, '.')) {
    if (c == '.') {
      elapsed += decimal_separator;
    } else {
      elapsed += c;
    }
  }
  return envelope::SummaryMessage(result.byte_count, elapsed);
}

std::optional<std::filesystem::path> DroppedSample(std::span<const std::filesystem::path> files) {
  if (files.size() != 1) return std::nullopt;
  return files.front();
}

SampleForm::SampleForm(FormView& view, const FormServices& services,
                       std::optional<std::int64_t> largest_sample_bytes)
    : view_(view),
      services_(services),
      largest_sample_bytes_(
          largest_sample_bytes.value_or(LargestSampleBytes(view.TextArea().Room()))) {}

void SampleForm::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    view_.ShowError(ErrorDisplayText(error.what()));
  } catch (...) {
    view_.ShowError("Unknown error.");
  }
}

void SampleForm::Button1Click() {
  RunCommand([this] {
    view_.CopyWholeText();
    view_.ShowInformation(kCopiedMessage);
  });
}

void SampleForm::Button3Click() {
  RunCommand([this] {
    const std::optional<OpenDialogChoice> choice = view_.ExecuteOpenDialog(last_choice_);
    if (!choice) return;
    last_choice_ = {choice->path, choice->filter < kSampleFilters.size() ? choice->filter : 0};
    ConvertSample(choice->path);
  });
}

void SampleForm::DropFiles(std::span<const std::filesystem::path> files) {
  const std::optional<std::filesystem::path> sample = DroppedSample(files);
  if (sample) RunCommand([this, &sample] { ConvertSample(*sample); });
}

void SampleForm::ConvertSample(const std::filesystem::path& path) {
  const envelope::ConversionResult result = RunConversion(path);
  view_.ShowInformation(SummaryFor(result, services_.locale.DecimalSeparator()));
  ShowButtons();
}

// The sinks go with the run, and the previous document with them, before the
// summary box waits for the user.
envelope::ConversionResult SampleForm::RunConversion(const std::filesystem::path& path) {
  TextAreaSink text(view_, services_.memory);
  PacedProgress progress(view_, progress_, services_.progress_clock);
  HiddenButtons busy(view_);
  try {
    return ConvertSampleFile(path, services_.samples, text, progress, busy, services_.counter,
                             largest_sample_bytes_);
  } catch (...) {
    progress.Restore();
    ShowButtons();
    throw;
  }
}

void SampleForm::ShowButtons() {
  view_.SetVisible(FormButton::kCopy, true);
  view_.SetVisible(FormButton::kOpen, true);
}

}  // namespace morvelin::form
