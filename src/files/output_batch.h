#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/output_file.h"
#include "files/replacement.h"

namespace morvelin::files {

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
  // Outputs not completed are dropped. The files go in as one step: the
  // signals that would end the process wait until the last is in place, and
  // when one cannot be placed, those placed before it are taken back and the
  // files they replaced put back, so that every target is as it was; then
  // ConversionError names that file. Only what no program can catch
  // (SIGKILL, a crash of the system) can come between.
  void Commit();

  // Refuses, before any output is opened, two of `paths` that name one
  // existing file, or one new file, by whatever names: a FIFO or a device
  // as well as a regular file.
  static void RefuseSameFile(std::span<const std::filesystem::path> paths);

 private:
  class Member;

  // The files opened so far, each with its output's name.
  std::unordered_map<TargetIdentity, std::string, TargetIdentityHash> targets_;
  std::unique_ptr<OutputFile> standard_output_;      // once complete
  std::vector<std::unique_ptr<Replacement>> files_;  // complete, in order
};

}  // namespace morvelin::files
