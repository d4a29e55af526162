#pragma once

namespace morvelin::audio {

// What an envelope that follows a sound's level takes of it, over a window
// around each frame: the peak of the samples' magnitudes or their root mean
// square.
enum class Follow { kPeak, kRms };

}  // namespace morvelin::audio
