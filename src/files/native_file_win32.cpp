#include <windows.h>

#include <algorithm>
#include <string>

#include "files/display_name.h"
#include "files/native_file.h"
#include "files/temporary_name.h"

namespace morvelin::files {
namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// Windows error codes with the system's text in UTF-8 (the C++ library's
// system category gives it in the ANSI code page) and the usual std::errc
// equivalents, so that callers compare them like POSIX errors.
class WindowsCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  std::string message(int code) const override {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0) return "error " + std::to_string(static_cast<unsigned long>(code));
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr,
                          nullptr);
    ::LocalFree(text);
    return utf8;
  }

  std::error_condition default_error_condition(int code) const noexcept override {
    return std::system_category().default_error_condition(code);
  }
};

const std::error_category& Windows() {
  static const WindowsCategory category;
  return category;
}

std::error_code Failure() { return {static_cast<int>(::GetLastError()), Windows()}; }

NativeFile::Handle Open(const std::filesystem::path& path, DWORD access, DWORD disposition,
                        DWORD flags, std::error_code& error) {
  // Others may read, write and rename or delete the file meanwhile, as on
  // POSIX.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle =
      ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = Failure();
  } else {
    error.clear();
  }
  return handle;
}

}  // namespace

std::error_code LastSystemError() { return Failure(); }

void NativeFile::Release() noexcept {
  if (owned_ && handle_ != kNoHandle) ::CloseHandle(handle_);
  handle_ = kNoHandle;
  owned_ = false;
}

// Opening never waits on Windows: a named pipe without a server fails at
// once, so `wait_for_writer` changes nothing. A folder opens too (backup
// semantics), so that reading it fails as "is a directory" as on POSIX.
NativeFile NativeFile::OpenForReading(const std::filesystem::path& path, bool /*wait_for_writer*/,
                                      std::error_code& error) {
  HANDLE handle = Open(path, GENERIC_READ, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, error);
  if (error) return {};
  return {handle, true};
}

// The process's handles are used as they are, without the C library and its
// text mode in between: bytes pass unchanged, and 0x1A is no end of file.
NativeFile NativeFile::StandardInput() { return {::GetStdHandle(STD_INPUT_HANDLE), false}; }
NativeFile NativeFile::StandardOutput() { return {::GetStdHandle(STD_OUTPUT_HANDLE), false}; }
NativeFile NativeFile::StandardError() { return {::GetStdHandle(STD_ERROR_HANDLE), false}; }
NativeFile NativeFile::Descriptor(int number) {
  if (number == 1) return StandardOutput();
  if (number == 2) return StandardError();
  return {};
}

NativeFile NativeFile::TerminalOfStandardError() {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  // Only a console has a mode; a file, a pipe and NUL have none.
  if (error == nullptr || error == INVALID_HANDLE_VALUE || !::GetConsoleMode(error, &mode)) {
    return {};
  }
  HANDLE own = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), error, ::GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return {own, true};
}

NativeFile NativeFile::UnnamedTemporary(std::error_code& error) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    error = Failure();
    return {};
  }
  // Deleted by the system when its last handle closes, however the process
  // ends; nobody else may open it meanwhile.
  for (int attempt = 0;; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::path(folder) / TemporaryName("morvelin-").append(".tmp");
    HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      error.clear();
      return {handle, true};
    }
    error = Failure();
    if (error != std::errc::file_exists || attempt == 100) return {};
  }
}

std::string NativeFile::TemporaryFolderText() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return "the temporary folder";
  return "the temporary folder (" + DisplayName(std::filesystem::path(folder)) + ")";
}

NativeFile NativeFile::CreateNew(const std::filesystem::path& path, std::error_code& error) {
  HANDLE handle = Open(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, error);
  if (error) return {};
  return {handle, true};
}

NativeFile NativeFile::OpenForWriting(const std::filesystem::path& path, std::error_code& error) {
  HANDLE handle = Open(path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, error);
  if (error) return {};
  return {handle, true};
}

NativeFile::Kind NativeFile::kind(std::error_code& error) const {
  ::SetLastError(NO_ERROR);
  const DWORD type = ::GetFileType(handle_);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
    error = Failure();
    return Kind::kOther;
  }
  error.clear();
  if (type != FILE_TYPE_DISK) return Kind::kOther;
  FILE_STANDARD_INFO info{};
  if (::GetFileInformationByHandleEx(handle_, FileStandardInfo, &info, sizeof info) == 0) {
    error = Failure();
    return Kind::kOther;
  }
  return info.Directory != 0 ? Kind::kDirectory : Kind::kRegular;
}

std::int64_t NativeFile::size(std::error_code& error) const {
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(handle_, &size) == 0) {
    error = Failure();
    return 0;
  }
  error.clear();
  return size.QuadPart;
}

std::size_t NativeFile::Read(std::span<std::uint8_t> into, std::error_code& error) {
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min(into.size(), kLargestTransfer));
  if (::ReadFile(handle_, into.data(), wanted, &got, nullptr) == 0) {
    // A pipe whose writer has gone has simply ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE) {
      error.clear();
      return 0;
    }
    error = Failure();
    return 0;
  }
  error.clear();
  return got;
}

void NativeFile::Write(std::string_view bytes, std::error_code& error) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
    if (::WriteFile(handle_, bytes.data(), count, &written, nullptr) == 0) {
      error = Failure();
      return;
    }
    bytes.remove_prefix(written);
  }
  error.clear();
}

void NativeFile::Seek(std::int64_t offset, std::error_code& error) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  if (::SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN) == 0) {
    error = Failure();
    return;
  }
  error.clear();
}

std::int64_t NativeFile::Position(std::error_code& error) const {
  LARGE_INTEGER position{};
  if (::SetFilePointerEx(handle_, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
    error = Failure();
    return 0;
  }
  error.clear();
  return position.QuadPart;
}

void NativeFile::Sync(std::error_code& error) {
  if (::FlushFileBuffers(handle_) == 0) {
    error = Failure();
    return;
  }
  error.clear();
}

void NativeFile::Close(std::error_code& error) {
  error.clear();
  if (!owned_ || handle_ == kNoHandle) return;
  if (::CloseHandle(handle_) == 0) error = Failure();
  handle_ = kNoHandle;
  owned_ = false;
}

}  // namespace morvelin::files
