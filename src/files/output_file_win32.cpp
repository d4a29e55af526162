#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/native_file.h"
#include "files/replacement.h"
#include "files/temporary_name.h"

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

// The temporary files that Ctrl-C, Ctrl-Break or closing the console must
// not leave behind: a run keeps each of its outputs complete beside its
// target until all of them are, so there may be many. Windows runs console
// handlers on a thread of their own, and a handler reaches nothing but
// process-wide state, so this is that state, behind a lock.
struct PendingTemporaries {
  // Recursive: a batch holds the events over all its placing, and each
  // file's own step holds them again.
  std::recursive_mutex lock;
  std::vector<std::wstring> paths;
  bool removed = false;  // an event removed them all
};

PendingTemporaries& Pending() {
  static PendingTemporaries pending;
  return pending;
}

// The temporary files were created sharing deletion, so they can go while
// still open: they disappear when the process ends.
BOOL WINAPI RemoveTemporaries(DWORD /*event*/) {
  PendingTemporaries& pending = Pending();
  const std::lock_guard hold(pending.lock);
  for (const std::wstring& path : pending.paths) ::DeleteFileW(path.c_str());
  if (!pending.paths.empty()) pending.removed = true;
  pending.paths.clear();
  // The next handler, the system's in the end, finishes the process as it
  // would have without us.
  return FALSE;
}

// Keeps the console's control events waiting while it lives, so that the
// temporary files and what the handler knows of them change together. The
// handler is installed once and for all: it does nothing while no file is
// pending, and adding or removing it while an event is handled could wait on
// that event.
class InterruptsHeld {
 public:
  InterruptsHeld() : hold_(Pending().lock) {
    static const bool installed = ::SetConsoleCtrlHandler(RemoveTemporaries, TRUE) != 0;
    static_cast<void>(installed);
  }

  // Whether an event has removed the pending files.
  bool removed() const { return Pending().removed; }
  void Remember(const fs::path& path) const { Pending().paths.push_back(path.native()); }
  void Forget(const fs::path& path) const { std::erase(Pending().paths, path.native()); }

 private:
  std::lock_guard<std::recursive_mutex> hold_;
};

// What the output's name leads to.
struct Target {
  fs::path path;
  bool exists = false;
  DWORD type = FILE_TYPE_UNKNOWN;  // as GetFileType gives it
  DWORD attributes = 0;
  std::optional<TargetIdentity> identity;
};

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and number of the file or folder open as `handle`; none where
// the file system does not tell them.
std::optional<TargetIdentity> IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
  return TargetIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                        {}};
}

// A new file's identity: its folder's, and its name in capitals, as the
// file system compares names.
std::optional<TargetIdentity> NewFileIdentity(const fs::path& path) {
  const Handle folder(::CreateFileW(FolderOf(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.valid()) return std::nullopt;
  std::optional<TargetIdentity> identity = IdentityOf(folder.get());
  std::wstring name = path.filename().native();
  if (!identity || name.empty()) return std::nullopt;
  const int size = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(),
                                   static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr, 0);
  std::wstring capitals(static_cast<std::size_t>(size), L'\0');
  if (size == 0 || ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.c_str(),
                                   static_cast<int>(name.size()), capitals.data(), size, nullptr,
                                   nullptr, 0) == 0) {
    return std::nullopt;
  }
  identity->name = DisplayName(fs::path(capitals));
  return identity;
}

