#include "stages/chain.h"

#include "stages/stages.h"

namespace morvelin::stages {

Chain::Chain(envelope::ByteSource& input, const Stages& stages, audio::SourceWatcher* source)
    : input_(input), stages_(stages), source_(source) {
  stages.Build(*this);
}

std::vector<std::string> Chain::Notes() const {
  std::vector<std::string> told;
  for (const auto& note : notes_) {
    if (std::optional<std::string> text = note()) told.push_back(std::move(*text));
  }
  return told;
}

}  // namespace morvelin::stages
