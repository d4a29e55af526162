#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/value_stream.h"

namespace morvelin::audio {

// The part of a stream from `start_seconds` to `end_seconds` (to its end
// where none), as if the sound were only that part: the values before it are
// skipped (sought where the source can), those after it never read. Times are rounded to the
// nearest frame; a part holds at least one frame.
class Excerpt final : public ValueStream {
 public:
  // `source` stays the caller's and outlives the stream. Throws
  // ConversionError naming `input_name` when the start, rounded to a frame,
  // is the sound's last frame boundary or beyond it. 0 <= start_seconds < end_seconds.
  Excerpt(ValueStream& source, double start_seconds, std::optional<double> end_seconds,
          const std::string& input_name);

  std::int64_t size() const override { return end_ - first_; }
  double rate() const override { return source_.rate(); }
  double silence() const override { return source_.silence(); }
  std::size_t Read(std::span<double> into) override;

 private:
  ValueStream& source_;
  std::int64_t first_;
  std::int64_t end_;
  std::int64_t next_ = 0;  // of the source
};

}  // namespace morvelin::audio
