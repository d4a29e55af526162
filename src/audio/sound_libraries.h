#pragma once

namespace morvelin::audio {

// Whether this build decodes sound files and fits streams to a length, with
// the audio libraries; a build without them converts bytes alone, and its
// DecodedValues and Resampled refuse every input.
extern const bool kBuiltWithSoundLibraries;

}  // namespace morvelin::audio
