#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/sound_converter_fixture.h"
#include "cli/split_documents.h"
#include "support/documents.h"
#include "support/sound_fixtures.h"

// Parts of a sound, and documents split by pattern: their times, their
// names, and what an earlier run left.
namespace morvelin::cli {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessOutcome;
using test_support::ProcessSetup;
using test_support::ReadWholeFile;
using test_support::Sine;
using test_support::Snapshot;
using test_support::WriteFile;

// Each part of a split holds its lines' points, from time 0.
TEST_F(SoundConverterTest, SplitWithFewerPointsALineKeepsEachPartsTimes) {
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--tempo", "120", "--split", "12", "--per-line", "2", "-o",
                         (work_ / "pad.xml").string(), "slow-sine.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const Document first = ReadDocument(ReadWholeFile(work_ / "pad-001.xml"));
  const Document second = ReadDocument(ReadWholeFile(work_ / "pad-002.xml"));
  EXPECT_EQ(first.length, 12 * 256 - 1);
  EXPECT_EQ(second.length, 4 * 256 - 1);
  ASSERT_EQ(first.indices.size(), 24U);
  ASSERT_EQ(second.indices.size(), 8U);
  EXPECT_EQ(first.indices.back(), 23 * 128);
  EXPECT_EQ(second.indices.front(), 0);
  EXPECT_EQ(second.indices.back(), 7 * 128);
}

// 3 s at 8 kHz: a 500 Hz tone of amplitude 0.5 for a second, a second of
// silence, the tone again.
std::vector<std::uint8_t> ToneSilenceTone() {
  return test_support::WriteSound(
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1}, 24000,
      [](std::int64_t i, int) { return i / 8000 == 1 ? 0.0 : Sine(0.5, 500, 8000, i); });
}

struct PartRunCase {
  const char* name;
  std::vector<std::string> options;  // besides --decode, on the tone, silence and tone
  std::size_t points;
  const char* every_text;  // of every point, where not null
  double middle;           // otherwise the middle points' value
  friend void PrintTo(const PartRunCase& c, std::ostream* os) { *os << c.name; }
};

class PartRun : public LevelConverterTest, public ::testing::WithParamInterface<PartRunCase> {};