// The file behind `path`, through symbolic links, looked at without opening
// it for reading or writing.
Target Resolve(const fs::path& path, const std::string& name) {
  Target target;
  target.path = path;
  const Handle probe(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!probe.valid()) {
    const DWORD failure = ::GetLastError();
    if (failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND) {
      throw envelope::ConversionError::CannotWrite(name, LastSystemError());
    }
    const DWORD own = ::GetFileAttributesW(path.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      throw envelope::ConversionError::CannotWrite(name,
                                                   "it is a link to a file that does not exist");
    }
    target.identity = NewFileIdentity(path);
    return target;  // a new file; a missing folder fails as the file is created
  }
  target.exists = true;
  target.type = ::GetFileType(probe.get());
  if (target.type == FILE_TYPE_DISK) target.identity = IdentityOf(probe.get());
  FILE_BASIC_INFO info{};
  if (target.type == FILE_TYPE_DISK) {
    if (::GetFileInformationByHandleEx(probe.get(), FileBasicInfo, &info, sizeof info) == 0) {
      throw envelope::ConversionError::CannotWrite(name, LastSystemError());
    }
    target.attributes = info.FileAttributes;
  }
  // Through a link, the file it leads to is replaced, not the link.
  const DWORD own = ::GetFileAttributesW(path.c_str());
  if (target.type == FILE_TYPE_DISK && own != INVALID_FILE_ATTRIBUTES &&
      (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          ::GetFinalPathNameByHandleW(probe.get(), final_path.data(),
                                      static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
      if (length == 0) throw envelope::ConversionError::CannotWrite(name, LastSystemError());
      if (length < final_path.size()) {
        final_path.resize(length);
        break;
      }
      final_path.resize(length);
    }
    target.path = final_path;
  }
  return target;
}

// The attributes a replacement takes over; the others describe the file
// system's handling of the old file, or could not be set.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class WindowsReplacement final : public Replacement {
 public:
  explicit WindowsReplacement(const fs::path& path) : Replacement(path) {
    const Target target = Resolve(path, name());
    if (target.exists && (target.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw envelope::ConversionError::CannotWrite(name(),
                                                   std::make_error_code(std::errc::is_a_directory));
    }
    if (target.exists && target.type != FILE_TYPE_DISK) {
      WriteInPlace(target.path);
      return;
    }
    if (target.exists) RefuseUnlessWritable(target);
    if (target.identity) set_identity(*target.identity);
    exists_ = target.exists;
    // A new file gets the attributes of any new file, and the folder's
    // permissions as the system gives them to it.
    attributes_ = target.exists ? (target.attributes & kKeptAttributes) : 0;
    WriteBeside(target.path);
    SetAttributes(file(), FILE_ATTRIBUTE_HIDDEN);
  }

  WindowsReplacement(const WindowsReplacement&) = delete;
  WindowsReplacement& operator=(const WindowsReplacement&) = delete;
  ~WindowsReplacement() override { Discard(); }

 private:
  // Created and remembered as one step, so that no event comes between.
  NativeFile CreateGuarded(const fs::path& path, std::error_code& error) override {
    const InterruptsHeld held;
    NativeFile file = NativeFile::CreateNew(path, error);
    if (!error) held.Remember(path);
    return file;
  }

  // Shown again, with the replaced file's attributes.
  void BeforeClose(NativeFile& temporary) override {
    SetAttributes(temporary, attributes_ == 0 ? FILE_ATTRIBUTE_NORMAL : attributes_);
  }

  // Moved and forgotten as one step: an event in between would remove
  // whatever next took the temporary's name.
  std::error_code PutInPlace(const fs::path& temporary, const fs::path& target) override {
    const InterruptsHeld held;
    if (held.removed()) return std::make_error_code(std::errc::interrupted);
    const std::error_code error = Move(temporary, target);
    if (!error) held.Forget(temporary);
    return error;
  }

  void RemoveGuarded(const fs::path& temporary) noexcept override {
    const InterruptsHeld held;
    ::DeleteFileW(temporary.c_str());
    held.Forget(temporary);
  }

  // An existing file is replaced keeping its permissions and other
  // properties; a new one is moved into place, through to the disk. Either
  // way the name holds the old file or the new one, never a part.
  std::error_code Move(const fs::path& temporary, const fs::path& target) const {
    // The system's ReplaceFileW of wine takes only full paths.
    const fs::path from = fs::absolute(temporary);
    const fs::path to = fs::absolute(target);
    if (exists_) {
      if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr) != 0) {
        return {};
      }
      // Only when the system could not carry the old file's properties over
      // does the replacement still go in, as a new file would.
      const DWORD failure = ::GetLastError();
      if (failure != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
          failure != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        return LastSystemError();
      }
    }
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
      return LastSystemError();
    }
    return {};
  }

  // As the shell's ">" would: a read-only file, or one the user's rights do
  // not let them write, is refused.
  void RefuseUnlessWritable(const Target& target) const {
    if ((target.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      throw envelope::ConversionError::CannotWrite(name(), LastSystemError());
    }
    const Handle writable(::CreateFileW(target.path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writable.valid()) throw envelope::ConversionError::CannotWrite(name(), LastSystemError());
  }

  void SetAttributes(NativeFile& temporary, DWORD attributes) {
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes;
    if (::SetFileInformationByHandle(temporary.native_handle(), FileBasicInfo, &info,
                                     sizeof info) == 0) {
      Fail(LastSystemError());
    }
  }

  // A hard link keeps the replaced file whole; where the volume has none
  // (FAT), the file itself moves aside.
  std::error_code KeepAside(const fs::path& target, fs::path& kept) override {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD failure = ::GetLastError();
      if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return {};
      return LastSystemError();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::make_error_code(std::errc::is_a_directory);
    }
    for (int attempt = 0;; ++attempt) {
      const fs::path aside = FolderOf(target) / TemporaryName(".morvelin-");
      if (::CreateHardLinkW(aside.c_str(), target.c_str(), nullptr) != 0 ||
          (::GetLastError() != ERROR_ALREADY_EXISTS &&
           ::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH) != 0)) {
        kept = aside;
        return {};
      }
      const DWORD failure = ::GetLastError();
      if ((failure != ERROR_ALREADY_EXISTS && failure != ERROR_FILE_EXISTS) || attempt == 100) {
        return LastSystemError();
      }
    }
  }

  void Restore(const fs::path& kept, const fs::path& target) noexcept override {
    if (kept.empty()) {
      ::DeleteFileW(target.c_str());
      return;
    }
    ::MoveFileExW(kept.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    ::DeleteFileW(kept.c_str());
  }

  void RemoveKept(const fs::path& kept) noexcept override { ::DeleteFileW(kept.c_str()); }

  bool exists_ = false;
  DWORD attributes_ = 0;
};

}  // namespace

QuietStandardError::QuietStandardError() {
  const int nowhere = ::_open("NUL", _O_WRONLY);
  if (nowhere < 0) return;
  saved_ = ::_dup(2);
  if (saved_ >= 0 && ::_dup2(nowhere, 2) != 0) {
    ::_close(saved_);
    saved_ = -1;
  }
  ::_close(nowhere);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  ::_dup2(saved_, 2);
  ::_close(saved_);
}

struct TerminationHeld::Held {
  InterruptsHeld events;
};

TerminationHeld::TerminationHeld() : held_(std::make_unique<Held>()) {}
TerminationHeld::~TerminationHeld() = default;

std::optional<TargetIdentity> IdentityOfTarget(const std::filesystem::path& path,
                                               const std::string& name) {
  return Resolve(path, name).identity;
}

std::unique_ptr<Replacement> NewReplacement(const std::filesystem::path& path) {
  return std::make_unique<WindowsReplacement>(path);
}

}  // namespace morvelin::files
