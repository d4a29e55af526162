#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "envelope/sinks.h"

namespace morvelin::test_support {

// A counter whose ticks come 1000 apart at 4000 per second, so every run
// measures 0.25 s; or one the system does not have. With a log, it notes each
// query there, among the sinks' calls.
class FakeCounter final : public envelope::HighResolutionCounter {
 public:
  explicit FakeCounter(std::vector<std::string>* log = nullptr) : log_(log) {}

  std::optional<std::int64_t> QueryFrequency() override {
    if (log_ != nullptr) log_->push_back("QueryFrequency");
    if (!present) return std::nullopt;
    return 4000;
  }
  std::int64_t QueryTicks() override {
    if (log_ != nullptr) log_->push_back("QueryTicks");
    return ticks_ += 1000;
  }

  bool present = true;

 private:
  std::vector<std::string>* log_;
  std::int64_t ticks_ = 0;
};

}  // namespace morvelin::test_support
