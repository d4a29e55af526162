#include "files/output_batch.h"

#include <functional>
#include <utility>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/replacement.h"

namespace morvelin::files {

// One output of the batch: written as its own, completed on Commit and
// handed to the batch, which alone puts it in place.
class OutputBatch::Member final : public OutputFile {
 public:
  using Completed = std::function<void(std::unique_ptr<OutputFile>)>;

  Member(std::unique_ptr<OutputFile> output, Replacement* replacement, Completed completed)
      : output_(std::move(output)), replacement_(replacement), completed_(std::move(completed)) {}

  const std::string& name() const override { return name_; }
  void Write(std::string_view bytes) override { output_->Write(bytes); }
  void Commit() override {
    if (replacement_ != nullptr) replacement_->Prepare();
    completed_(std::move(output_));
    replacement_ = nullptr;
  }
  void Discard() noexcept override {
    if (output_) output_->Discard();
  }

 private:
  std::unique_ptr<OutputFile> output_;
  std::string name_ = output_->name();
  Replacement* replacement_;  // the output, when it is a file
  Completed completed_;
};

OutputBatch::OutputBatch() = default;
OutputBatch::~OutputBatch() = default;

std::unique_ptr<OutputFile> OutputBatch::OpenReplacement(const std::filesystem::path& path) {
  std::unique_ptr<Replacement> file = NewReplacement(path);
  if (const std::optional<TargetIdentity>& identity = file->identity()) {
    for (const auto& [opened, name] : targets_) {
      if (opened == *identity) {
        throw envelope::ConversionError::CannotWrite(
            file->name(),
            "it is the same file as " + envelope::Quoted(name) + ", which this run writes too");
      }
    }
    targets_.emplace_back(*identity, file->name());
  }
  Replacement* replacement = file.get();
  return std::make_unique<Member>(
      std::move(file), replacement,
      [this](std::unique_ptr<OutputFile> completed) { files_.push_back(std::move(completed)); });
}

std::unique_ptr<OutputFile> OutputBatch::OpenHeldStandardOutput(int descriptor) {
  return std::make_unique<Member>(
      files::OpenHeldStandardOutput(descriptor), nullptr,
      [this](std::unique_ptr<OutputFile> completed) { standard_output_ = std::move(completed); });
}

void OutputBatch::Commit() {
  if (standard_output_) {
    standard_output_->Commit();
    standard_output_.reset();
  }
  for (std::unique_ptr<OutputFile>& file : files_) {
    file->Commit();
    file.reset();
  }
  files_.clear();
}

}  // namespace morvelin::files
