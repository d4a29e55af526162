#include "files/input_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "envelope/conversion_error.h"
#include "envelope/conversion_run.h"
#include "files/display_name.h"
#include "files/file_bytes.h"
#include "files/temporary_name.h"

namespace morvelin::files {
namespace {

namespace fs = std::filesystem;

class InputFileTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = NewFolder(); }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A pipe with a name, whose writer sends `bytes` and closes: a FIFO, or on
  // Windows a named pipe.
  fs::path Fifo(const std::string& bytes) {
#if defined(_WIN32)
    fs::path path = fs::path(L"\\\\.\\pipe") / TemporaryName("morvelin-files-test-");
    HANDLE pipe = ::CreateNamedPipeW(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, 65536, 65536, 0, nullptr);
    EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    writer_ = std::jthread([pipe, bytes] {
      if (::ConnectNamedPipe(pipe, nullptr) != 0 || ::GetLastError() == ERROR_PIPE_CONNECTED) {
        DWORD written = 0;
        ::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // Closing drops what the reader has not read yet; wait until it has.
        ::FlushFileBuffers(pipe);
      }
      ::CloseHandle(pipe);
    });
#else
    fs::path path = dir_ / "stream";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    writer_ = std::jthread([path, bytes] { std::ofstream(path, std::ios::binary) << bytes; });
#endif
    return path;
  }

  fs::path dir_;
  std::jthread writer_;
};

// Sources of unknown size are kept in memory up to 4 MiB and in a temporary
// file beyond; either way the bytes come back whole, in order, and the size
// is known before the first read.
class UnknownSizeSource : public InputFileTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(UnknownSizeSource, GivesEveryByteWithItsSizeKnownFirst) {
  const std::string bytes = Pattern(GetParam());
  const std::unique_ptr<envelope::ByteSource> source =
      OpenInput(Fifo(bytes), envelope::kLargestSampleFileBytes);
  writer_.join();
  EXPECT_EQ(source->size(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(ReadAll(*source), bytes);
  source->Seek(3);
  std::uint8_t byte = 0;
  ASSERT_EQ(source->Read({&byte, 1}), 1u);
  EXPECT_EQ(byte, static_cast<std::uint8_t>(bytes[3]));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UnknownSizeSource,
                         testing::Values(std::size_t{5}, (std::size_t{4} << 20) - 1,
                                         std::size_t{4} << 20, (std::size_t{4} << 20) + 1,
                                         std::size_t{9'000'001}));

struct LimitCase {
  const char* name;
  bool through_fifo;
  std::size_t size;
  std::int64_t limit;
  const char* reason;  // empty: accepted
  friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class Limit : public InputFileTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(Limit, RefusesOnlyWhatPassesIt) {
  const LimitCase& c = GetParam();
  const std::string bytes = Pattern(c.size);
  const fs::path path = c.through_fifo ? Fifo(bytes) : Write("sample.raw", bytes);
  try {
    const std::unique_ptr<envelope::ByteSource> source = OpenInput(path, c.limit);
    EXPECT_STREQ(c.reason, "") << "accepted";
    EXPECT_EQ(ReadAll(*source), bytes);
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.reason(), c.reason);
    EXPECT_EQ(error.file(), DisplayName(path));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, Limit,
    testing::Values(LimitCase{"FileAtTheLimit", false, 1000, 1000, ""},
                    LimitCase{"FileOverTheLimit", false, 1001, 1000,
                              "too large: 1001 bytes, the limit is 1000 bytes"},
                    LimitCase{"FileOfManyBlocks", false, 9'000'001,
                              envelope::kLargestSampleFileBytes, ""},
                    LimitCase{"SmallFifoAtTheLimit", true, 1000, 1000, ""},
                    LimitCase{"SmallFifoOverTheLimit", true, 1001, 1000,
                              "too large: more than 1000 bytes, the limit is 1000 bytes"},
                    LimitCase{"SpooledFifoAtTheLimit", true, 5'000'000, 5'000'000, ""},
                    LimitCase{"SpooledFifoOverTheLimit", true, 5'000'001, 5'000'000,
                              "too large: more than 5000000 bytes, the limit is 5000000 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is taken when the file is opened: what it gains later is not
// read, what it loses is an error rather than a short document.
TEST_F(InputFileTest, FileThatGrowsAfterOpeningGivesItsFirstSize) {
  const fs::path path = Write("growing.raw", "abc");
  const std::unique_ptr<envelope::ByteSource> source =
      OpenInput(path, envelope::kLargestSampleFileBytes);
  std::ofstream(path, std::ios::binary | std::ios::app) << "defgh";
  EXPECT_EQ(source->size(), 3);
  EXPECT_EQ(ReadAll(*source), "abc");
}

TEST_F(InputFileTest, FileThatShrinksWhileReadIsAnError) {
  const fs::path path = Write("shrinking.raw", Pattern(1000));
  const std::unique_ptr<envelope::ByteSource> source =
      OpenInput(path, envelope::kLargestSampleFileBytes);
  fs::resize_file(path, 10);
  std::vector<std::uint8_t> block(1000);
  try {
    source->Read(block);
    FAIL() << "the short read went unnoticed";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.reason(), "it shrank while it was read");
  }
}

// Names come as UTF-8 and go to the system as it spells them (UTF-16 on
// Windows); errors name them in UTF-8 again.
TEST_F(InputFileTest, NamesBeyondAsciiOpenAndAreNamedInUtf8) {
  const std::string bytes = Pattern(1000);
#if defined(_WIN32)
  const fs::path native = L"\u00e9chantillon \u0436.raw";
#else
  const fs::path native =
      "\xc3\xa9"
      "chantillon \xd0\xb6.raw";
#endif
  std::ofstream(dir_ / native, std::ios::binary) << bytes;
  const std::string name =
      "\xc3\xa9"
      "chantillon \xd0\xb6.raw";  // "échantillon ж.raw"
  EXPECT_EQ(
      ReadAll(*OpenInput(dir_ / PathFromDisplayName(name), envelope::kLargestSampleFileBytes)),
      bytes);

  const std::string missing = "manquant \xc3\xa9.raw";
  try {
    OpenInput(PathFromDisplayName(missing), envelope::kLargestSampleFileBytes);
    FAIL() << "a missing file opened";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.file(), missing);
  }
}

#if !defined(_WIN32)
// The window must never wait on a FIFO or read a device: anything but a
// regular file is refused at once. (Opening a named pipe never waits on
// Windows.)
TEST_F(InputFileTest, LoadWholeFileRefusesAFifoWithoutWaitingForAWriter) {
  const fs::path path = dir_ / "lonely";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  try {
    LoadWholeFile(path, envelope::kLargestSampleFileBytes);
    FAIL() << "a FIFO was accepted";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.what(), "Cannot read file \"" + path.string() +
                                "\". Not a regular file (a pipe, a device or a socket)");
  }
}
#endif

TEST_F(InputFileTest, LoadWholeFileLoadsEveryByte) {
  const std::string bytes = Pattern(70'000);
  const std::vector<std::uint8_t> loaded =
      LoadWholeFile(Write("sample.raw", bytes), envelope::kLargestSampleFileBytes);
  EXPECT_EQ(std::string(loaded.begin(), loaded.end()), bytes);
}

}  // namespace
}  // namespace morvelin::files
