#include "form/form_design.h"

namespace morvelin::form {
namespace {

int RoundedRatio(long long value, long long numerator, long long denominator) {
  return static_cast<int>((2 * value * numerator + denominator) / (2 * denominator));
}

}  // namespace

std::string InstructionText(std::string_view line_break) {
  std::string text;
  for (std::size_t i = 0; i < kInstructionLines.size(); ++i) {
    if (i > 0) text += line_break;
    text += kInstructionLines[i];
  }
  return text;
}

std::string ErrorDisplayText(std::string_view message) {
  std::string shown(message);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
  return shown;
}

int FontPixelsAt(int pixels_per_inch) {
  return RoundedRatio(kDesignFontPixels, pixels_per_inch, kDesignPixelsPerInch);
}

int LayoutScale::operator()(int design_pixels) const {
  return RoundedRatio(design_pixels, numerator, denominator);
}

LayoutScale LayoutScaleAt(int pixels_per_inch, int measured_text_height) {
  if (pixels_per_inch == kDesignPixelsPerInch || measured_text_height <= 0) return {};
  return {measured_text_height, kDesignTextHeight};
}

}  // namespace morvelin::form
