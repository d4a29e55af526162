#include "form/form_design.h"

#include <gtest/gtest.h>

#include <string>

#include "envelope/conversion_error.h"
#include "envelope/envelope_document.h"
#include "form/text_area_room.h"
#include "support/documents.h"
#include "support/fake_memory.h"

namespace morvelin::form {
namespace {

// The instructions as the window shows them, typed out by hand in the
// fixture every test of them reads.
const std::string kInstructionsTyped =
    test_support::ReadWholeFile(test_support::FixturePath("instructions.txt"));

std::string WithLineBreak(const std::string& text, const std::string& line_break) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += line_break;
    } else {
      result += c;
    }
  }
  return result;
}

class InstructionTextTest : public testing::TestWithParam<std::string> {};

TEST_P(InstructionTextTest, JoinsTheTwentyFiveLinesWithTheAreasLineBreak) {
  EXPECT_EQ(InstructionText(GetParam()), WithLineBreak(kInstructionsTyped, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, InstructionTextTest, testing::Values("\n", "\r\n", "\r"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return std::string(info.param == "\n"     ? "LF"
                                              : info.param == "\r\n" ? "CRLF"
                                                                     : "CR");
                         });

struct ErrorTextCase {
  const char* label;
  std::string message;
  std::string shown;
};

class ErrorDisplayTextTest : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(ErrorDisplayTextTest, AppendsAFullStopAfterCodesAboveThatOfAFullStop) {
  EXPECT_EQ(ErrorDisplayText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ErrorDisplayTextTest,
    testing::Values(ErrorTextCase{"full_stop", "No high rate timer on this system.",
                                  "No high rate timer on this system."},
                    ErrorTextCase{"letter", "Line insertion error", "Line insertion error."},
                    ErrorTextCase{"exclamation", "Stop!", "Stop!"},
                    ErrorTextCase{"parenthesis", "(a)", "(a)"},
                    ErrorTextCase{"space", "ends in a space ", "ends in a space "},
                    ErrorTextCase{"dash", "a dash -", "a dash -"},
                    ErrorTextCase{"slash", "a slash /", "a slash /."},
                    ErrorTextCase{"digit", "error 5", "error 5."},
                    ErrorTextCase{"accented", "caf\xc3\xa9", "caf\xc3\xa9."},
                    ErrorTextCase{"empty", "", ""}),
    [](const testing::TestParamInfo<ErrorTextCase>& info) {
      return std::string(info.param.label);
    });

struct ScaleCase {
  const char* label;
  int pixels_per_inch;
  int measured_text_height;
  int font_pixels;
  int client_width;   // from the designed 376
  int client_height;  // from the designed 659
};

class LayoutScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(LayoutScaleTest, FollowsTheFontsHeightAwayFromTheDesignResolution) {
  const ScaleCase& c = GetParam();
  const LayoutScale scale = LayoutScaleAt(c.pixels_per_inch, c.measured_text_height);
  EXPECT_EQ(FontPixelsAt(c.pixels_per_inch), c.font_pixels);
  EXPECT_EQ(scale(kClientWidth), c.client_width);
  EXPECT_EQ(scale(kClientHeight), c.client_height);
}

// 376 x 13 / 16 = 305.5, 659 x 13 / 16 = 535.4375; at 120 dpi the layout
// stays whatever the font measures.
INSTANTIATE_TEST_SUITE_P(Screens, LayoutScaleTest,
                         testing::Values(ScaleCase{"design", 120, 16, 13, 376, 659},
                                         ScaleCase{"design_other_font", 120, 17, 13, 376, 659},
                                         ScaleCase{"dpi96", 96, 13, 10, 306, 535},
                                         ScaleCase{"dpi144", 144, 19, 16, 447, 783},
                                         ScaleCase{"dpi240", 240, 32, 26, 752, 1318}),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                           return std::string(info.param.label);
                         });

struct RoomCase {
  const char* label;
  std::optional<std::int64_t> available;
  std::int64_t largest_characters;
  std::string refusal;  // empty: taken
};

class TextAreaRoomTest : public testing::TestWithParam<RoomCase> {};

// 100 lines of 2,000 characters with two-character breaks: 200,200
// characters, at 2 bytes each and 100 per line, besides 1,000,000 more:
// 1,410,400 bytes.
TEST_P(TextAreaRoomTest, RefusesWhatTheAreaOrTheMemoryCannotHold) {
  const RoomCase& c = GetParam();
  test_support::FakeMemory memory;
  memory.available = c.available;
  const TextAreaRoom room{.line_break = "\r\n",
                          .largest_characters = c.largest_characters,
                          .bytes_per_character = 2,
                          .bytes_per_line = 100,
                          .extra_bytes = 1'000'000};
  const envelope::DocumentSize size{.lines = 100, .characters = 200'000};
  const std::string envelope = EnvelopeOf("kick.raw");
  if (c.refusal.empty()) {
    EXPECT_EQ(CheckTextAreaRoom(room, size, envelope, memory), 200'200);
    return;
  }
  try {
    CheckTextAreaRoom(room, size, envelope, memory);
    FAIL() << "the document was taken";
  } catch (const envelope::ConversionError& error) {
    EXPECT_EQ(error.what(), c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, TextAreaRoomTest,
    testing::Values(
        RoomCase{"fits", 1'410'400, 200'200, ""},
        RoomCase{"memory untold", std::nullopt, 200'200, ""},
        RoomCase{"one character too many", std::nullopt, 200'199,
                 "The text area cannot hold the envelope of \"kick.raw\": it would be 200200 "
                 "characters, and the text area holds at most 200199."},
        RoomCase{"one byte short", 1'410'399, 200'200,
                 "Not enough memory for the envelope of \"kick.raw\": it needs 2 MB, and 1 MB are "
                 "available."}),
    [](const testing::TestParamInfo<RoomCase>& info) {
      std::string name;
      for (const char* c = info.param.label; *c != '\0'; ++c) {
        if (*c != ' ') name += *c;
      }
      return name;
    });

}  // namespace
}  // namespace morvelin::form
