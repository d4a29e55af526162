#include "output_file.h"

#include <utility>

#include "conversion_error.h"
#include "native_file.h"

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
    if (error) throw ConversionError::CannotWrite(name_, error);
  }
  void Commit() override {}
  void Discard() noexcept override {}

 private:
  NativeFile file_;
  std::string name_;
};

}  // namespace

std::unique_ptr<OutputFile> OpenStandardOutput() {
  return std::make_unique<StandardStream>(NativeFile::StandardOutput(), "standard output");
}

std::unique_ptr<OutputFile> OpenStandardError() {
  return std::make_unique<StandardStream>(NativeFile::StandardError(), "standard error");
}

}  // namespace morvelin::files
