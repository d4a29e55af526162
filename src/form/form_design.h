#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace morvelin::form {

// The application title, which captions every message box ("Morvelin").
inline constexpr char kApplicationTitle[] = "Morvelin";

// The window's caption from its first showing: the name its creation gives it.
inline constexpr std::string_view kFormName = "MORVELIN";

// The window was designed on a screen of 120 pixels per inch; every length
// below is in that screen's pixels.
inline constexpr int kDesignPixelsPerInch = 120;

// The window's font: Tahoma, regular, 13 pixels high on the design screen
// (7.8 pt), whose lines are 16 pixels high there.
inline constexpr std::string_view kDesignFontFace = "Tahoma";
inline constexpr int kDesignFontPixels = 13;
inline constexpr int kDesignTextHeight = 16;

struct DesignRect {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr int kClientWidth = 376;
inline constexpr int kClientHeight = 659;
inline constexpr DesignRect kButton1Rect{8, 597, 362, 54};
inline constexpr DesignRect kButton3Rect{8, 8, 361, 49};
inline constexpr DesignRect kProgressBar1Rect{8, 64, 361, 21};
inline constexpr DesignRect kRichEdit1Rect{8, 91, 361, 500};

inline constexpr std::string_view kCopyButtonCaption = "COPY TO CLIPBOARD";
inline constexpr std::string_view kOpenButtonCaption =
    "OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE";
inline constexpr std::string_view kCopiedMessage =
    "The XML envelope has been copied in the Windows clipboard.";

inline constexpr std::string_view kOpenDialogTitle = "LOAD 8 BITS MONO SAMPLE";

// One entry of the open dialog's list: its name, and the files it shows.
struct SampleFilter {
  std::string_view name;
  std::string_view pattern;
};

inline constexpr std::array<SampleFilter, 3> kSampleFilters = {{
    {"Wave Files (8Bits)", "*.WAV"},
    {"Raw Files (8Bits)", "*.RAW"},
    {"Voc Files (8Bits)", "*.VOC"},
}};

// What the text area shows at start, one line each; some end in spaces.
inline constexpr std::array<std::string_view, 25> kInstructionLines = {
    "=========",
    "|MORVELIN|",
    "=========",
    "",
    "This is a beta-version. For test purposes only.",
    "You'll have to load small 8Bits MONO samples ",
    "less than 100Kb and with 11KHz or 22KHz max.",
    "Warning it has not been optimized.",
    "The conversion uses no threading technology,",
    "it works in the foreground and takes 100% ",
    "of the computer activity.",
    "",
    "Once the enveloppe is created (XML format),",
    "copy it to the clipboard, create a 1 point",
    "enveloppe in Renoise, zoom it to the max",
    "and paste the XML inside (there's a button",
    "under the envelope editor).",
    "",
    "The best way to crash your computer with ",
    "this tool is to load a 26MB stereo song with it",
    "or to paste ultra big envelopes into a",
    "small sized pattern.",
    "",
    "The next  version will handle more sample ",
    "rates and will be faster.",
};

// The instruction lines joined by `line_break`, with none after the last.
std::string InstructionText(std::string_view line_break);

// The text the error display shows for an error's message (UTF-8): a full
// stop is appended when the last character's code is above that of ".", so a
// message that already ends in ".", "!", ")" or a space is shown unchanged.
std::string ErrorDisplayText(std::string_view message);

// The font's character height on a screen of `pixels_per_inch`: the design's
// 13 pixels scaled by the ratio of the resolutions, rounded to the nearest.
int FontPixelsAt(int pixels_per_inch);

// How the layout's lengths scale on a screen. At the design's resolution
// they stay; elsewhere, with the font scaled to the screen, they follow the
// font's measured text height against the design's 16 pixels, so the layout
// keeps its proportions to the text whatever the font's hinting gives.
struct LayoutScale {
  int numerator = 1;
  int denominator = 1;

  // `design_pixels` scaled, rounded to the nearest.
  int operator()(int design_pixels) const;
};

LayoutScale LayoutScaleAt(int pixels_per_inch, int measured_text_height);

}  // namespace morvelin::form
