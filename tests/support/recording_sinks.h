#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "envelope/conversion_error.h"
#include "envelope/envelope_document.h"
#include "envelope/sinks.h"

namespace morvelin::test_support {

// What the sinks were told, in order.
using Log = std::vector<std::string>;

// Behaves as the window's text area is meant to: it shows its committed lines,
// keeps what it showed before a run until the run succeeds or rolls back, and
// can be told to refuse the n-th appended line.
class RecordingTextSink final : public envelope::TextSink {
 public:
  explicit RecordingTextSink(Log& log, std::vector<std::string> initial = {})
      : log_(log), lines_(std::move(initial)) {}

  void Prepare(const std::string& name, const envelope::DocumentSize& size) override {
    log_.push_back("Prepare");
    prepared_name_ = name;
    prepared_ = size;
    if (refuse_document_) throw envelope::ConversionError("The document does not fit.");
  }
  void BeginUpdate() override {
    log_.push_back("BeginUpdate");
    saved_ = lines_;
    updating_ = true;
  }
  void EndUpdate() override {
    log_.push_back("EndUpdate");
    updating_ = false;
  }
  void Clear() override {
    log_.push_back("Clear");
    lines_.clear();
  }
  void AppendLine(std::string_view line) override {
    if (++appended_ == refuse_line_) throw envelope::ConversionError("Line insertion error.");
    log_.push_back(updating_ ? "Append" : "AppendShown");
    lines_.emplace_back(line);
  }
  void Rollback() override {
    log_.push_back("Rollback");
    lines_ = saved_;
    updating_ = false;
  }

  void RefuseLine(int n) { refuse_line_ = n; }
  void RefuseDocument() { refuse_document_ = true; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& prepared_name() const { return prepared_name_; }
  const envelope::DocumentSize& prepared() const { return prepared_; }
  bool updating() const { return updating_; }

 private:
  Log& log_;
  std::vector<std::string> lines_;
  std::vector<std::string> saved_;
  bool updating_ = false;
  int appended_ = 0;
  int refuse_line_ = -1;
  bool refuse_document_ = false;
  std::string prepared_name_;
  envelope::DocumentSize prepared_;
};

class RecordingProgressSink final : public envelope::ProgressSink {
 public:
  explicit RecordingProgressSink(Log& log) : log_(log) {}
  void SetMinimum(std::int32_t minimum) override {
    log_.push_back("SetMinimum " + std::to_string(minimum));
  }
  void SetMaximum(std::int32_t maximum) override {
    log_.push_back("SetMaximum " + std::to_string(maximum));
  }
  void SetPosition(std::int32_t position) override {
    log_.push_back("SetPosition " + std::to_string(position));
  }

 private:
  Log& log_;
};

class RecordingBusyIndicator final : public envelope::BusyIndicator {
 public:
  explicit RecordingBusyIndicator(Log& log) : log_(log) {}
  void EnterBusy() override { log_.push_back("EnterBusy"); }

 private:
  Log& log_;
};

}  // namespace morvelin::test_support
