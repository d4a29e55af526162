#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "envelope/conversion_run.h"
#include "envelope/sinks.h"

namespace morvelin::form {

// Loads a sample file whole: the window reads its input in one piece before
// anything else happens, so that it can tell the text area the document's
// size beforehand.
class SampleLoader {
 public:
  virtual ~SampleLoader() = default;
  // Every byte of the file at `path`, at most `max_bytes` of them; errors
  // name the file as DisplayName(path) does.
  virtual std::vector<std::uint8_t> Load(const std::filesystem::path& path,
                                         std::int64_t max_bytes) = 0;
};

// The loader on the file layer: regular files only, anything else refused at
// once, without waiting for it.
class WholeFileLoader final : public SampleLoader {
 public:
  std::vector<std::uint8_t> Load(const std::filesystem::path& path,
                                 std::int64_t max_bytes) override;
};

// One whole conversion run of the window: the file is loaded whole with
// `loader` (at most `max_bytes`), then converted as by ConvertSampleBytes.
// The loaded bytes are released on every way out.
envelope::ConversionResult ConvertSampleFile(
    const std::filesystem::path& path, SampleLoader& loader, envelope::TextSink& text,
    envelope::ProgressSink& progress, envelope::BusyIndicator& busy,
    envelope::HighResolutionCounter& counter,
    std::int64_t max_bytes = envelope::kLargestSampleFileBytes);

}  // namespace morvelin::form
