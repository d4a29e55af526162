#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "conversion_error.h"

namespace morvelin::cli {
namespace {

[[noreturn]] void ThrowWriteError(const std::string& name, int error) {
  throw ConversionError("Cannot write file \"" + name + "\". " +
                        std::generic_category().message(error));
}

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

// The permissions a file created with open(2) and mode 0666 would get.
mode_t UsualFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string FullPathName(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return (absolute.empty() ? path : absolute).string();
}

}  // namespace

void WriteAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowWriteError(name, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

ReplacedFile::ReplacedFile(const std::filesystem::path& path)
    : path_(path), name_(FullPathName(path)) {}

ReplacedFile::~ReplacedFile() { Discard(); }

void ReplacedFile::Fail(int error) const { ThrowWriteError(name_, error); }

int ReplacedFile::Open() {
  struct stat info {};
  const bool exists = ::stat(path_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    return fd_;
  }
  // Through a symbolic link, the file it points to is the one replaced.
  std::error_code ignored;
  target_ = exists ? std::filesystem::canonical(path_, ignored) : path_;
  if (target_.empty()) target_ = path_;

  // Hidden, beside the target, so the rename stays within one file system.
  std::filesystem::path hidden_name = ".";
  hidden_name += target_.filename();
  hidden_name += ".XXXXXX";
  std::string pattern = (target_.parent_path() / hidden_name).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail(errno);
  temporary_ = pattern;
  if (::fchmod(fd_, UsualFileMode()) != 0) Fail(errno);
  return fd_;
}

void ReplacedFile::Commit() {
  // A replaced file must hold the whole document even after a crash, so its
  // bytes reach the disk before the rename makes it visible.
  if (!temporary_.empty() && ::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (!temporary_.empty()) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
    temporary_.clear();
  }
}

void ReplacedFile::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

StreamingTextSink::StreamingTextSink(Destination& destination)
    : destination_(destination), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {}

void StreamingTextSink::BeginUpdate() {
  fd_ = destination_.Open();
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

void StreamingTextSink::AppendLineSlowPath(std::string_view line) {
  if (line.size() + 1 > kBufferBytes - used_) Flush();
  if (line.size() + 1 > kBufferBytes) {
    WriteAll(fd_, line, destination_.name());
    WriteAll(fd_, "\n", destination_.name());
    return;
  }
  std::memcpy(buffer_.get() + used_, line.data(), line.size());
  used_ += line.size();
  buffer_[used_++] = '\n';
}

void StreamingTextSink::Rollback() {
  used_ = 0;
  destination_.Discard();
}

void StreamingTextSink::Finish() {
  try {
    Flush();
    destination_.Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

void StreamingTextSink::Flush() {
  WriteAll(fd_, std::string_view(buffer_.get(), used_), destination_.name());
  used_ = 0;
}

}  // namespace morvelin::cli
