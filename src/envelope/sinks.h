#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "envelope/envelope_document.h"

namespace morvelin::envelope {

// Where a conversion run writes the document, one line at a time.
//
// A run drives the sink in this order and no other:
//   Prepare, BeginUpdate, Clear, AppendLine x 7 (header), AppendLine x N
//   (Points), EndUpdate, AppendLine x 2 (trailer)
// Prepare comes before the run touches any sink, from a run that holds its
// input whole (a streaming run knows no size beforehand and leaves it out):
// it tells the sink the size of the document to come, so the sink can make
// room for it at once, or refuse it by throwing ConversionError while
// nothing has changed yet (the run then ends there, and Rollback is not
// called).
// Between BeginUpdate and EndUpdate the sink does not redraw; EndUpdate
// redraws it once, and lines appended afterwards show at once. Clear removes
// what the sink held before (the previous document, or anything else).
//
// A run that fails after BeginUpdate calls Rollback exactly once and nothing
// after it. Rollback must leave the sink holding and showing exactly what it
// held just before this run's BeginUpdate, with its update ended, whether the
// failure came before or after EndUpdate. A failed run therefore never leaves
// a partial document behind. A run that fails before BeginUpdate (the file
// could not be loaded, is empty or too large) does not touch the sink at all.
//
// AppendLine receives a view that is valid only during the call. A sink that
// cannot take a line throws ConversionError.
//
// A sink that keeps lines in a buffer of its own may let a run write them
// there: LineRoom gives room for lines at the end of what it holds, each
// line followed by "\n", and CommitLines takes the first `bytes` written
// there as lines, as if each had come through AppendLine. A sink that does
// not gives no room, and the run appends its lines one by one.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // `name` is how errors refer to the input.
  virtual void Prepare(const std::string& /*name*/, const DocumentSize& /*size*/) {}
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Clear() = 0;
  virtual void AppendLine(std::string_view line) = 0;
  // At least `bytes` characters (no more than 4096 are asked for), or none.
  virtual std::span<char> LineRoom(std::size_t /*bytes*/) { return {}; }
  virtual void CommitLines(std::size_t /*bytes*/) {}
  virtual void Rollback() = 0;
};

// Where the documents of a run go, one after the other, when it writes
// several (or may: the converter's output is one of these whatever it holds).
class DocumentSinks {
 public:
  virtual ~DocumentSinks() = default;
  // The sink of document `number` (from 1) of `count`; the one before it
  // has been finished.
  virtual TextSink& Begin(std::int64_t number, std::int64_t count) = 0;
  // The document just written is whole.
  virtual void Finish() = 0;
};

// Follows the run byte by byte: the range is set to 0 .. N - 1 before any line
// is written, then the position to each byte's index before its Point line.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetMinimum(std::int32_t minimum) = 0;
  virtual void SetMaximum(std::int32_t maximum) = 0;
  virtual void SetPosition(std::int32_t position) = 0;
};

// For runs that show no progress.
class NoProgress final : public ProgressSink {
 public:
  void SetMinimum(std::int32_t /*minimum*/) override {}
  void SetMaximum(std::int32_t /*maximum*/) override {}
  void SetPosition(std::int32_t /*position*/) override {}
};

// Entered once per run, after the header lines. Leaving the busy state is the
// caller's, after the run returns or fails.
class BusyIndicator {
 public:
  virtual ~BusyIndicator() = default;
  virtual void EnterBusy() = 0;
};

// For runs that show no busy state.
class NoBusyIndicator final : public BusyIndicator {
 public:
  void EnterBusy() override {}
};

// A monotonic high-resolution tick counter.
class HighResolutionCounter {
 public:
  virtual ~HighResolutionCounter() = default;
  // Ticks per second, or nothing when the system has no such counter.
  virtual std::optional<std::int64_t> QueryFrequency() = 0;
  virtual std::int64_t QueryTicks() = 0;
};

// The counter on std::chrono::steady_clock.
class SteadyClockCounter final : public HighResolutionCounter {
 public:
  std::optional<std::int64_t> QueryFrequency() override;
  std::int64_t QueryTicks() override;
};

}  // namespace morvelin::envelope
