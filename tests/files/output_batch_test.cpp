// A batch's outputs as one set, whatever comes while they go into place: a
// signal, a rename the system refuses, a second signal while the first
// cleans up, a folder moved meanwhile. This program is linked with
// --wrap=rename, --wrap=renameat, --wrap=unlink and --wrap=unlinkat, so that
// those calls of the file layer come here first, where the test decides at
// which call the signal comes or the rename fails: nothing depends on timing.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "files/output_batch.h"
#include "files/temporary_name.h"

// The linker's names for the wrapped calls.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
int __real_rename(const char* from, const char* to);
int __real_renameat(int from_folder, const char* from, int to_folder, const char* to);
int __real_unlink(const char* path);
int __real_unlinkat(int folder, const char* path, int flags);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// What the k-th rename of the file layer meets.
enum class Fault { kNone, kSignal, kFailure };
Fault g_fault = Fault::kNone;
int g_fault_at = 0;
int g_renames = 0;
// Whether the next removal raises a second SIGTERM first.
volatile sig_atomic_t g_signal_on_removal = 0;

// True when this call is to fail.
bool Rename() {
  if (g_fault == Fault::kNone || ++g_renames != g_fault_at) return false;
  if (g_fault == Fault::kSignal) {
    ::raise(SIGTERM);
    return false;
  }
  errno = EIO;
  return true;
}

void Removal() {
  if (g_signal_on_removal != 0) {
    g_signal_on_removal = 0;
    ::raise(SIGTERM);
  }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" int __wrap_rename(const char* from, const char* to) {
  return Rename() ? -1 : __real_rename(from, to);
}
extern "C" int __wrap_renameat(int from_folder, const char* from, int to_folder, const char* to) {
  return Rename() ? -1 : __real_renameat(from_folder, from, to_folder, to);
}
extern "C" int __wrap_unlink(const char* path) {
  Removal();
  return __real_unlink(path);
}
extern "C" int __wrap_unlinkat(int folder, const char* path, int flags) {
  Removal();
  return __real_unlinkat(folder, path, flags);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "old\n";
const std::string kNew = "<Envelope>new</Envelope>\n";
// Half of the set was there before the run, half is new.
const std::vector<std::string> kNames = {"p-1.xml", "p-1.svg", "p-2.xml",
                                         "p-2.svg", "p-3.xml", "p-3.svg"};
constexpr bool kExistedBefore[] = {true, false, true, false, true, false};

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = Contents(entry.path());
  }
  return files;
}

std::map<std::string, std::string> OldSet() {
  std::map<std::string, std::string> set;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kExistedBefore[i]) set[kNames[i]] = kOld;
  }
  return set;
}

std::map<std::string, std::string> NewSet() {
  std::map<std::string, std::string> set;
  for (const std::string& name : kNames) set[name] = kNew;
  return set;
}

class OutputBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    for (;;) {
      dir_ = fs::temp_directory_path() / TemporaryName("morvelin-batch-test-");
      if (fs::create_directory(dir_)) break;
    }
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (kExistedBefore[i]) std::ofstream(dir_ / kNames[i], std::ios::binary) << kOld;
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opens and completes every output of the set in `folder`, into `batch`.
  static void WriteSet(OutputBatch& batch, const fs::path& folder) {
    for (const std::string& name : kNames) {
      const std::unique_ptr<OutputFile> output = batch.OpenReplacement(folder / name);
      output->Write(kNew);
      output->Commit();
    }
  }

  // Runs `body` in a child process and gives how it ended.
  template <typename Body>
  static int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGTERM, SIG_DFL);
      body();
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }

  fs::path dir_;
};

// Which rename of the set's six meets the fault.
struct AtCall {
  const char* what;
  int call;
  friend void PrintTo(const AtCall& c, std::ostream* os) { *os << c.what; }
};

const auto kCalls = testing::Values(AtCall{"First", 1}, AtCall{"Middle", 4}, AtCall{"Last", 6});
const auto kCallName = [](const auto& info) { return std::string(info.param.what); };

class SignalWhilePlacing : public OutputBatchTest, public testing::WithParamInterface<AtCall> {};

// A termination that comes while the outputs go into place waits until the
// last is there: the process dies of it with the whole new set in place,
// and nothing else left.
TEST_P(SignalWhilePlacing, LandsAfterTheLastOutputIsInPlace) {
  const int status = InChild([this] {
    OutputBatch batch;
    WriteSet(batch, dir_);
    g_fault = Fault::kSignal;
    g_fault_at = GetParam().call;
    g_renames = 0;
    batch.Commit();
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Files(dir_), NewSet());
}

INSTANTIATE_TEST_SUITE_P(Renames, SignalWhilePlacing, kCalls, kCallName);

class RefusedRename : public OutputBatchTest, public testing::WithParamInterface<AtCall> {};

// A rename the system refuses takes back the outputs placed before it and
// puts back the files they replaced: every target is as it was, and the
// error names the output that could not go in.
TEST_P(RefusedRename, PutsTheEarlierSetBack) {
  const AtCall& c = GetParam();
  {
    OutputBatch batch;
    WriteSet(batch, dir_);
    g_fault = Fault::kFailure;
    g_fault_at = c.call;
    g_renames = 0;
    try {
      batch.Commit();
      ADD_FAILURE() << "the batch committed";
    } catch (const envelope::ConversionError& error) {
      EXPECT_EQ(error.file(), DisplayName(dir_ / kNames[static_cast<std::size_t>(c.call) - 1]));
      EXPECT_EQ(error.reason(), "Input/output error");
    }
    g_fault = Fault::kNone;
  }
  EXPECT_EQ(Files(dir_), OldSet());
}

INSTANTIATE_TEST_SUITE_P(Renames, RefusedRename, kCalls, kCallName);

// A second termination while the first removes the outputs (a second
// Ctrl-C, `timeout` sending its signal twice) waits until every one is gone.
TEST_F(OutputBatchTest, SecondSignalDuringTheCleanUpLeavesNoTemporary) {
  const int status = InChild([this] {
    OutputBatch batch;
    WriteSet(batch, dir_);
    g_signal_on_removal = 1;
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Files(dir_), OldSet());
}

struct MovedFolderCase {
  const char* what;
  bool signal;  // ended by a signal, or the batch dropped
  friend void PrintTo(const MovedFolderCase& c, std::ostream* os) { *os << c.what; }
};

class MovedFolder : public OutputBatchTest, public testing::WithParamInterface<MovedFolderCase> {};

// The outputs are found in their folder after it moved: a run that fails or
// is ended leaves none of them there.
TEST_P(MovedFolder, KeepsNoTemporary) {
  const MovedFolderCase& c = GetParam();
  const fs::path before = dir_ / "out";
  const fs::path moved = dir_ / "moved";
  fs::create_directory(before);
  std::ofstream(before / "p-1.xml", std::ios::binary) << kOld;
  const int status = InChild([&] {
    OutputBatch batch;
    for (const std::string& name : kNames) {
      const std::unique_ptr<OutputFile> output = batch.OpenReplacement(before / name);
      output->Write(kNew);
      output->Commit();
    }
    fs::rename(before, moved);
    if (c.signal) ::raise(SIGTERM);
  });
  EXPECT_EQ(WIFSIGNALED(status) != 0, c.signal) << status;
  EXPECT_EQ(Files(moved), (std::map<std::string, std::string>{{"p-1.xml", kOld}}));
}

INSTANTIATE_TEST_SUITE_P(Endings, MovedFolder,
                         testing::Values(MovedFolderCase{"Signal", true},
                                         MovedFolderCase{"BatchDropped", false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace morvelin::files
