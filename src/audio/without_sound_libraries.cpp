// DecodedValues and Resampled for a build without the audio libraries: each
// refuses its input, so the converter's pipeline stays one whatever the build.
#include "audio/decoded_values.h"
#include "audio/resampled.h"
#include "audio/sound_libraries.h"
#include "envelope/conversion_error.h"

namespace morvelin::audio {

const bool kBuiltWithSoundLibraries = false;

namespace {

[[noreturn]] void Refuse(const std::string& name) {
  throw envelope::ConversionError::CannotDecode(name, "this build of Morvelin decodes no sound");
}

}  // namespace

class DecodedValues::Decoder {};

DecodedValues::DecodedValues(envelope::ByteSource& input, std::optional<int> /*channel*/,
                             ChannelLink /*link*/) {
  Refuse(input.name());
}
DecodedValues::~DecodedValues() = default;
std::int64_t DecodedValues::size() const { return 0; }
double DecodedValues::rate() const { return 1; }
double DecodedValues::silence() const { return 0; }
std::size_t DecodedValues::Read(std::span<double> /*into*/) { return 0; }
std::int64_t DecodedValues::Skip(std::int64_t /*count*/) { return 0; }
int DecodedValues::channels() const { return 0; }
std::int64_t DecodedValues::not_a_number_samples() const { return 0; }

class Resampled::Stage {};

Resampled::Resampled(ValueStream& source, std::int64_t count) : source_(source), count_(count) {
  throw envelope::ConversionError("This build of Morvelin cannot fit a sound to a length.");
}
Resampled::~Resampled() = default;
double Resampled::rate() const { return 1; }
std::size_t Resampled::Read(std::span<double> /*into*/) { return 0; }
std::int64_t Resampled::values_filtered() const { return given_; }

}  // namespace morvelin::audio
