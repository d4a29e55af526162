#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/envelope_writer.h"
#include "cli/options.h"
#include "envelope/sinks.h"

namespace morvelin::cli {

// Something a conversion that succeeded tells the user, on standard error.
struct Warning {
  std::string file;  // as the user named it
  std::string text;  // without the program name and the file
  friend bool operator==(const Warning&, const Warning&) = default;
};

// Audio options on an input that begins like a sound file, without --decode
// or --raw: a usage error, which the caller words with the command that
// would work. what() is the reason, without the file.
class UndecodedSoundFile : public UsageError {
 public:
  UndecodedSoundFile(std::string file, const std::string& kind)
      : UsageError("this is " + std::string(kind == "WAV" || kind == "FLAC" ? "a " : "an ") + kind +
                   " sound file; add --decode to follow its sound"),
        file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// What a conversion made.
struct Converted {
  std::int64_t points = 0;            // the envelope's length in points, over all documents
  std::int64_t points_written = 0;    // Point lines, fewer than `points` where reduced
  std::int64_t longest_document = 0;  // the times the longest document spans
  long double elapsed_seconds = 0;    // of reading the values and writing their documents
  std::vector<Warning> warnings;
  std::int64_t documents = 1;
};

// Converts the input `options` name into the output they name, timed with
// `counter`. One pipeline whatever is asked: the input; its values (the
// bytes, or the sound decoded, followed and fitted); their Point lines (each
// byte's exact text, or the shortest text of each float, reduced or not);
// the documents, written as every run writes them; the output.
// Every file of a run (documents, parts, pictures) goes into place only once
// all of them are complete, and only then are an earlier --split run's parts
// beyond this run's last removed; one that cannot be is a warning.
// Throws UndecodedSoundFile, before any output, when audio options are asked
// of an input that begins like a sound file, neither decoded nor --raw.
// Throws ConversionError when the input cannot be read or converted or an
// output cannot be written; every file output is then left as it was, and
// standard output holds nothing, or at most part of the byte document when
// it streams (no audio options and no picture). `progress`, when given,
// sees the points as they are written.
Converted Convert(const ConvertOptions& options, envelope::HighResolutionCounter& counter,
                  audio::PointWatcher* progress = nullptr);

}  // namespace morvelin::cli
