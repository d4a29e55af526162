#pragma once

#include <cstdint>

namespace morvelin::audio {

// What an envelope that follows a sound's level takes of it, over a window
// around each frame: the peak of the samples' magnitudes or their root mean
// square.
enum class Follow { kPeak, kRms };

// How far each value of a level reaches around its frame: the frames of its
// window before and after it.
struct Reach {
  std::int64_t before = 0;
  std::int64_t after = 0;
};

}  // namespace morvelin::audio
