#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "envelope/sinks.h"
#include "form/form_view.h"
#include "form/memory_gauge.h"

namespace morvelin::form {

// A run's text sink on the window's text area. The new document is built in
// a buffer of its own, sized at once, while the area keeps showing the old
// one; when the update ends it goes into the area in one piece, the old
// document kept aside until the sink goes, so that a failure afterwards can
// put it back. Lines are written straight into the buffer where the area's
// line break is the run's own.
//
// Prepare refuses, before anything changes, a document larger than the area
// holds or than the memory the machine can give for the buffer and the
// area's copy together.
class TextAreaSink final : public envelope::TextSink {
 public:
  TextAreaSink(FormView& view, MemoryGauge& memory);
  TextAreaSink(const TextAreaSink&) = delete;
  TextAreaSink& operator=(const TextAreaSink&) = delete;
  // Lets go of the document the area showed before, once the run is over.
  ~TextAreaSink() override;

  void Prepare(const std::string& name, const envelope::DocumentSize& size) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void AppendLine(std::string_view line) override;
  std::span<char> LineRoom(std::size_t bytes) override;
  void CommitLines(std::size_t bytes) override;
  void Rollback() override;

 private:
  void MakeRoom(std::size_t bytes);

  FormView& view_;
  TextAreaDocuments& area_;
  MemoryGauge& memory_;
  TextAreaRoom room_;
  std::string envelope_ = "the envelope";  // how messages name the document
  std::size_t expected_ = 0;               // the document's size, once prepared
  std::unique_ptr<char[]> text_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool updating_ = false;
};

}  // namespace morvelin::form
