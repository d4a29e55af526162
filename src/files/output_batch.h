#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/output_file.h"

namespace morvelin::files {

struct TargetIdentity;

// The outputs of one run, put in place together. Each is written whole
// beside its target (or held, for standard output), and none takes its
// target's place before every one is complete, so a run that fails half way
// changes none of them. A batch that goes without Commit drops them all.
class OutputBatch {
 public:
  OutputBatch();
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;
  ~OutputBatch();

  // The file at `path`, written as OpenReplacement writes it; its Commit
  // only completes it, for the batch to put in place. Throws ConversionError
  // naming `path` when it is, by whatever name, a file that an output opened
  // before in this batch writes.
  std::unique_ptr<OutputFile> OpenReplacement(const std::filesystem::path& path);
  // Standard output (or another descriptor), which takes its bytes only when
  // the batch commits.
  std::unique_ptr<OutputFile> OpenHeldStandardOutput(int descriptor = 1);

  // Puts every completed output in place: standard output first, as the
  // likeliest to fail, then the files in the order they were opened.
  // Outputs not completed are dropped.
  void Commit();

 private:
  class Member;

  // The files opened so far, each with its output's name.
  std::vector<std::pair<TargetIdentity, std::string>> targets_;
  std::unique_ptr<OutputFile> standard_output_;     // once complete
  std::vector<std::unique_ptr<OutputFile>> files_;  // complete, in order
};

}  // namespace morvelin::files
