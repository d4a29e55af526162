#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvelin::test_support {

// How to start the program under test.
struct ProcessSetup {
  std::vector<std::string> arguments;  // after the program name
  std::filesystem::path working_directory;
  std::filesystem::path standard_input = "/dev/null";
  // Empty: standard output is captured; otherwise it goes to this file.
  std::filesystem::path standard_output;
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of ours
  std::optional<mode_t> umask;
  std::optional<rlim_t> file_size_limit;  // with SIGXFSZ ignored, writes past it fail
  bool file_size_signal = false;          // SIGXFSZ left to end the program instead
  std::optional<int> closed_descriptor;   // 0, 1 or 2, closed before the program starts
  // Called with the child's process id while it runs, before it is waited for.
  std::function<void(pid_t)> while_running;
};

struct ProcessOutcome {
  int exit_status = -1;   // -1 when the process did not exit normally
  int signal = 0;         // the signal that ended it, if one did
  long peak_rss_kib = 0;  // the most memory it held at once
  std::string standard_output;
  std::string standard_error;
};

// Runs `program` to its end. The captured streams go through files in
// `capture_folder`, which must exist and be outside the working directory
// when a test looks at the working directory's files.
ProcessOutcome RunProcess(const std::filesystem::path& program, const ProcessSetup& setup,
                          const std::filesystem::path& capture_folder);

}  // namespace morvelin::test_support
