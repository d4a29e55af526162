#include "stages/normalize.h"

#include <memory>
#include <optional>
#include <string>

#include "audio/normalized.h"

namespace morvelin::stages {

void Normalize::Declare(OptionTable& table) {
  table.Flag({"--normalize", nullptr,
              "scale the values so the loudest point is 1 (with\n"
              "--follow), or the largest swing about the silence\n"
              "reaches 0 or 1; before --range and --invert. A\n"
              "sound whose loudest point is below -60 dBFS is\n"
              "left as it is",
              kShapeGroup},
             normalize);
}

void Normalize::Describe(Caption& caption) const {
  if (normalize) caption.Add(kShapeGroup, "normalized");
}

void Normalize::Build(Chain& chain) const {
  if (!normalize) return;
  const audio::Normalized& normalized =
      chain.Add(std::make_unique<audio::Normalized>(chain.last(), chain.input().name()));
  chain.AddNote([&normalized]() -> std::optional<std::string> {
    if (normalized.quiet()) {
      return "note: --normalize found nothing louder than -60 dBFS and left it as it is";
    }
    if (!normalized.silent()) return std::nullopt;
    return "note: --normalize found nothing but silence and left it as it is";
  });
}

}  // namespace morvelin::stages
