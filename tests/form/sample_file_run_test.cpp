#include "form/sample_file_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "envelope/conversion_error.h"
#include "files/display_name.h"
#include "form/memory_loader.h"
#include "support/documents.h"
#include "support/fake_counter.h"
#include "support/recording_sinks.h"

namespace morvelin::form {
namespace {

namespace fs = std::filesystem;

using test_support::DocumentLines;
using test_support::FakeCounter;
using test_support::Log;
using test_support::MemoryLoader;
using test_support::RecordingBusyIndicator;
using test_support::RecordingProgressSink;
using test_support::RecordingTextSink;

const std::vector<std::string> kInstructions = {"=========", "|MORVELIN|", "========="};

class SampleFileRunTest : public testing::Test {
 protected:
  envelope::ConversionResult Run(const fs::path& path,
                                 std::int64_t max_bytes = envelope::kLargestSampleFileBytes) {
    return ConvertSampleFile(path, loader_, text_, progress_, busy_, counter_, max_bytes);
  }

  MemoryLoader loader_;
  Log log_;
  RecordingTextSink text_{log_, kInstructions};
  RecordingProgressSink progress_{log_};
  RecordingBusyIndicator busy_{log_};
  FakeCounter counter_{&log_};
};

TEST_F(SampleFileRunTest, ConvertsTheLoadedBytesAndNamesTheFileAsGiven) {
  const std::string name =
      "samples/\xc3\xa9"
      "chantillon.raw";
  loader_.files[name] = "\x01\x80\xff";
  const envelope::ConversionResult result = Run(fs::path(files::PathFromDisplayName(name)));

  EXPECT_EQ(result.byte_count, 3);
  EXPECT_EQ(text_.lines(), DocumentLines("\x01\x80\xff"));
  EXPECT_EQ(text_.prepared_name(), name);
}

// A file that cannot be loaded is refused before the run touches anything:
// the text keeps what it showed, the progress range is unchanged and the
// busy state is not entered.
TEST_F(SampleFileRunTest, UnloadableFileIsRefusedBeforeAnySinkIsTouched) {
  try {
    Run("gone.wav");
    FAIL() << "the run did not fail";
  } catch (const envelope::ConversionError& error) {
    EXPECT_STREQ(error.what(), "Cannot open file \"gone.wav\". No such file or directory");
  }
  EXPECT_THAT(log_, testing::IsEmpty());
  EXPECT_EQ(text_.lines(), kInstructions);
}

TEST_F(SampleFileRunTest, LoadsWithTheCallersLimit) {
  loader_.files["one.raw"] = std::string(1, '\x01');
  Run("one.raw", 65536);
  EXPECT_EQ(loader_.asked_limit, 65536);
}

}  // namespace
}  // namespace morvelin::form
