#include "form/sample_file_run.h"

#include "files/display_name.h"
#include "files/input_file.h"

namespace morvelin::form {

std::vector<std::uint8_t> WholeFileLoader::Load(const std::filesystem::path& path,
                                                std::int64_t max_bytes) {
  return files::LoadWholeFile(path, max_bytes);
}

envelope::ConversionResult ConvertSampleFile(const std::filesystem::path& path,
                                             SampleLoader& loader, envelope::TextSink& text,
                                             envelope::ProgressSink& progress,
                                             envelope::BusyIndicator& busy,
                                             envelope::HighResolutionCounter& counter,
                                             std::int64_t max_bytes) {
  const std::vector<std::uint8_t> bytes = loader.Load(path, max_bytes);
  return envelope::ConvertSampleBytes(bytes, files::DisplayName(path), text, progress, busy,
                                      counter);
}

}  // namespace morvelin::form
