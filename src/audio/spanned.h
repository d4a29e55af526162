#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/follow.h"
#include "audio/value_stream.h"

namespace morvelin::audio {

// What a point keeps of the values its stretch of the sound holds.
enum class SpanValue { kPeak, kMean };

// The values of a stream taken to exactly `count` values over the same
// duration, each the largest or the mean of the values of its stretch: value
// i of the source's n stands for the frames from floor(i n / count) up to
// floor((i + 1) n / count), so that it begins at time i x duration / count as
// a fitted value does. Unlike a band-limited fit, a short peak keeps its
// height and stays within its own point; a level read at few points a line
// wants that.
//
// The values of a level each reach over a window (`reach`); only those whose
// window lies within the stretch count, so that a hit just after it does not
// raise it (at the sound's ends the window holds only the frames that
// exist). A stretch shorter than the window takes the value at its middle,
// and one that holds no frame at all (more points than values) the value at
// its time. Memory does not grow with the source.
class Spanned final : public ValueStream {
 public:
  // `source` stays the caller's and outlives the stream; count >= 1.
  Spanned(ValueStream& source, std::int64_t count, SpanValue value, Reach reach = {});

  std::int64_t size() const override { return count_; }
  double rate() const override;
  double silence() const override { return source_.silence(); }
  std::size_t Read(std::span<double> into) override;

 private:
  // Reads the source's next values into the block where it has none left;
  // false at the source's end.
  bool Fill();

  ValueStream& source_;
  std::int64_t count_;
  SpanValue value_;
  Reach reach_;
  std::int64_t next_out_ = 0;
  std::int64_t next_in_ = 0;  // of the source
  double last_in_ = 0;        // the source's value before next_in_

  std::vector<double> block_;
  std::size_t block_used_ = 0;
  std::size_t block_held_ = 0;
};

}  // namespace morvelin::audio
