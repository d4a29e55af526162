#pragma once

#include <cstddef>
#include <vector>

namespace morvelin::audio {

// A Fourier transform of one power-of-two size for fast convolution, in
// place on split real and imaginary parts of floats, which the compiler runs
// on vectors. A spectrum is kept in the transform's own order: the forward
// transform (decimation in frequency) leaves it bit-reversed, and transposed
// within each block of 16 values, and the inverse (decimation in time) takes
// it so. A convolution only multiplies spectra, so the reordering a spectrum
// in natural order would need is left out. Floats keep a filtered sample
// within about 1e-6 of the exact one.
class FourierTransform {
 public:
  // Requires a power of two of at least 256.
  explicit FourierTransform(std::size_t size);

  std::size_t size() const { return size_; }

  // The spectrum of re + i im, in place, in the transform's order.
  void Spectrum(float* re, float* im) const;

  // re + i im convolved circularly with the values whose Spectrum is
  // `spectrum_re` + i `spectrum_im`, in place, times the size: the division
  // is the caller's to do once, on the spectrum.
  void Convolve(float* re, float* im, const float* spectrum_re, const float* spectrum_im) const;

 private:
  void ForwardOuterStages(float* re, float* im) const;
  void InverseOuterStages(float* re, float* im) const;

  std::size_t size_;
  // From slot h, the twiddles exp(-2 pi i j / 2h), j < h, of the stage over
  // halves of h values.
  std::vector<float> cos_;
  std::vector<float> sin_;
};

}  // namespace morvelin::audio
