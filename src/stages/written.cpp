#include "stages/written.h"

#include <string>
#include <utility>
#include <vector>

#include "envelope/summary_text.h"

namespace morvelin::stages {

void Written::Declare(OptionTable& table) {
  AddNumber(table,
            {"--reduce", "TOL",
             "drop points while the line between the kept ones\n"
             "passes within TOL (between 0 and 1) of each; the\n"
             "play mode becomes linear, as only straight lines\n"
             "between the points keep within TOL",
             kShapeGroup},
            NumberBetween(0, 1), reduce);
  AddChoice(
      table,
      {"--polarity", "bipolar|unipolar", "the envelope's polarity (default bipolar)", kShapeGroup},
      style.polarity,
      std::vector<std::pair<std::string, envelope::Polarity>>{
          {"bipolar", envelope::Polarity::kBipolar}, {"unipolar", envelope::Polarity::kUnipolar}});
  AddChoice(table,
            {"--play-mode", "curve|linear|points",
             "how the tracker joins the points\n"
             "(default curve; linear with --reduce)",
             kShapeGroup},
            style.play_mode,
            std::vector<std::pair<std::string, envelope::PlayMode>>{
                {"curve", envelope::PlayMode::kCurve},
                {"linear", envelope::PlayMode::kLinear},
                {"points", envelope::PlayMode::kPoints}});
}

void Written::Finish(const GivenOptions& given) {
  if (!given.Has("--play-mode") && reduce) {
    // The dropped points lie within the tolerance of straight lines, not of
    // the curves the tracker would draw between the kept ones.
    style.play_mode = envelope::PlayMode::kLinear;
  }
}

void Written::Describe(Caption& caption) const {
  if (reduce) caption.Add(kShapeGroup, "reduced within " + envelope::ShortestNumberText(*reduce));
  caption.Add(kShapeGroup, PlayModeSetting(style));
}

std::string PlayModeSetting(const envelope::EnvelopeStyle& style) {
  return "play mode " + std::string(envelope::PlayModeText(style.play_mode));
}

}  // namespace morvelin::stages
