#include "files/output_batch.h"

#include <utility>

#include "envelope/conversion_error.h"
#include "files/display_name.h"

namespace morvelin::files {

// One output of the batch: written as its own, completed on Commit and
// handed to the batch, which alone puts it in place.
class OutputBatch::Member final : public OutputFile {
 public:
  // A file, which the batch places.
  Member(std::unique_ptr<Replacement> file, OutputBatch& batch)
      : name_(file->name()), file_(std::move(file)), batch_(batch) {}
  // Standard output, which the batch writes to first.
  Member(std::unique_ptr<OutputFile> held, OutputBatch& batch)
      : name_(held->name()), held_(std::move(held)), batch_(batch) {}

  const std::string& name() const override { return name_; }
  void Write(std::string_view bytes) override { file_ ? file_->Write(bytes) : held_->Write(bytes); }
  void Commit() override {
    if (file_) {
      file_->Prepare();
      batch_.files_.push_back(std::move(file_));
    } else if (held_) {
      batch_.standard_output_ = std::move(held_);
    }
  }
  void Discard() noexcept override {
    if (file_) file_->Discard();
    if (held_) held_->Discard();
  }

 private:
  std::string name_;
  std::unique_ptr<Replacement> file_;
  std::unique_ptr<OutputFile> held_;
  OutputBatch& batch_;
};

namespace {

envelope::ConversionError SameFile(const std::string& second, const std::string& first) {
  return envelope::ConversionError::CannotWrite(
      second, "it is the same file as " + envelope::Quoted(first) + ", which this run writes too");
}

}  // namespace

OutputBatch::OutputBatch() = default;
OutputBatch::~OutputBatch() = default;

std::unique_ptr<OutputFile> OutputBatch::OpenReplacement(const std::filesystem::path& path) {
  std::unique_ptr<Replacement> file = NewReplacement(path);
  if (const std::optional<TargetIdentity>& identity = file->identity()) {
    const auto [opened, added] = targets_.try_emplace(*identity, file->name());
    if (!added) throw SameFile(file->name(), opened->second);
  }
  return std::make_unique<Member>(std::move(file), *this);
}

std::unique_ptr<OutputFile> OutputBatch::OpenHeldStandardOutput(int descriptor) {
  return std::make_unique<Member>(files::OpenHeldStandardOutput(descriptor), *this);
}

void OutputBatch::RefuseSameFile(std::span<const std::filesystem::path> paths) {
  std::unordered_map<TargetIdentity, std::string, TargetIdentityHash> named;
  for (const std::filesystem::path& path : paths) {
    const std::string name = DisplayName(path);
    const std::optional<TargetIdentity> identity = IdentityOfTarget(path, name);
    if (!identity) continue;
    const auto [earlier, added] = named.try_emplace(*identity, name);
    if (!added) throw SameFile(name, earlier->second);
  }
}

void OutputBatch::Commit() {
  if (standard_output_) {
    standard_output_->Commit();
    standard_output_.reset();
  }
  const TerminationHeld held;
  std::size_t placed = 0;
  try {
    for (; placed < files_.size(); ++placed) files_[placed]->Place();
    for (const std::unique_ptr<Replacement>& file : files_) file->SyncPlaced();
  } catch (...) {
    if (placed < files_.size()) files_[placed]->PutBack();
    while (placed > 0) files_[--placed]->PutBack();
    throw;
  }
  for (const std::unique_ptr<Replacement>& file : files_) file->Settle();
  files_.clear();
}

}  // namespace morvelin::files
