#include "output_file.h"

#include "conversion_error.h"
#include "native_file.h"

namespace morvelin::files {
namespace {

class StandardOutput final : public OutputFile {
 public:
  const std::string& name() const override { return name_; }
  void Write(std::string_view bytes) override {
    std::error_code error;
    file_.Write(bytes, error);
    if (error) throw ConversionError::CannotWrite(name_, error);
  }
  void Commit() override {}
  void Discard() noexcept override {}

 private:
  NativeFile file_ = NativeFile::StandardOutput();
  std::string name_ = "standard output";
};

}  // namespace

std::unique_ptr<OutputFile> OpenStandardOutput() { return std::make_unique<StandardOutput>(); }

}  // namespace morvelin::files
