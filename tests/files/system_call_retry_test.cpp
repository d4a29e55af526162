// The file layer's reads, writes and draws of unpredictable bytes as the
// system may answer them: cut short at any count, or interrupted by a signal
// before anything moved. This program is linked with --wrap=read,
// --wrap=write and --wrap=getrandom, so every read(), write() and
// getrandom() in the file layer comes here first, where a script decides
// what the call gets.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "envelope/byte_source.h"
#include "files/file_bytes.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/temporary_name.h"

namespace {

// One answer of the system: an interrupt before anything moved (EINTR), or
// at most `most` bytes.
struct Step {
  bool interrupt = false;
  std::size_t most = 0;
};

// What this thread's calls get, in turn and over again; the other threads'
// calls (the test's own writer) go through untouched.
struct Script {
  std::vector<Step> steps;
  std::size_t next = 0;
  std::int64_t interrupts = 0;
  std::int64_t short_counts = 0;
};
thread_local Script* t_reads = nullptr;
thread_local Script* t_writes = nullptr;
thread_local Script* t_draws = nullptr;

// What this thread's getrandom() hands out while t_draws is set, in turn,
// instead of the system's bytes.
struct Stream {
  std::vector<unsigned char> bytes;
  std::size_t next = 0;
};
thread_local Stream* t_stream = nullptr;

// Applies the next step of `script` to a call for `count` bytes: false when
// the call is to fail with EINTR, otherwise the count to pass on.
bool Apply(Script* script, std::size_t& count) {
  if (script == nullptr || script->steps.empty()) return true;
  const Step step = script->steps[script->next++ % script->steps.size()];
  if (step.interrupt) {
    ++script->interrupts;
    errno = EINTR;
    return false;
  }
  if (step.most < count) {
    ++script->short_counts;
    count = step.most;
  }
  return true;
}

}  // namespace

// The linker's --wrap gives these their reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
ssize_t __real_read(int fd, void* into, std::size_t count);
ssize_t __real_write(int fd, const void* bytes, std::size_t count);
ssize_t __real_getrandom(void* into, std::size_t count, unsigned flags);

ssize_t __wrap_read(int fd, void* into, std::size_t count) {
  if (!Apply(t_reads, count)) return -1;
  return __real_read(fd, into, count);
}

ssize_t __wrap_write(int fd, const void* bytes, std::size_t count) {
  if (!Apply(t_writes, count)) return -1;
  return __real_write(fd, bytes, count);
}

