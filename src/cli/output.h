#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sinks.h"

namespace morvelin::cli {

// Writes all of `bytes` to `fd`, going on after interrupted and short writes.
// Throws ConversionError naming `name` and the system's reason.
void WriteAll(int fd, std::string_view bytes, const std::string& name);

// Where the document's bytes end up.
class Destination {
 public:
  virtual ~Destination() = default;
  // Readies the destination and returns the descriptor to write to.
  virtual int Open() = 0;
  // How errors refer to the destination.
  virtual const std::string& name() const = 0;
  // Makes what was written final.
  virtual void Commit() = 0;
  // Drops what was written, as far as the destination allows.
  virtual void Discard() noexcept = 0;
};

// Standard output: written as it comes, nothing to commit or drop.
class StandardOutput final : public Destination {
 public:
  int Open() override { return 1; }
  const std::string& name() const override { return name_; }
  void Commit() override {}
  void Discard() noexcept override {}

 private:
  std::string name_ = "standard output";
};

// A file that is replaced only by a complete document: the bytes go to a
// temporary file in the same folder, which is renamed over the file on Commit
// and removed on Discard or destruction. An existing file that is not a regular
// one (a device, a pipe) is written in place instead, as there is nothing there
// to keep whole.
class ReplacedFile final : public Destination {
 public:
  explicit ReplacedFile(const std::filesystem::path& path);
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ~ReplacedFile() override;

  int Open() override;
  const std::string& name() const override { return name_; }
  void Commit() override;
  void Discard() noexcept override;

 private:
  [[noreturn]] void Fail(int error) const;

  std::filesystem::path path_;
  std::string name_;                 // the full path
  std::filesystem::path target_;     // what the temporary file replaces
  std::filesystem::path temporary_;  // empty when there is none
  int fd_ = -1;
};

// The text sink of the converter: each line and a "\n" go into a fixed buffer
// that is written out whenever it fills, so memory stays the same whatever the
// document's size. The destination is opened on BeginUpdate, so a run that
// fails before (a missing or empty input) never touches it.
class StreamingTextSink final : public TextSink {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;

  explicit StreamingTextSink(Destination& destination);

  void BeginUpdate() override;
  void EndUpdate() override {}
  void Clear() override { used_ = 0; }
  void AppendLine(std::string_view line) override;
  void Rollback() override;

  // Writes out what is left and commits the destination; on failure the
  // destination is discarded and ConversionError goes on to the caller.
  void Finish();

 private:
  [[gnu::noinline]] void AppendLineSlowPath(std::string_view line);
  void Flush();

  Destination& destination_;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace morvelin::cli
