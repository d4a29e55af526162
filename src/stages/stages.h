#pragma once

// The conversion's stages, one unit each: a stage is a struct of its
// options' fields that
//   - declares its options (Declare), bound to its fields, with their help,
//     the values they take and the options they need;
//   - may check or settle them once every option is read (Finish, throwing
//     UsageError);
//   - says whether it asks for more than the byte document (Shapes);
//   - adds its part to a picture's caption (Describe);
//   - adds its streams to the chain where it is asked for (Build).
// A new stage is its own files, its test, and one line of StageList.

#include <string>
#include <tuple>

#include "audio/envelope_writer.h"
#include "stages/band_pass.h"
#include "stages/excerpt.h"
#include "stages/fit.h"
#include "stages/follower.h"
#include "stages/gate.h"
#include "stages/normalize.h"
#include "stages/range.h"
#include "stages/source.h"
#include "stages/written.h"

namespace morvelin::stages {

// The stages, in the order the values go through them.
using StageList =
    std::tuple<Source, Excerpt, BandPass, Follower, Fit, Normalize, Gate, Range, Written>;

// Every stage's options.
class Stages {
 public:
  template <typename Stage>
  Stage& Get() {
    return std::get<Stage>(list_);
  }
  template <typename Stage>
  const Stage& Get() const {
    return std::get<Stage>(list_);
  }

  // Each stage's options, in the chain's order.
  void Declare(OptionTable& table);
  // Each stage's checks of the options `given`; throws UsageError.
  void Finish(const GivenOptions& given);
  // Whether any stage asks for more than the byte document: one point per
  // byte, with each byte's exact text.
  bool Shapes() const;
  // The settings that shape the envelope, in a few words for a picture's
  // caption: "decoded, follow rms, window 10 ms, 64 lines, range 0.2:0.8".
  std::string CaptionText() const;
  // How the values are laid out in documents.
  audio::DocumentLayout Layout() const;
  // Each stage's streams on `chain`, in the list's order.
  void Build(Chain& chain) const;

  friend bool operator==(const Stages&, const Stages&) = default;

 private:
  template <typename Each>
  void ForEach(Each each) {
    std::apply([&each](auto&... stage) { (each(stage), ...); }, list_);
  }
  template <typename Each>
  void ForEach(Each each) const {
    std::apply([&each](const auto&... stage) { (each(stage), ...); }, list_);
  }

  StageList list_;
};

}  // namespace morvelin::stages
