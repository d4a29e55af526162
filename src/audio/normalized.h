#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/value_stream.h"

namespace morvelin::audio {

// Values scaled about the stream's silence z by the one factor that takes
// the largest swing to the end of [0, 1] it heads for: a level (z = 0) so
// that its loudest value is 1, a waveform so that its furthest value below z
// reaches 0 or its furthest above reaches 1, whichever comes first. Silence
// stays silence. A stream with no value but z (a silent sound) is left as it
// is, and so is one whose loudest point lies below kQuietest of full scale
// (-60 dBFS): raised to full scale, such noise would read as a loud sound.
// The loudest point is the largest swing over the distance from z to the
// end of [0, 1] it heads for: a level's highest value, a waveform's swing
// over half the scale about the middle.
//
// The factor needs the largest swing before the first value is given, and
// the source is read once: its values, held to [0, 1] as they will be
// written, are all kept until the last is given. It stands after the values
// are fitted to the envelope, where they are few (a pattern holds 131,072
// points), and keeps their swings from the silence as 32-bit floats, as the
// envelope holds values: at most kMostValues of them (128 MiB).
class Normalized final : public ValueStream {
 public:
  static constexpr std::int64_t kMostValues = std::int64_t{1} << 25;
  // 10^(-60/20): -60 dBFS.
  static constexpr double kQuietest = 0.001;

  // `source` stays the caller's and outlives the stream. Throws
  // ConversionError naming `input_name` when the source holds more than
  // kMostValues values.
  Normalized(ValueStream& source, const std::string& input_name);

  std::int64_t size() const override { return source_.size(); }
  double rate() const override { return source_.rate(); }
  double silence() const override { return source_.silence(); }
  std::size_t Read(std::span<double> into) override;

  // Whether the source held nothing but silence, and so was left as it is;
  // known once the first value is read.
  bool silent() const { return silent_; }
  // Whether the source's loudest point, though not silence, lay below
  // kQuietest, and so was left as it is; known once the first value is read.
  bool quiet() const { return quiet_; }

 private:
  void Keep();

  ValueStream& source_;
  std::vector<float> kept_;
  bool read_ = false;
  bool silent_ = false;
  bool quiet_ = false;
  double factor_ = 1;
  std::size_t next_ = 0;
};

}  // namespace morvelin::audio
