#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/child_process.h"

namespace morvelin::test_support {

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Every file and folder below `folder` with the files' contents: two equal
// snapshots mean nothing was created, removed or changed there.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder);

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Each test runs the converter in a fresh folder `work_` holding the inputs;
// captured streams go to `capture_`, beside it.
class ConverterFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The converter, in `work_`.
  ProcessOutcome Run(ProcessSetup setup);

  std::filesystem::path root_;
  std::filesystem::path work_;
  std::filesystem::path capture_;
};

}  // namespace morvelin::test_support
