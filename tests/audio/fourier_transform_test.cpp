#include "audio/fourier_transform.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace morvelin::audio {
namespace {

class CircularConvolution : public ::testing::TestWithParam<std::size_t> {};

// Whatever way the size splits the stages (an odd one first and last, or
// none), a convolution through spectra is the circular convolution by its
// definition, worked out here in doubles.
TEST_P(CircularConvolution, GivesTheDirectSum) {
  const std::size_t size = GetParam();
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(-1, 1);
  std::vector<std::complex<double>> signal(size);
  for (auto& v : signal) v = {value(random), value(random)};
  std::vector<std::complex<double>> kernel(37);
  for (auto& v : kernel) v = {value(random), value(random)};

  FourierTransform transform(size);
  for (std::size_t k = 0; k < kernel.size(); ++k) {
    transform.re()[k] = static_cast<float>(kernel[k].real() / static_cast<double>(size));
    transform.im()[k] = static_cast<float>(kernel[k].imag() / static_cast<double>(size));
  }
  transform.Spectrum();
  const std::vector<float> spectrum_re(transform.re().begin(), transform.re().end());
  const std::vector<float> spectrum_im(transform.im().begin(), transform.im().end());
  for (std::size_t n = 0; n < size; ++n) {
    transform.re()[n] = static_cast<float>(signal[n].real());
    transform.im()[n] = static_cast<float>(signal[n].imag());
  }
  transform.Convolve(spectrum_re, spectrum_im);

  for (std::size_t n = 0; n < size; ++n) {
    std::complex<double> expected = 0;
    for (std::size_t k = 0; k < kernel.size(); ++k) {
      expected += kernel[k] * signal[(n + size - k) % size];
    }
    ASSERT_NEAR(transform.re()[n], expected.real(), 2e-5) << n;
    ASSERT_NEAR(transform.im()[n], expected.imag(), 2e-5) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CircularConvolution,
                         ::testing::Values(256, 512, 1024, 2048, 16384, 32768));

}  // namespace
}  // namespace morvelin::audio
