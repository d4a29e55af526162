#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/conversion_error.h"
#include "form/form_view.h"
#include "support/recording_sinks.h"

namespace morvelin::test_support {

// The text area's documents: the one shown, and the one kept aside while a
// run replaces it. It can be told to refuse a new document or a closing line.
class FakeTextArea final : public form::TextAreaDocuments {
 public:
  FakeTextArea(Log& log, std::string shown) : shown(std::move(shown)), log_(log) {}

  form::TextAreaRoom Room() override { return room; }
  bool Replace(std::string_view text) override {
    log_.push_back("Replace");
    previous_ = shown;
    shown = text;
    return !refuse_document;
  }
  bool Append(std::string_view text) override {
    log_.push_back("Append");
    if (refuse_appended) return false;
    shown += text;
    return true;
  }
  void PutBack() override {
    log_.push_back("PutBack");
    if (previous_) shown = *previous_;
    previous_.reset();
  }
  void ReleasePrevious() override { previous_.reset(); }

  std::string shown;
  form::TextAreaRoom room{.line_break = "\n", .largest_characters = 1 << 20};
  bool refuse_document = false;
  bool refuse_appended = false;

 private:
  Log& log_;
  std::optional<std::string> previous_;
};

// The window as a skin would show it, with every box, dialog and clipboard
// call written down in the log instead of shown.
class FakeWindow final : public form::FormView, public form::UserLocale {
 public:
  explicit FakeWindow(Log& log, std::string shown) : text(log, std::move(shown)), log_(log) {}

  form::TextAreaDocuments& TextArea() override { return text; }
  void SetTextAreaRedraw(bool on) override {
    log_.push_back(on ? "Redraw on" : "Redraw off");
    redrawing = on;
  }
  void ShowProgress(const form::ProgressBarState& state) override {
    bar = state;
    progress_shown.push_back(state);
  }
  void SetVisible(form::FormButton button, bool visible) override {
    const bool copy = button == form::FormButton::kCopy;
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
  std::optional<form::OpenDialogChoice> ExecuteOpenDialog(
      const form::OpenDialogPreset& preset) override {
    log_.push_back("OpenDialog");
    presets.push_back(preset);
    if (answers.empty()) return std::nullopt;
    std::optional<form::OpenDialogChoice> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void CopyWholeText() override {
    log_.push_back("Copy");
    if (copy_fails) throw envelope::ConversionError("The clipboard is busy.");
  }
  std::string DecimalSeparator() override { return separator; }

  FakeTextArea text;
  bool redrawing = true;
  form::ProgressBarState bar;
  std::vector<form::ProgressBarState> progress_shown;  // each time the bar was shown
  bool copy_visible = true;
  bool open_visible = true;
  std::vector<std::string> boxes;
  std::deque<std::optional<form::OpenDialogChoice>> answers;  // nothing: cancel
  std::vector<form::OpenDialogPreset> presets;
  bool copy_fails = false;
  std::string separator = ".";

 private:
  Log& log_;
};

}  // namespace morvelin::test_support
