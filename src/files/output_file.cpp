#include "files/output_file.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "envelope/conversion_error.h"
#include "files/native_file.h"

namespace morvelin::files {
namespace {

class StandardStream final : public OutputFile {
 public:
  StandardStream(NativeFile file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}

  const std::string& name() const override { return name_; }
  void Write(std::string_view bytes) override {
    std::error_code error;
    file_.Write(bytes, error);
    if (error) throw envelope::ConversionError::CannotWrite(name_, error);
  }
  void Commit() override {}
  void Discard() noexcept override {}

 private:
  NativeFile file_;
  std::string name_;
};

// As much of a held document as stays in memory; the rest waits in a
// temporary file. A pattern's document (131,072 points, about 4.6 MB)
// goes to the file: the converter stays within a few megabytes.
constexpr std::size_t kHeldInMemoryBytes = std::size_t{1} << 20;
constexpr std::size_t kCopyBlockBytes = std::size_t{256} * 1024;

class HeldStream final : public OutputFile {
 public:
  explicit HeldStream(std::unique_ptr<OutputFile> target) : target_(std::move(target)) {}
  HeldStream(const HeldStream&) = delete;
  HeldStream& operator=(const HeldStream&) = delete;
  ~HeldStream() override { Discard(); }

  const std::string& name() const override { return target_->name(); }

  void Write(std::string_view bytes) override {
    if (!spool_.is_open() && bytes.size() <= kHeldInMemoryBytes - kept_.size()) {
      // Room for all of it at once, touched only as it fills: growing would
      // copy what is held and hold it twice for a moment.
      kept_.reserve(kHeldInMemoryBytes);
      kept_.append(bytes);
      return;
    }
    std::error_code error;
    if (!spool_.is_open()) {
      spool_ = NativeFile::UnnamedTemporary(error);
      if (!error) spool_.Write(kept_, error);
      if (error) throw HoldFailed(error);
      kept_ = std::string();
    }
    spool_.Write(bytes, error);
    if (error) throw HoldFailed(error);
  }

  void Commit() override {
    if (!spool_.is_open()) {
      target_->Write(kept_);
    } else {
      std::error_code error;
      spool_.Seek(0, error);
      if (error) throw HoldFailed(error);
      const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyBlockBytes);
      for (;;) {
        const std::size_t got = spool_.Read({block.get(), kCopyBlockBytes}, error);
        if (error) throw HoldFailed(error);
        if (got == 0) break;
        target_->Write({reinterpret_cast<const char*>(block.get()), got});
      }
    }
    target_->Commit();
    Discard();
  }

  void Discard() noexcept override {
    kept_ = std::string();
    spool_ = NativeFile();
  }

 private:
  envelope::ConversionError HoldFailed(std::error_code error) const {
    return envelope::ConversionError::CannotWrite(
        name(), "cannot hold the document in a temporary file in " +
                    NativeFile::TemporaryFolderText() + ": " + envelope::ReasonText(error));
  }

  std::unique_ptr<OutputFile> target_;
  std::string kept_;
  NativeFile spool_;
};

}  // namespace

std::unique_ptr<OutputFile> OpenHeldStandardOutput(int descriptor) {
  return std::make_unique<HeldStream>(OpenDescriptorOutput(descriptor));
}

std::unique_ptr<OutputFile> OpenStandardOutput() {
  return std::make_unique<StandardStream>(NativeFile::StandardOutput(), "standard output");
}

std::optional<int> DescriptorNamedBy(const std::filesystem::path& path) {
#if defined(_WIN32)
  (void)path;
  return std::nullopt;
#else
  const std::string name = path.string();
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(folder)) continue;
    const std::string_view digits = std::string_view(name).substr(folder.size());
    int number = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
        digits.front() != '+' && number >= 0) {
      return number;
    }
  }
  return std::nullopt;
#endif
}

std::unique_ptr<OutputFile> OpenDescriptorOutput(int number) {
  if (number == 1) return OpenStandardOutput();
  if (number == 2) return OpenStandardError();
  return std::make_unique<StandardStream>(NativeFile::Descriptor(number),
                                          "descriptor " + std::to_string(number));
}

std::unique_ptr<OutputFile> OpenStandardError() {
  return std::make_unique<StandardStream>(NativeFile::StandardError(), "standard error");
}

std::unique_ptr<OutputFile> OpenTerminalOfStandardError() {
  NativeFile terminal = NativeFile::TerminalOfStandardError();
  if (!terminal.is_open()) return nullptr;
  return std::make_unique<StandardStream>(std::move(terminal), "standard error");
}

}  // namespace morvelin::files
