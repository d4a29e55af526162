#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/follow.h"
#include "audio/tapped.h"
#include "audio/value_stream.h"
#include "envelope/byte_source.h"

namespace morvelin::stages {

class Stages;

// The values of one conversion as the stages make them from the input, each
// stage reading the values of the one before; the last is written.
class Chain {
 public:
  // Builds every stage `stages` asks for on `input`, in the list's order.
  // `source`, when given, sees the values as they are before they are fitted
  // and shaped, on the envelope's points.
  Chain(envelope::ByteSource& input, const Stages& stages, audio::SourceWatcher* source = nullptr);
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  audio::ValueStream& last() { return *streams_.back(); }
  // The envelope's length in points.
  std::int64_t count() const { return count_; }
  // What the run tells once the values are written ("warning: ...",
  // "note: ..."), in the stages' order.
  std::vector<std::string> Notes() const;

  // For the stages, as they build themselves:
  const Stages& stages() const { return stages_; }
  envelope::ByteSource& input() { return input_; }
  audio::SourceWatcher* source_watcher() const { return source_; }
  template <typename Stream>
  Stream& Add(std::unique_ptr<Stream> stream) {
    Stream& added = *stream;
    streams_.push_back(std::move(stream));
    return added;
  }
  void SetCount(std::int64_t count) { count_ = count; }
  // How far each value of the last stream reaches around its frame, where
  // it is a level over a window.
  audio::Reach reach() const { return reach_; }
  void SetReach(audio::Reach reach) { reach_ = reach; }
  // The sound's channels, each a stream of its own, where they must stay
  // apart until they are linked (a band filter takes one waveform); none
  // where the last stream holds them all.
  const std::vector<audio::ValueStream*>& lanes() const { return lanes_; }
  void SetLanes(std::vector<audio::ValueStream*> lanes) { lanes_ = std::move(lanes); }
  // Adds `make(stream)` after the last stream, or after each channel's.
  template <typename Make>
  void AddToEach(Make make) {
    if (lanes_.empty()) {
      Add(make(last()));
      return;
    }
    for (audio::ValueStream*& lane : lanes_) lane = &Add(make(*lane));
  }
  // An input of the chain's own, kept as long as its streams.
  envelope::ByteSource& Keep(std::unique_ptr<envelope::ByteSource> input) {
    inputs_.push_back(std::move(input));
    return *inputs_.back();
  }
  // `note` is asked once the values are written; it gives a text to tell,
  // or none.
  void AddNote(std::function<std::optional<std::string>()> note) {
    notes_.push_back(std::move(note));
  }

 private:
  envelope::ByteSource& input_;
  const Stages& stages_;
  audio::SourceWatcher* source_;
  // Before the streams, which read them, so that they go after them.
  std::vector<std::unique_ptr<envelope::ByteSource>> inputs_;
  std::vector<std::unique_ptr<audio::ValueStream>> streams_;
  std::vector<audio::ValueStream*> lanes_;
  std::vector<std::function<std::optional<std::string>()>> notes_;
  std::int64_t count_ = 0;
  audio::Reach reach_;
};

}  // namespace morvelin::stages
