#include "sample_form.h"

#include <exception>
#include <optional>

#include "form_design.h"
#include "summary_text.h"

namespace morvelin {
namespace {

// Busy: both buttons hidden, the copy button first.
class HiddenButtons final : public BusyIndicator {
 public:
  explicit HiddenButtons(FormButtons& buttons) : buttons_(buttons) {}
  void EnterBusy() override {
    buttons_.SetVisible(FormButton::kCopy, false);
    buttons_.SetVisible(FormButton::kOpen, false);
  }

 private:
  FormButtons& buttons_;
};

}  // namespace

std::string SummaryFor(const ConversionResult& result, std::string_view decimal_separator) {
  std::string elapsed;
  for (const char c : ElapsedSecondsText(result.elapsed_seconds, '.')) {
    if (c == '.') {
      elapsed += decimal_separator;
    } else {
      elapsed += c;
    }
  }
  return SummaryMessage(result.byte_count, elapsed);
}

SampleForm::SampleForm(const FormControls& controls, const FormServices& services,
                       std::int64_t largest_sample_bytes)
    : controls_(controls), services_(services), largest_sample_bytes_(largest_sample_bytes) {}

void SampleForm::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    controls_.boxes.ShowError(ErrorDisplayText(error.what()));
  } catch (...) {
    controls_.boxes.ShowError("Unknown error.");
  }
}

void SampleForm::Button1Click() {
  RunCommand([this] {
    controls_.clipboard.CopyWholeText();
    controls_.boxes.ShowInformation(kCopiedMessage);
  });
}

void SampleForm::Button3Click() {
  RunCommand([this] {
    const std::optional<OpenDialogChoice> choice = controls_.open_dialog.Execute(last_choice_);
    if (!choice) return;
    last_choice_ = {choice->path, choice->filter < kSampleFilters.size() ? choice->filter : 0};
    ConvertSample(choice->path);
  });
}

void SampleForm::DropFile(const std::filesystem::path& path) {
  RunCommand([this, &path] { ConvertSample(path); });
}

void SampleForm::ConvertSample(const std::filesystem::path& path) {
  const ConversionResult result = RunConversion(path);
  controls_.boxes.ShowInformation(SummaryFor(result, services_.locale.DecimalSeparator()));
  ShowButtons();
}

// The sinks go with the run, and the previous document with them, before the
// summary box waits for the user.
ConversionResult SampleForm::RunConversion(const std::filesystem::path& path) {
  const std::unique_ptr<TextSink> text = controls_.text_area.TextSinkForRun();
  const std::unique_ptr<RestorableProgressSink> progress =
      controls_.progress_bar.ProgressSinkForRun();
  HiddenButtons busy(controls_.buttons);
  try {
    return ConvertSampleFile(path, services_.samples, *text, *progress, busy, services_.counter,
                             largest_sample_bytes_);
  } catch (...) {
    progress->Restore();
    ShowButtons();
    throw;
  }
}

void SampleForm::ShowButtons() {
  controls_.buttons.SetVisible(FormButton::kCopy, true);
  controls_.buttons.SetVisible(FormButton::kOpen, true);
}

}  // namespace morvelin
