#include "support/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>

#include "support/documents.h"

extern char** environ;

namespace morvelin::test_support {
namespace {

// Our environment with `overrides` replacing or adding variables.
std::vector<std::string> Environment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    bool overridden = false;
    for (const auto& [override_name, value] : overrides) overridden |= name == override_name;
    if (!overridden) variables.emplace_back(variable);
  }
  for (const auto& [name, value] : overrides) {
    variables.push_back(name);
    variables.back().append(1, '=').append(value);
  }
  return variables;
}

std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Between fork and exec only async-signal-safe calls are made; a failure
// ends the child with 127.
void Redirect(const char* path, int flags, int target) {
  const int fd = ::open(path, flags, 0644);
  if (fd < 0 || ::dup2(fd, target) < 0) ::_exit(127);
  ::close(fd);
}

}  // namespace

ProcessOutcome RunProcess(const std::filesystem::path& program, const ProcessSetup& setup,
                          const std::filesystem::path& capture_folder) {
  const std::filesystem::path out_path = capture_folder / "captured-stdout";
  const std::filesystem::path err_path = capture_folder / "captured-stderr";
  const std::filesystem::path& stdout_target =
      setup.standard_output.empty() ? out_path : setup.standard_output;

  // Everything the child needs is built before fork.
  std::vector<std::string> strings = {program.string()};
  strings.insert(strings.end(), setup.arguments.begin(), setup.arguments.end());
  const std::vector<char*> argv = NullTerminated(strings);
  std::vector<std::string> variables = Environment(setup.environment);
  const std::vector<char*> envp = NullTerminated(variables);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (!setup.working_directory.empty() && ::chdir(setup.working_directory.c_str()) != 0) {
      ::_exit(127);
    }
    Redirect(setup.standard_input.c_str(), O_RDONLY, 0);
    Redirect(stdout_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    Redirect(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    if (setup.closed_descriptor) ::close(*setup.closed_descriptor);
    if (setup.umask) ::umask(*setup.umask);
    // Whatever started the tests (a background job ignores interrupts), the
    // program meets the signals as a terminal would give them.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGXFSZ,
                        SIGVTALRM, SIGRTMIN}) {
      ::signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Signals that dump core would leave a core file in the working folder.
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0) ::_exit(127);
    if (setup.file_size_limit) {
      if (!setup.file_size_signal) ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  if (setup.while_running) setup.while_running(pid);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  ProcessOutcome outcome;
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (setup.standard_output.empty()) outcome.standard_output = ReadWholeFile(out_path);
  outcome.standard_error = ReadWholeFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}

}  // namespace morvelin::test_support
