#include "files/input_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"
#include "files/display_name.h"
#include "files/native_file.h"

namespace morvelin::files {
namespace {

// How much of a source of unknown size is kept in memory before the rest
// goes to a temporary file.
constexpr std::size_t kMemoryBytes = std::size_t{4} << 20;
constexpr std::size_t kCopyBlockBytes = std::size_t{256} * 1024;

std::int64_t Limit(std::int64_t max_bytes) { return std::max<std::int64_t>(max_bytes, 0); }

// Fills `into` from `file` unless the file ends first; returns how much it
// read.
std::size_t ReadFully(NativeFile& file, std::span<std::uint8_t> into, const std::string& name) {
  std::size_t used = 0;
  while (used < into.size()) {
    std::error_code error;
    const std::size_t got = file.Read(into.subspan(used), error);
    if (error) throw envelope::ConversionError::CannotRead(name, error);
    if (got == 0) break;
    used += got;
  }
  return used;
}

// A regular file read in place from `start` (where standard input was left,
// as `cat` reads it), or the temporary copy of another source.
class FileSource final : public envelope::ByteSource {
 public:
  FileSource(NativeFile file, std::string name, std::int64_t start, std::int64_t size)
      : file_(std::move(file)), name_(std::move(name)), start_(start), size_(size) {}

  const std::string& name() const override { return name_; }
  std::int64_t size() const override { return size_; }
  std::int64_t position() const override { return position_; }

  std::size_t Read(std::span<std::uint8_t> into) override {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(into.size()), size_ - position_));
    const std::size_t got = ReadFully(file_, into.first(wanted), name_);
    if (got < wanted)
      throw envelope::ConversionError::CannotRead(name_, "it shrank while it was read");
    position_ += static_cast<std::int64_t>(got);
    return got;
  }

  void Seek(std::int64_t offset) override {
    std::error_code error;
    file_.Seek(start_ + offset, error);
    if (error) throw envelope::ConversionError::CannotRead(name_, error);
    position_ = offset;
  }

 private:
  NativeFile file_;
  std::string name_;
  std::int64_t start_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// A small source, whole in memory: the first `size` bytes of `bytes`.
class KeptSource final : public envelope::ByteSource {
 public:
  KeptSource(std::unique_ptr<std::uint8_t[]> bytes, std::size_t size, std::string name)
      : bytes_(std::move(bytes)), source_({bytes_.get(), size}, std::move(name)) {}

  const std::string& name() const override { return source_.name(); }
  std::int64_t size() const override { return source_.size(); }
  std::int64_t position() const override { return source_.position(); }
  std::size_t Read(std::span<std::uint8_t> into) override { return source_.Read(into); }
  void Seek(std::int64_t offset) override { source_.Seek(offset); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  envelope::MemoryByteSource source_;
};

// Reads a source of unknown size to its end: in memory while it is small,
// then into an unnamed temporary file.
std::unique_ptr<envelope::ByteSource> Spool(NativeFile& source, const std::string& name,
                                            std::int64_t limit) {
  // One byte past the limit shows a source beyond it (no limit: as many as
  // memory keeps).
  const auto kept_at_most = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(kMemoryBytes), limit) +
      (limit < static_cast<std::int64_t>(kMemoryBytes) ? 1 : 0));
  // Not zeroed: the system then gives the memory only as the bytes arrive,
  // which keeps a small input from paying for all of it.
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kept_at_most);
  const std::span<std::uint8_t> kept(buffer.get(),
                                     ReadFully(source, {buffer.get(), kept_at_most}, name));
  if (kept.size() < kept_at_most) {
    return std::make_unique<KeptSource>(std::move(buffer), kept.size(), name);
  }
  if (static_cast<std::int64_t>(kept.size()) > limit) {
    throw envelope::ConversionError::TooLarge(name, std::nullopt, limit);
  }

  std::error_code error;
  NativeFile copy = NativeFile::UnnamedTemporary(error);
  const auto copy_failed = [&name](std::error_code reason) {
    return envelope::ConversionError::CannotRead(name, "cannot keep a temporary copy in " +
                                                           NativeFile::TemporaryFolderText() +
                                                           ": " + envelope::ReasonText(reason));
  };
  if (error) throw copy_failed(error);
  auto total = static_cast<std::int64_t>(kept.size());
  std::span<std::uint8_t> block = kept;
  while (!block.empty()) {
    copy.Write({reinterpret_cast<const char*>(block.data()), block.size()}, error);
    if (error) throw copy_failed(error);
    block = kept.first(std::min(kept.size(), kCopyBlockBytes));
    block = block.first(ReadFully(source, block, name));
    total += static_cast<std::int64_t>(block.size());
    if (total > limit) throw envelope::ConversionError::TooLarge(name, std::nullopt, limit);
  }
  copy.Seek(0, error);
  if (error) throw copy_failed(error);
  return std::make_unique<FileSource>(std::move(copy), name, 0, total);
}

NativeFile::Kind KindOf(const NativeFile& file, const std::string& name) {
  std::error_code error;
  const NativeFile::Kind kind = file.kind(error);
  if (error) throw envelope::ConversionError::CannotRead(name, error);
  if (kind == NativeFile::Kind::kDirectory) {
    throw envelope::ConversionError::CannotRead(name,
                                                std::make_error_code(std::errc::is_a_directory));
  }
  return kind;
}

std::unique_ptr<FileSource> InPlace(NativeFile file, const std::string& name, std::int64_t limit) {
  std::error_code error;
  const std::int64_t end = file.size(error);
  if (error) throw envelope::ConversionError::CannotRead(name, error);
  const std::int64_t start = std::min(file.Position(error), end);
  if (error) throw envelope::ConversionError::CannotRead(name, error);
  const std::int64_t size = end - start;
  if (size > limit) throw envelope::ConversionError::TooLarge(name, size, limit);
  return std::make_unique<FileSource>(std::move(file), name, start, size);
}

std::unique_ptr<envelope::ByteSource> Open(NativeFile file, const std::string& name,
                                           std::int64_t max_bytes) {
  if (KindOf(file, name) != NativeFile::Kind::kRegular) return Spool(file, name, Limit(max_bytes));
  return InPlace(std::move(file), name, Limit(max_bytes));
}

}  // namespace

std::unique_ptr<envelope::ByteSource> OpenInput(const std::filesystem::path& path,
                                                std::int64_t max_bytes) {
  const std::string name = DisplayName(path);
  std::error_code error;
  NativeFile file = NativeFile::OpenForReading(path, true, error);
  if (error) throw envelope::ConversionError::CannotOpen(name, error);
  return Open(std::move(file), name, max_bytes);
}

std::unique_ptr<envelope::ByteSource> OpenStandardInput(std::int64_t max_bytes) {
  return Open(NativeFile::StandardInput(), "standard input", max_bytes);
}

std::vector<std::uint8_t> LoadWholeFile(const std::filesystem::path& path, std::int64_t max_bytes) {
  const std::string name = DisplayName(path);
  std::error_code error;
  NativeFile file = NativeFile::OpenForReading(path, false, error);
  if (error) throw envelope::ConversionError::CannotOpen(name, error);
  if (KindOf(file, name) != NativeFile::Kind::kRegular) {
    throw envelope::ConversionError::CannotRead(
        name, "not a regular file (a pipe, a device or a socket)");
  }
  const std::unique_ptr<FileSource> source = InPlace(std::move(file), name, Limit(max_bytes));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source->size()));
  source->Read(bytes);
  return bytes;
}

}  // namespace morvelin::files
