#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "envelope/sinks.h"
#include "files/output_file.h"

namespace morvelin::cli {

// Opens the output when the document begins.
using OutputOpener = std::function<std::unique_ptr<files::OutputFile>()>;

// The text sink of the converter: each line and a "\n" go into a fixed buffer
// that is written out whenever it fills, so memory stays the same whatever the
// document's size. The output is opened on BeginUpdate, so a run that fails
// before (a missing or empty input) never touches it.
class StreamingTextSink final : public envelope::TextSink {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;

  explicit StreamingTextSink(OutputOpener open);

  void BeginUpdate() override;
  void EndUpdate() override {}
  void Clear() override { used_ = 0; }
  void AppendLine(std::string_view line) override;
  std::span<char> LineRoom(std::size_t bytes) override;
  void CommitLines(std::size_t bytes) override { used_ += bytes; }
  void Rollback() override;

  // Writes out what is left and commits the output; on failure the output is
  // discarded and ConversionError goes on to the caller.
  void Finish();

 private:
  [[gnu::noinline]] void AppendLineSlowPath(std::string_view line);
  void Flush();

  OutputOpener open_;
  std::unique_ptr<files::OutputFile> output_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace morvelin::cli
