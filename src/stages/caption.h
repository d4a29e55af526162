#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stages/option_table.h"

namespace morvelin::stages {

// The settings that shape an envelope, in a few words: each stage adds its
// parts under its options' group, and the text reads the groups in the
// help's order, each in the chain's order.
class Caption {
 public:
  void Add(std::string_view group, std::string part) {
    parts_.emplace_back(group, std::move(part));
  }

  std::string Text() const {
    std::string text;
    for (const std::string_view group : kStageGroups) {
      for (const auto& [part_group, part] : parts_) {
        if (part_group == group) text += (text.empty() ? "" : ", ") + part;
      }
    }
    return text;
  }

 private:
  std::vector<std::pair<std::string_view, std::string>> parts_;
};

}  // namespace morvelin::stages
