#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace morvelin::files {

// The platform's file handle, in binary mode, closed with the object. Every
// operation reports failure through `error` and leaves the message to the
// caller, who knows what the file is to the user. One implementation per
// platform.
class NativeFile {
 public:
#if defined(_WIN32)
  using Handle = void*;
#else
  using Handle = int;
#endif
  enum class Kind { kRegular, kDirectory, kOther };

  NativeFile() = default;
  NativeFile(NativeFile&& other) noexcept;
  NativeFile& operator=(NativeFile&& other) noexcept;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;
  ~NativeFile();

  // Opens `path` for reading. With `wait_for_writer` false, opening a FIFO
  // that no one writes to returns at once instead of waiting for a writer
  // (check kind() before reading from it).
  static NativeFile OpenForReading(const std::filesystem::path& path, bool wait_for_writer,
                                   std::error_code& error);
  // The process's standard streams, left open when the object goes.
  static NativeFile StandardInput();
  static NativeFile StandardOutput();
  static NativeFile StandardError();
  // Descriptor `number` of the process, borrowed as the standard ones are
  // (on Windows only 1 and 2 are known; any other is not open).
  static NativeFile Descriptor(int number);
  // The terminal (console) standard error writes to, on a handle of its own
  // that stays open while standard error is set aside (QuietStandardError);
  // no handle when standard error is not a terminal.
  static NativeFile TerminalOfStandardError();
  // A new empty file in the system's temporary folder that has no name, or
  // loses it at once, so it disappears with its handle however the process
  // ends.
  static NativeFile UnnamedTemporary(std::error_code& error);
  // The folder UnnamedTemporary uses, as a message names it when it is the
  // problem: "$TMPDIR (/scratch)", "/tmp".
  static std::string TemporaryFolderText();
  // Creates `path` for writing, failing when it exists; a new file gets the
  // usual permissions (on POSIX, 0666 less the umask).
  static NativeFile CreateNew(const std::filesystem::path& path, std::error_code& error);
  // Opens an existing `path` for writing in place, without truncating it.
  static NativeFile OpenForWriting(const std::filesystem::path& path, std::error_code& error);
#if !defined(_WIN32)
  // CreateNew for the file `name` in the folder open as `folder`.
  static NativeFile CreateNewIn(int folder, const std::filesystem::path& name,
                                std::error_code& error);
#endif

  bool is_open() const;
  Kind kind(std::error_code& error) const;
  // The size of a regular file.
  std::int64_t size(std::error_code& error) const;

  // Reads up to `into.size()` bytes; 0 only at the end.
  std::size_t Read(std::span<std::uint8_t> into, std::error_code& error);
  // Writes all of `bytes`.
  void Write(std::string_view bytes, std::error_code& error);
  void Seek(std::int64_t offset, std::error_code& error);
  // Where the next read or write begins.
  std::int64_t Position(std::error_code& error) const;
  // Waits until what was written is on the disk.
  void Sync(std::error_code& error);
  // Closes now and says whether the last writes made it.
  void Close(std::error_code& error);

  Handle native_handle() const { return handle_; }

 private:
  NativeFile(Handle handle, bool owned) : handle_(handle), owned_(owned) {}
  void Release() noexcept;

  Handle handle_{kNoHandle};
  bool owned_ = false;
#if defined(_WIN32)
  // Never a handle that opening a file gives; INVALID_HANDLE_VALUE only
  // reports a failure and is not kept.
  static constexpr Handle kNoHandle = nullptr;
#else
  static constexpr int kNoHandle = -1;
#endif
};

// What the last failed system call of this thread said.
std::error_code LastSystemError();

}  // namespace morvelin::files
