#include "sample_file_run.h"

#include "display_name.h"
#include "input_file.h"

namespace morvelin::form {

std::vector<std::uint8_t> WholeFileLoader::Load(const std::filesystem::path& path,
                                                std::int64_t max_bytes) {
  return files::LoadWholeFile(path, max_bytes);
}

ConversionResult ConvertSampleFile(const std::filesystem::path& path, SampleLoader& loader,
                                   TextSink& text, ProgressSink& progress, BusyIndicator& busy,
                                   HighResolutionCounter& counter, std::int64_t max_bytes) {
  const std::vector<std::uint8_t> bytes = loader.Load(path, max_bytes);
  return ConvertSampleBytes(bytes, DisplayName(path), text, progress, busy, counter);
}

}  // namespace morvelin::form
