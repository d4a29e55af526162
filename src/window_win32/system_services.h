#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "envelope/sinks.h"
#include "form/form_view.h"
#include "form/sample_file_run.h"

namespace morvelin::window_win32 {

// The system's high-resolution performance counter.
class PerformanceCounter final : public envelope::HighResolutionCounter {
 public:
  std::optional<std::int64_t> QueryFrequency() override;
  std::int64_t QueryTicks() override;
};

// The decimal separator of the user's locale settings.
class WindowsUserLocale final : public form::UserLocale {
 public:
  std::string DecimalSeparator() override;
};

// Loads a sample whole through the file layer while holding the file open
// against other writers, so that nobody changes it halfway through the read.
class WriterDenyingLoader final : public form::SampleLoader {
 public:
  std::vector<std::uint8_t> Load(const std::filesystem::path& path,
                                 std::int64_t max_bytes) override;

 private:
  form::WholeFileLoader loader_;
};

}  // namespace morvelin::window_win32
