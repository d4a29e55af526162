#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "files/native_file.h"

namespace morvelin::files {
namespace {

const char* TemporaryFolderSetting() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : nullptr;
}

std::filesystem::path TemporaryFolder() {
  const char* folder = TemporaryFolderSetting();
  return folder != nullptr ? folder : "/tmp";
}

}  // namespace

std::error_code LastSystemError() { return {errno, std::generic_category()}; }

void NativeFile::Release() noexcept {
  if (owned_ && handle_ != kNoHandle) ::close(handle_);
  handle_ = kNoHandle;
  owned_ = false;
}

NativeFile NativeFile::OpenForReading(const std::filesystem::path& path, bool wait_for_writer,
                                      std::error_code& error) {
  const int flags = O_RDONLY | O_CLOEXEC | (wait_for_writer ? 0 : O_NONBLOCK);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    error = LastSystemError();
    return {};
  }
  NativeFile file(fd, true);
  // Reads block as usual from here on; O_NONBLOCK only kept the open itself
  // from waiting.
  if (!wait_for_writer && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = LastSystemError();
    return {};
  }
  error.clear();
  return file;
}

NativeFile NativeFile::StandardInput() { return {STDIN_FILENO, false}; }
NativeFile NativeFile::StandardOutput() { return {STDOUT_FILENO, false}; }
NativeFile NativeFile::StandardError() { return {STDERR_FILENO, false}; }
NativeFile NativeFile::Descriptor(int number) { return {number, false}; }

NativeFile NativeFile::TerminalOfStandardError() {
  if (::isatty(STDERR_FILENO) != 1) return {};
  const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? NativeFile() : NativeFile(fd, true);
}

NativeFile NativeFile::UnnamedTemporary(std::error_code& error) {
  const std::filesystem::path folder = TemporaryFolder();
#if defined(O_TMPFILE)
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    error.clear();
    return {fd, true};
  }
#endif
  // Where the folder's file system has no unnamed files, the name goes as
  // soon as the file exists.
  std::string pattern = (folder / "morvelin-XXXXXX").string();
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) {
    error = LastSystemError();
    return {};
  }
  ::unlink(pattern.c_str());
  error.clear();
  return {named, true};
}

std::string NativeFile::TemporaryFolderText() {
  const char* folder = TemporaryFolderSetting();
  return folder != nullptr ? "$TMPDIR (" + std::string(folder) + ")" : "/tmp";
}

NativeFile NativeFile::CreateNew(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = LastSystemError();
    return {};
  }
  error.clear();
  return {fd, true};
}

NativeFile NativeFile::CreateNewIn(int folder, const std::filesystem::path& name,
                                   std::error_code& error) {
  const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = LastSystemError();
    return {};
  }
  error.clear();
  return {fd, true};
}

NativeFile NativeFile::OpenForWriting(const std::filesystem::path& path, std::error_code& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = LastSystemError();
    return {};
  }
  error.clear();
  return {fd, true};
}

NativeFile::Kind NativeFile::kind(std::error_code& error) const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) {
    error = LastSystemError();
    return Kind::kOther;
  }
  error.clear();
  if (S_ISREG(info.st_mode)) return Kind::kRegular;
  if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
  return Kind::kOther;
}

std::int64_t NativeFile::size(std::error_code& error) const {
  struct stat info {};
  if (::fstat(handle_, &info) != 0) {
    error = LastSystemError();
    return 0;
  }
  error.clear();
  return static_cast<std::int64_t>(info.st_size);
}

std::size_t NativeFile::Read(std::span<std::uint8_t> into, std::error_code& error) {
  for (;;) {
    const ssize_t got = ::read(handle_, into.data(), into.size());
    if (got >= 0) {
      error.clear();
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) {
      error = LastSystemError();
      return 0;
    }
  }
}

void NativeFile::Write(std::string_view bytes, std::error_code& error) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = LastSystemError();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  error.clear();
}

void NativeFile::Seek(std::int64_t offset, std::error_code& error) {
  if (::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error = LastSystemError();
    return;
  }
  error.clear();
}

std::int64_t NativeFile::Position(std::error_code& error) const {
  const off_t offset = ::lseek(handle_, 0, SEEK_CUR);
  if (offset < 0) {
    error = LastSystemError();
    return 0;
  }
  error.clear();
  return static_cast<std::int64_t>(offset);
}

void NativeFile::Sync(std::error_code& error) {
  if (::fsync(handle_) != 0) {
    error = LastSystemError();
    return;
  }
  error.clear();
}

void NativeFile::Close(std::error_code& error) {
  error.clear();
  if (!owned_ || handle_ == kNoHandle) return;
  if (::close(handle_) != 0) error = LastSystemError();
  handle_ = kNoHandle;
  owned_ = false;
}

}  // namespace morvelin::files
