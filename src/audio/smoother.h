#pragma once

#include <cstdint>

namespace morvelin::audio {

// How a followed level is smoothed; times in seconds, each >= 0, all 0 for
// no smoothing.
struct Smoothing {
  double attack_seconds = 0;
  double release_seconds = 0;
  double hold_seconds = 0;

  bool any() const { return attack_seconds > 0 || release_seconds > 0 || hold_seconds > 0; }
};

// A level smoothed as envelope followers do, one frame at a time: while the
// level rises the output moves toward it with the attack's time constant,
// while it falls with the release's, and the release begins only once the
// level has stayed below the output for the hold time. A time constant T
// takes a step 63 % (1 - 1/e) of the way in T; 0 follows at once. Next is
// inline so that the follower runs it inside its own loop, where its chain
// from one output to the next overlaps the follower's.
class Smoother {
 public:
  Smoother(const Smoothing& smoothing, double rate);

  double Next(double level) {
    if (!started_) [[unlikely]] {
      // The level before the sound is taken to be its first: no attack
      // from silence at the very start.
      output_ = level;
      started_ = true;
    }
    // (1 - k) x level + k x output: the level's share is worked out apart
    // from the previous output, which each frame has to wait for. The
    // compiler makes branches of the choices; made with masks instead, the
    // longer wait from one output to the next cost more than the branches'
    // wrong guesses.
    const double attacked = attack_takes_ * level + attack_keeps_ * output_;
    const double released = release_takes_ * level + release_keeps_ * output_;
    const bool rising = output_ <= level;
    frames_below_ = rising ? 0 : frames_below_ + 1;
    output_ = rising ? attacked : frames_below_ > hold_frames_ ? released : output_;
    return output_;
  }

 private:
  // The share of the distance that remains after one frame: exp(-1 / (T x
  // rate)), 0 for T = 0.
  double attack_keeps_;
  double release_keeps_;
  double attack_takes_;  // 1 - attack_keeps_
  double release_takes_;
  std::int64_t hold_frames_;
  std::int64_t frames_below_ = 0;  // since the level last reached the output
  bool started_ = false;
  double output_ = 0;
};

}  // namespace morvelin::audio
