#include "files/replacement.h"

#include <functional>
#include <utility>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/temporary_name.h"

namespace morvelin::files {

namespace fs = std::filesystem;

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

std::size_t TargetIdentityHash::operator()(const TargetIdentity& identity) const noexcept {
  const std::size_t numbers =
      std::hash<std::uint64_t>()(identity.device * 0x9E3779B97F4A7C15U ^ identity.file);
  return numbers ^ (std::hash<std::string>()(identity.name) << 1);
}

Replacement::Replacement(const fs::path& path) : name_(DisplayName(path)) {}

void Replacement::Write(std::string_view bytes) {
  std::error_code error;
  file_.Write(bytes, error);
  if (error) Fail(error);
}

void Replacement::Prepare() {
  if (prepared_) return;
  std::error_code error;
  if (!temporary_.empty()) {
    BeforeClose(file_);
    file_.Sync(error);
  }
  if (!error) file_.Close(error);
  if (error) Fail(error);
  prepared_ = true;
}

void Replacement::Commit() {
  Prepare();
  if (temporary_.empty()) return;
  if (const std::error_code error = PutInPlace(temporary_, target_)) Fail(error);
  temporary_.clear();
  Placed(target_);
}

void Replacement::Place() {
  Prepare();
  if (temporary_.empty()) return;
  if (const std::error_code error = KeepAside(target_, kept_)) Fail(error);
  if (const std::error_code error = PutInPlace(temporary_, target_)) {
    if (!kept_.empty()) Restore(kept_, target_);
    kept_.clear();
    Fail(error);
  }
  temporary_.clear();
  placed_ = true;
}

void Replacement::SyncPlaced() {
  if (placed_) Placed(target_);
}

void Replacement::PutBack() noexcept {
  if (!placed_) return;
  Restore(kept_, target_);
  kept_.clear();
  placed_ = false;
}

void Replacement::Settle() noexcept {
  if (!kept_.empty()) RemoveKept(kept_);
  kept_.clear();
}

void Replacement::Discard() noexcept {
  file_ = NativeFile();
  if (!temporary_.empty()) {
    RemoveGuarded(temporary_);
    temporary_.clear();
  }
}

void Replacement::Fail(std::error_code error) {
  Discard();
  throw envelope::ConversionError::CannotWrite(name_, error);
}

void Replacement::WriteInPlace(const fs::path& target) {
  std::error_code error;
  file_ = NativeFile::OpenForWriting(target, error);
  if (error) throw envelope::ConversionError::CannotWrite(name_, error);
}

void Replacement::WriteBeside(const fs::path& target) {
  target_ = target;
  const fs::path folder = FolderOf(target);
  for (int attempt = 0;; ++attempt) {
    fs::path candidate = folder / TemporaryName(".morvelin-");
    std::error_code error;
    file_ = CreateGuarded(candidate, error);
    if (!error) {
      temporary_ = std::move(candidate);
      return;
    }
    if (error != std::errc::file_exists || attempt == 100) {
      throw envelope::ConversionError::CannotWrite(name_, "cannot create a file in folder '" +
                                                              DisplayName(folder) +
                                                              "': " + envelope::ReasonText(error));
    }
  }
}

std::unique_ptr<OutputFile> OpenReplacement(const fs::path& path) { return NewReplacement(path); }

}  // namespace morvelin::files
