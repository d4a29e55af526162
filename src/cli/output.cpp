#include "cli/output.h"

#include <cstring>
#include <utility>

namespace morvelin::cli {
namespace {

constexpr std::size_t kShortLineBytes = 64;

// Copies up to 64 bytes with fixed-size moves the compiler inlines: a call into
// the C library's memcpy for every Point line costs more than the copy itself.
void CopyShort(char* out, const char* in, std::size_t size) {
  static_assert(kShortLineBytes <= 64);
  if (size >= 32) {
    std::memcpy(out, in, 32);
    std::memcpy(out + size - 32, in + size - 32, 32);
  } else if (size >= 16) {
    std::memcpy(out, in, 16);
    std::memcpy(out + size - 16, in + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + size - 8, in + size - 8, 8);
  } else {
    for (std::size_t i = 0; i < size; ++i) out[i] = in[i];
  }
}

}  // namespace

StreamingTextSink::StreamingTextSink(OutputOpener open)
    : open_(std::move(open)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

void StreamingTextSink::BeginUpdate() {
  output_ = open_();
  used_ = 0;
}

void StreamingTextSink::AppendLine(std::string_view line) {
  // The common case stays free of calls and of saved registers: the slow
  // path is kept out of line.
  if (line.size() <= kShortLineBytes && line.size() < kBufferBytes - used_) {
    char* out = buffer_.get() + used_;
    CopyShort(out, line.data(), line.size());
    out[line.size()] = '\n';
    used_ += line.size() + 1;
  } else {
    AppendLineSlowPath(line);
  }
}

std::span<char> StreamingTextSink::LineRoom(std::size_t bytes) {
  if (bytes > kBufferBytes - used_) Flush();
  return {buffer_.get() + used_, kBufferBytes - used_};
}

void StreamingTextSink::AppendLineSlowPath(std::string_view line) {
  if (line.size() + 1 > kBufferBytes - used_) Flush();
  if (line.size() + 1 > kBufferBytes) {
    output_->Write(line);
    output_->Write("\n");
    return;
  }
  std::memcpy(buffer_.get() + used_, line.data(), line.size());
  used_ += line.size();
  buffer_[used_++] = '\n';
}

void StreamingTextSink::Rollback() {
  used_ = 0;
  if (output_) output_->Discard();
}

void StreamingTextSink::Finish() {
  try {
    Flush();
    output_->Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

void StreamingTextSink::Flush() {
  output_->Write(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

}  // namespace morvelin::cli