ssize_t __wrap_getrandom(void* into, std::size_t count, unsigned flags) {
  if (t_draws == nullptr || t_stream == nullptr) return __real_getrandom(into, count, flags);
  if (!Apply(t_draws, count)) return -1;
  const std::size_t left = t_stream->bytes.size() - t_stream->next;
  if (count > left) {
    ADD_FAILURE() << "the name drew more bytes than the stream holds";
    count = left;
  }
  std::memcpy(into, t_stream->bytes.data() + t_stream->next, count);
  t_stream->next += count;
  return static_cast<ssize_t>(count);
}
}
// NOLINTEND(bugprone-reserved-identifier)

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct RetryCase {
  const char* name;
  std::vector<Step> steps;
  friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

class SystemCallRetry : public testing::TestWithParam<RetryCase> {
 protected:
  void SetUp() override {
    folder_ = NewFolder();
    reads_.steps = GetParam().steps;
    writes_.steps = GetParam().steps;
    draws_.steps = GetParam().steps;
  }
  void TearDown() override {
    t_reads = nullptr;
    t_writes = nullptr;
    t_draws = nullptr;
    t_stream = nullptr;
    fs::remove_all(folder_);
  }

  // From here on, this thread's reads and writes follow the case's script.
  void Interfere() {
    t_reads = &reads_;
    t_writes = &writes_;
  }

  fs::path folder_;
  Script reads_;
  Script writes_;
  Script draws_;
};

TEST_P(SystemCallRetry, RegularFileIsReadWhole) {
  const std::string bytes = Pattern(300'000);
  std::ofstream(folder_ / "in.raw", std::ios::binary) << bytes;

  Interfere();
  const std::unique_ptr<envelope::ByteSource> source = OpenInput(folder_ / "in.raw", 1 << 20);
  const std::string got = ReadAll(*source);
  t_reads = nullptr;

  EXPECT_EQ(got, bytes);
  EXPECT_GT(reads_.interrupts + reads_.short_counts, 0) << "the script never came into play";
}

// A pipe is read to its end first, its first megabytes kept in memory and
// the rest written to a temporary copy: both loops meet the script.
TEST_P(SystemCallRetry, PipeIsReadWholeThroughItsTemporaryCopy) {
  const std::string bytes = Pattern((std::size_t{5} << 20) + 12'345);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = ::write(ends[1], bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) break;
      done += static_cast<std::size_t>(written);
    }
    ::close(ends[1]);
  });

  // Whatever the reader does, the writer gets to its end before it is
  // waited for.
  const auto drain_and_join = [&] {
    t_reads = nullptr;
    t_writes = nullptr;
    std::vector<char> rest(65'536);
    while (::read(ends[0], rest.data(), rest.size()) > 0) {
    }
    writer.join();
    ::close(ends[0]);
  };
  Interfere();
  std::string got;
  try {
    const std::unique_ptr<envelope::ByteSource> source =
        OpenInput("/proc/self/fd/" + std::to_string(ends[0]), std::int64_t{1} << 30);
    got = ReadAll(*source);
  } catch (...) {
    drain_and_join();
    throw;
  }
  drain_and_join();

  EXPECT_EQ(got, bytes);
  EXPECT_GT(reads_.interrupts + reads_.short_counts, 0) << "the script never came into play";
  EXPECT_GT(writes_.interrupts + writes_.short_counts, 0) << "the copy was never written";
}

TEST_P(SystemCallRetry, OutputIsWrittenWhole) {
  const std::string bytes = Pattern(200'000);

  Interfere();
  const std::unique_ptr<OutputFile> output = OpenReplacement(folder_ / "out.xml");
  for (std::size_t at = 0; at < bytes.size(); at += 65'536) {
    output->Write(std::string_view(bytes).substr(at, 65'536));
  }
  output->Commit();
  t_writes = nullptr;

  EXPECT_EQ(ReadFile(folder_ / "out.xml"), bytes);
  EXPECT_GT(writes_.interrupts + writes_.short_counts, 0) << "the script never came into play";
}

// Bytes from 248 on would make the first eight of the 62 letters likelier:
// they are drawn again, and the six after them, 0 to 5, name A to F.
TEST_P(SystemCallRetry, TemporaryNameUsesEveryByteItDrawsAndSkipsUnevenOnes) {
  Stream stream{.bytes = {255, 254, 253, 252, 251, 250, 249, 248, 0, 1, 2, 3, 4, 5}};
  stream.bytes.resize(stream.bytes.size() + 256, 61);

  t_stream = &stream;
  t_draws = &draws_;
  const std::string name = TemporaryName("tmp-");
  t_draws = nullptr;

  EXPECT_EQ(name, "tmp-ABCDEF");
  EXPECT_GT(draws_.interrupts + draws_.short_counts, 0) << "the script never came into play";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SystemCallRetry,
    testing::Values(RetryCase{"EveryOtherCallInterrupted", {{.interrupt = true}, {.most = 65'536}}},
                    RetryCase{"OneByteAtATime", {{.most = 1}, {.most = 70'000}}},
                    RetryCase{"ShortAndInterruptedInTurn",
                              {{.interrupt = true},
                               {.most = 7},
                               {.interrupt = true},
                               {.interrupt = true},
                               {.most = 4'099}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvelin::files
