#include "stages/stages.h"

namespace morvelin::stages {

void Stages::Declare(OptionTable& table) {
  ForEach([&table](auto& stage) { stage.Declare(table); });
}

void Stages::Finish(const GivenOptions& given) {
  // A stage may look at another's options, all read by now.
  ForEach([this, &given](auto& stage) {
    if constexpr (requires { stage.Finish(given, *this); }) {
      stage.Finish(given, *this);
    } else if constexpr (requires { stage.Finish(given); }) {
      stage.Finish(given);
    }
  });
}

bool Stages::Shapes() const {
  bool shapes = false;
  ForEach([&shapes](const auto& stage) { shapes = shapes || stage.Shapes(); });
  return shapes;
}

std::string Stages::CaptionText() const {
  if (!Shapes()) return "every byte a point: byte / 255, " + PlayModeSetting(Get<Written>().style);
  Caption caption;
  // A stage's words may depend on another's options.
  ForEach([this, &caption](const auto& stage) {
    if constexpr (requires { stage.Describe(caption, *this); }) {
      stage.Describe(caption, *this);
    } else {
      stage.Describe(caption);
    }
  });
  return caption.Text();
}

audio::DocumentLayout Stages::Layout() const {
  const Fit& fit = Get<Fit>();
  const Written& written = Get<Written>();
  audio::DocumentLayout layout{.style = written.style,
                               .point_spacing = kPointsPerLine / fit.points_per_line,
                               .reduce_tolerance = written.reduce};
  if (fit.split_lines) {
    layout.points_per_document = std::int64_t{*fit.split_lines} * fit.points_per_line;
  }
  return layout;
}

void Stages::Build(Chain& chain) const {
  ForEach([&chain](const auto& stage) { stage.Build(chain); });
}

}  // namespace morvelin::stages
