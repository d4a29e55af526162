#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/band.h"
#include "audio/value_stream.h"

namespace morvelin::audio {

// The filter's taps for `band` at `rate` values a second: a windowed sinc
// (Kaiser, 60 dB) of odd length, symmetric about its middle tap, so its
// phase is linear and its delay exactly half its length less one. Each edge
// cuts at its frequency (gain 0.5 there) with a transition a quarter of that
// frequency wide, but never narrower than rate / 16384 (the filter stays
// within 59,401 taps): the gain keeps within 0.002 of 1 from 1.125 x low to
// 0.875 x high and below 0.002 under 0.875 x low and above 1.125 x high.
// A band whose edges lie closer than their transitions passes less than 1
// anywhere. Requires 0 <= low < high and low < rate / 2.
std::vector<double> BandKernel(const Band& band, double rate);

// A waveform with only the frequencies of a band left: its signed samples
// (value less silence) filtered by BandKernel, their delay taken back so that
// each hit stays at its time, and given back around the same silence, held
// to [0, 1]. Beyond its ends the waveform is taken to be silence. The filter
// runs by fast convolution (overlap-save through a Fourier transform), so
// its cost grows with the logarithm of its length, not with the length;
// memory stays a few times the filter's length. The sums are taken in
// floats, within about 1e-6 of the exact ones. A band from 0 to half the
// rate or beyond is one tap, and passes the waveform on untouched.
class BandFiltered final : public ValueStream {
 public:
  // `waveform` stays the caller's and outlives the stream. Throws
  // ConversionError naming `input_name` when the band's top lies beyond
  // half the waveform's rate (its highest frequency), or its bottom there
  // or beyond with no top.
  BandFiltered(ValueStream& waveform, const Band& band, const std::string& input_name);
  ~BandFiltered() override;
  BandFiltered(const BandFiltered&) = delete;
  BandFiltered& operator=(const BandFiltered&) = delete;

  std::int64_t size() const override { return waveform_.size(); }
  double rate() const override { return waveform_.rate(); }
  double silence() const override { return silence_; }
  std::size_t Read(std::span<double> into) override;

  std::size_t taps() const;

 private:
  class Convolution;

  ValueStream& waveform_;
  double silence_;
  std::unique_ptr<Convolution> convolution_;
  std::span<const float> output_;  // the filtered values not given yet, less silence
  std::int64_t given_ = 0;
};

}  // namespace morvelin::audio
