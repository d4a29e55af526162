#pragma once

#include <cstddef>
#include <span>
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

  // The values the transform works on, in place: the caller fills them and
  // reads the result there.
  std::span<float> re() { return {re_, size_}; }
  std::span<float> im() { return {im_, size_}; }

  // The spectrum of re + i im, in the transform's order.
  void Spectrum();

  // re + i im convolved circularly with the values whose Spectrum is
  // `spectrum_re` + i `spectrum_im`, times the size: the division is the
  // caller's to do once, on the spectrum.
  void Convolve(std::span<const float> spectrum_re, std::span<const float> spectrum_im);

 private:
  void ForwardOuterStages();
  void InverseOuterStages();

  std::size_t size_;
  // The values and the twiddles, each placed at its own offset from a 4 KiB
  // boundary (see the constructor).
  std::vector<float> storage_;
  float* re_;
  float* im_;
  // From slot h, the twiddles exp(-2 pi i j / 2h), j < h, of the stage over
  // halves of h values.
  float* cos_;
  float* sin_;
};

}  // namespace morvelin::audio
