#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "envelope/conversion_error.h"
#include "envelope/sinks.h"

namespace morvelin::test_support {

// Passes a run's lines on to a window's text area sink, refusing the n-th
// appended line itself, or having the text area's editor fail (as it does
// when out of memory) as it takes the document or the last closing line.
// The lines come one by one, so that the n-th is the document's n-th line.
class RefusingSink final : public envelope::TextSink {
 public:
  static constexpr int kEditorFailsDocument = -1;
  static constexpr int kEditorFailsClosingLine = -2;

  // `fail_editor` makes the editor note a failure, as running out of memory
  // would.
  RefusingSink(envelope::TextSink& inner, int refused, std::function<void()> fail_editor)
      : inner_(inner), refused_(refused), fail_editor_(std::move(fail_editor)) {}

  void Prepare(const std::string& name, const envelope::DocumentSize& size) override {
    inner_.Prepare(name, size);
  }
  void BeginUpdate() override { inner_.BeginUpdate(); }
  void EndUpdate() override {
    if (refused_ == kEditorFailsDocument) fail_editor_();
    inner_.EndUpdate();
  }
  void Clear() override { inner_.Clear(); }
  void AppendLine(std::string_view line) override {
    if (++appended_ == refused_) throw envelope::ConversionError("Line insertion error.");
    if (refused_ == kEditorFailsClosingLine && line == "</Envelope>") fail_editor_();
    inner_.AppendLine(line);
  }
  void Rollback() override { inner_.Rollback(); }

 private:
  envelope::TextSink& inner_;
  int refused_;
  std::function<void()> fail_editor_;
  int appended_ = 0;
};

}  // namespace morvelin::test_support