TEST_P(PartRun, ConvertsOnlyThePartAsked) {
  const PartRunCase& c = GetParam();
  Write("tst.wav", ToneSilenceTone());
  std::vector<std::string> arguments = {"--decode"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back("tst.wav");
  const Document document = ConvertValid(arguments);
  ASSERT_EQ(document.texts.size(), c.points);
  if (c.every_text != nullptr) {
    for (const std::string& text : document.texts) ASSERT_EQ(text, c.every_text);
  } else {
    for (std::size_t i = c.points / 10; i < c.points * 9 / 10; ++i) {
      EXPECT_NEAR(document.values[i], c.middle, 0.01) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartRun,
    ::testing::Values(
        PartRunCase{"TheSilenceFollowed",
                    {"--follow", "peak", "--start", "1.2", "--end", "1.8", "--points", "60"},
                    60,
                    "0",
                    0},
        PartRunCase{"TheSilencesWaveform", {"--start", "1", "--end", "2"}, 8000, "0.5", 0},
        PartRunCase{"TheSilenceOnFourLines",
                    {"--follow", "rms", "--start", "1.1", "--end", "1.9", "--lines", "4"},
                    1024,
                    "0",
                    0},
        PartRunCase{"TheSecondToneToTheEnd",
                    {"--follow", "peak", "--start", "2", "--points", "50"},
                    50,
                    nullptr,
                    0.5},
        // 1 s at 120 BPM and 4 LPB: 8 lines of 256 points.
        PartRunCase{"TempoCountsThePart",
                    {"--start", "1", "--end", "2", "--tempo", "120"},
                    2048,
                    "0.5",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each part of the split begins a pattern's worth after the last, from the
// part's start: the first is the silence, the second the tone.
TEST_F(SoundConverterTest, SplitPartsStartAtThePartsStart) {
  Write("tst.wav", ToneSilenceTone());
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--follow", "peak", "--start", "1", "--end", "3", "--tempo",
                         "120", "--split", "8", "-o", "part.xml", "tst.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  const Document silence = ReadDocument(ReadWholeFile(work_ / "part-001.xml"));
  const Document tone = ReadDocument(ReadWholeFile(work_ / "part-002.xml"));
  ASSERT_EQ(silence.texts.size(), 2048U);
  ASSERT_EQ(tone.texts.size(), 2048U);
  EXPECT_FALSE(fs::exists(work_ / "part-003.xml"));
  // Fitting rings ahead of the tone for some hundred points.
  for (std::size_t i = 0; i < 1500; ++i) ASSERT_EQ(silence.texts[i], "0") << i;
  for (std::size_t i = 200; i < 1900; ++i) EXPECT_NEAR(tone.values[i], 0.5, 0.01) << i;
}

// 2.99999 s rounds to frame 24000 of 24000 at 8 kHz: the refusal speaks in
// frames, as the part is cut.
TEST_F(SoundConverterTest, StartAtOrBeyondTheLastFrameIsRefusedNamingTheFile) {
  Write("tst.wav", ToneSilenceTone());
  const std::vector<std::pair<const char*, const char*>> starts = {
      {"2.99999", "the start, 2.99999 s, is the sound's last frame boundary (3 s at 8000 Hz)"},
      {"3", "the start, 3 s, is the sound's last frame boundary (3 s at 8000 Hz)"},
      {"4.5", "the start, 4.5 s, is beyond the sound's end (3 s at 8000 Hz)"}};
  for (const auto& [start, reason] : starts) {
    const ProcessOutcome outcome =
        Run({.arguments = {"--decode", "--start", start, "-o", "out.xml", "tst.wav"}});
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.standard_error,
              "morvelin-convert: tst.wav: " + std::string(reason) + ": nothing would be left\n");
    EXPECT_FALSE(fs::exists(work_ / "out.xml"));
  }
}

struct SplitCase {
  const char* tempo;
  std::vector<std::int64_t> points;  // of each file
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.tempo << " BPM"; }
};

class SplitRun : public SoundConverterTest, public ::testing::WithParamInterface<SplitCase> {};

// 4-line patterns hold 1024 points: 4096 points make four files; 4266.7,
// rounded to 4267, make four and one of 171.
TEST_P(SplitRun, WritesNumberedPatternsThatJoinIntoTheWholeEnvelope) {
  const SplitCase& c = GetParam();
  const Document whole = Convert({"--decode", "--tempo", c.tempo, "slow-sine.wav"});
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "--tempo", c.tempo, "--split", "4",
                                                    "-o", "pad.xml", "slow-sine.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");
  EXPECT_EQ(outcome.standard_output, "");

  std::map<std::string, std::string> expected = before;
  std::vector<std::string> joined;
  for (std::size_t n = 0; n < c.points.size(); ++n) {
    const std::string name = "pad-00" + std::to_string(n + 1) + ".xml";
    const std::string text = ReadWholeFile(work_ / name);
    expected[name] = text;
    EXPECT_EQ(SchemaErrors(text), "") << name;
    const Document part = ReadDocument(text);
    ASSERT_EQ(part.error, "") << name;
    EXPECT_EQ(part.length, c.points[n] - 1) << name;
    ASSERT_EQ(static_cast<std::int64_t>(part.indices.size()), c.points[n]) << name;
    EXPECT_EQ(part.indices.front(), 0) << name;
    joined.insert(joined.end(), part.texts.begin(), part.texts.end());
  }
  EXPECT_EQ(Snapshot(work_), expected);
  EXPECT_EQ(joined, whole.texts);
}

INSTANTIATE_TEST_SUITE_P(Tempos, SplitRun,
                         ::testing::Values(SplitCase{"120", {1024, 1024, 1024, 1024}},
                                           SplitCase{"125", {1024, 1024, 1024, 1024, 171}}));

struct EarlierRunCase {
  bool run_in_songs;   // the converter's working folder: songs, or the one above
  const char* output;  // as given to -o
  const char* stem;    // of the documents' names in songs
  const char* extension;
  friend void PrintTo(const EarlierRunCase& c, std::ostream* os) { *os << c.output; }
};

class SplitAfterALongerRun : public SoundConverterTest,
                             public ::testing::WithParamInterface<EarlierRunCase> {};

// An earlier run left seven documents (and one of more than 999) in songs;
// this one makes four, and removes the earlier 5 to 7 and 1000 once its own
// are in place. Names this program would not give, folders and other files
// stay; a link goes, not what it points to.
TEST_P(SplitAfterALongerRun, RemovesTheEarlierRunsDocumentsBeyondItsLast) {
  const EarlierRunCase& c = GetParam();
  const fs::path songs = work_ / "songs";
  fs::create_directory(songs);
  const auto named = [&](const std::string& middle, const std::string& end) {
    return std::string(c.stem) + middle + end;
  };
  for (const char* number : {"-001", "-002", "-003", "-004", "-005", "-006", "-007", "-1000"}) {
    WriteFile(songs / named(number, c.extension), "earlier\n");
  }
  for (const char* kept : {"-0005", "-000", "-5", "-01000", "-+06", "-006.bak", "x-006"}) {
    WriteFile(songs / named(kept, c.extension), "not a document of an earlier run\n");
  }
  WriteFile(songs / named("-006", ""), "not a document of an earlier run\n");
  WriteFile(songs / "other-006.xml", "another envelope\n");
  fs::create_directory(songs / named("-008", c.extension));
  WriteFile(work_ / "target.txt", "what the link points to\n");
  fs::create_symlink(work_ / "target.txt", songs / named("-009", c.extension));
  std::map<std::string, std::string> expected = Snapshot(songs);

  ProcessSetup setup{.arguments = {"--decode", "--tempo", "120", "--split", "4", "-o", c.output,
                                   c.run_in_songs ? "../slow-sine.wav" : "slow-sine.wav"},
                     .working_directory = c.run_in_songs ? songs : work_};
  const ProcessOutcome outcome = test_support::RunProcess(MORVELIN_CONVERT, setup, capture_);
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  EXPECT_EQ(outcome.standard_error, "");

  for (const char* gone : {"-005", "-006", "-007", "-1000", "-009"}) {
    expected.erase(named(gone, c.extension));
  }
  for (const char* made : {"-001", "-002", "-003", "-004"}) {
    const std::string text = ReadWholeFile(songs / named(made, c.extension));
    EXPECT_EQ(ReadDocument(text).length, 1023) << made;
    expected[named(made, c.extension)] = text;
  }
  EXPECT_EQ(Snapshot(songs), expected);
  EXPECT_EQ(ReadWholeFile(work_ / "target.txt"), "what the link points to\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, SplitAfterALongerRun,
                         ::testing::Values(EarlierRunCase{true, "pad.xml", "pad", ".xml"},
                                           EarlierRunCase{false, "songs/pad", "pad", ".xml"},
                                           EarlierRunCase{false, "songs/pad.take2.XML", "pad.take2",
                                                          ".XML"}));

struct SplitPictureCase {
  const char* extension;
  std::string head;  // what a file of that kind begins with
  friend void PrintTo(const SplitPictureCase& c, std::ostream* os) { *os << c.extension; }
};

class SplitPictures : public SoundConverterTest,
                      public ::testing::WithParamInterface<SplitPictureCase> {};

// Each part's picture keeps the extension given, as it was written, and is
// of the kind it names; an earlier run's pictures beyond the last go, and
// those of another kind stay.
TEST_P(SplitPictures, KeepTheExtensionGiven) {
  const std::string extension = GetParam().extension;
  WriteFile(work_ / ("pic-006" + extension), "earlier\n");
  WriteFile(work_ / "pic-006.svg", "another kind\n");
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml", "--preview",
                         "pic" + extension, "slow-sine.wav"}});
  ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
  std::vector<std::string> pictures;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pic")) pictures.push_back(name);
  }
  std::sort(pictures.begin(), pictures.end());
  EXPECT_EQ(pictures, (std::vector<std::string>{"pic-001" + extension, "pic-002" + extension,
                                                "pic-003" + extension, "pic-004" + extension,
                                                "pic-006.svg"}));
  for (const char* number : {"-001", "-002", "-003", "-004"}) {
    const std::string picture = ReadWholeFile(work_ / ("pic" + std::string(number) + extension));
    EXPECT_TRUE(picture.starts_with(GetParam().head)) << number;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SplitPictures,
                         ::testing::Values(SplitPictureCase{".BMP", "BM"},
                                           SplitPictureCase{".png", "\x89PNG\r\n\x1a\n"}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// The earlier documents are removed only once the new ones are all in
// place: a run that fails leaves them as they were.
TEST_F(SoundConverterTest, FailedSplitLeavesTheEarlierRunsDocuments) {
  for (const char* name : {"pad-001.xml", "pad-002.xml", "pad-005.xml"}) {
    WriteFile(work_ / name, "earlier\n");
  }
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome = Run(
      {.arguments = {"--decode", "--tempo", "120", "--split", "4", "-o", "pad.xml", "text.txt"}});
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(Snapshot(work_), before);
}

struct SongBoundCase {
  const char* name;
  const char* tempo;
  const char* lpb;
  int parts;  // of one line each: 2 s at `tempo` beats a minute, `lpb` lines a beat
  friend void PrintTo(const SongBoundCase& c, std::ostream* os) { *os << c.name; }
};

class SplitBeyondASong : public SoundConverterTest,
                         public ::testing::WithParamInterface<SongBoundCase> {};

// A song holds at most 1,000 patterns: a split run that would write more
// parts is refused with the count before it writes anything; one that
// writes exactly that many goes through.
TEST_P(SplitBeyondASong, IsRefusedBeforeAnyPartIsWritten) {
  const SongBoundCase& c = GetParam();
  const std::map<std::string, std::string> before = Snapshot(work_);
  const ProcessOutcome outcome =
      Run({.arguments = {"--decode", "--tempo", c.tempo, "--lpb", c.lpb, "--split", "1", "-o",
                         "pad.xml", "slow-sine.wav"}});
  if (c.parts <= 1000) {
    ASSERT_EQ(outcome.exit_status, 0) << outcome.standard_error;
    EXPECT_EQ(Snapshot(work_).size(), before.size() + static_cast<std::size_t>(c.parts));
    EXPECT_TRUE(fs::exists(work_ / "pad-1000.xml"));
    return;
  }
  EXPECT_EQ(outcome.exit_status, 1);
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: This run would write " + std::to_string(c.parts) +
                " parts, but a Renoise song holds at most 1000 patterns: make the parts longer (a "
                "larger --split, a slower --tempo or a smaller --lpb).\n");
  EXPECT_EQ(Snapshot(work_), before);
}

INSTANTIATE_TEST_SUITE_P(Parts, SplitBeyondASong,
                         ::testing::Values(SongBoundCase{"AsManyAsASongHolds", "120", "250", 1000},
                                           SongBoundCase{"OneMore", "143", "210", 1001},
                                           SongBoundCase{"Many", "999", "256", 8525}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplitDocumentPath, NumbersTheFileBeforeItsExtension) {
  EXPECT_EQ(SplitDocumentPath("pad.xml", 1), fs::path("pad-001.xml"));
  EXPECT_EQ(SplitDocumentPath("songs/pad", 12), fs::path("songs/pad-012.xml"));
  EXPECT_EQ(SplitDocumentPath("a.b/pad.XML", 1000), fs::path("a.b/pad-1000.XML"));
}

// An earlier part that cannot be removed once this run's parts are in place
// is named in a warning; the run has done its work.
TEST_F(SoundConverterTest, EarlierPartThatCannotBeRemovedIsAWarning) {
  for (const char* name : {"pad-005.xml", "pad-006.xml", "pad-007.xml"}) {
    WriteFile(work_ / name, "earlier\n");
  }
  std::string sanitizer = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) sanitizer += std::string(":") + options;
  const ProcessOutcome outcome = Run({.arguments = {"--decode", "--tempo", "120", "--split", "4",
                                                    "-o", "pad.xml", "slow-sine.wav"},
                                      .environment = {{"LD_PRELOAD", MORVELIN_REFUSED_REMOVAL},
                                                      {"MORVELIN_REFUSED_REMOVAL", "pad-006.xml"},
                                                      {"ASAN_OPTIONS", sanitizer},
                                                      {"LC_ALL", "C"}}});
  EXPECT_EQ(outcome.exit_status, 0);
  EXPECT_EQ(outcome.standard_error,
            "morvelin-convert: pad-006.xml: warning: cannot remove this file of an earlier run: "
            "Permission denied\n");
  const std::map<std::string, std::string> after = Snapshot(work_);
  EXPECT_EQ(after.count("pad-005.xml"), 0U);
  EXPECT_EQ(after.count("pad-006.xml"), 1U);
  EXPECT_EQ(after.count("pad-007.xml"), 0U);
  for (const char* made : {"pad-001.xml", "pad-002.xml", "pad-003.xml", "pad-004.xml"}) {
    EXPECT_EQ(ReadDocument(ReadWholeFile(work_ / made)).length, 1023) << made;
  }
}

}  // namespace
}  // namespace morvelin::cli
