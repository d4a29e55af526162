#include "band_filtered.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

#include "conversion_error.h"
#include "summary_text.h"

namespace morvelin::audio {
namespace {

// The stop band's attenuation, and the pass band's ripple with it: 0.1 %
// for each edge.
constexpr double kAttenuationDb = 60;
// Kaiser's window parameter and length for that attenuation (Kaiser, 1974).
constexpr double kKaiserBeta = 0.1102 * (kAttenuationDb - 8.7);
// The transition of an edge, as a fraction of its frequency and at least a
// fraction of the rate.
constexpr double kTransitionPerEdge = 0.25;
constexpr double kNarrowestTransitionPerRate = 1.0 / 16384;

// Taps on each side of the middle for an edge at `edge` Hz.
std::int64_t HalfLength(double edge, double rate) {
  const double transition = std::max(edge * kTransitionPerEdge, rate * kNarrowestTransitionPerRate);
  const double order = (kAttenuationDb - 7.95) / (2.285 * 2 * std::numbers::pi * transition / rate);
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(order / 2)));
}

// Tap m (from the middle) of the ideal low-pass at `cutoff` Hz, windowed to
// `half` taps each side.
double WindowedLowPass(std::int64_t m, double cutoff, double rate, std::int64_t half) {
  if (m < -half || m > half) return 0;
  const double ratio = static_cast<double>(m) / static_cast<double>(half);
  const double window = std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1 - ratio * ratio)) /
                        std::cyl_bessel_i(0.0, kKaiserBeta);
  const double f = 2 * cutoff / rate;
  if (m == 0) return f * window;
  const double x = std::numbers::pi * f * static_cast<double>(m);
  return f * std::sin(x) / x * window;
}

using Complex = std::complex<double>;

// A Fourier transform of one power-of-two size, in place (radix 2, decimation
// in time), with its twiddle factors kept per stage so that each stage reads
// them in order.
class FourierTransform {
 public:
  explicit FourierTransform(std::size_t size) : size_(size), reversed_(size), twiddles_(size) {
    const int bits = std::countr_zero(size);
    for (std::size_t i = 0; i < size; ++i) {
      std::size_t r = 0;
      for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1U) << (bits - 1 - b);
      reversed_[i] = r;
    }
    // Stage of half-length h keeps exp(-2 pi i j / 2h), j < h, from slot h.
    for (std::size_t half = 1; half < size; half *= 2) {
      for (std::size_t j = 0; j < half; ++j) {
        twiddles_[half + j] =
            std::polar(1.0, -std::numbers::pi * static_cast<double>(j) / static_cast<double>(half));
      }
    }
  }

  std::size_t size() const { return size_; }

  void Forward(std::vector<Complex>& a) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (i < reversed_[i]) std::swap(a[i], a[reversed_[i]]);
    }
    for (std::size_t half = 1; half < size_; half *= 2) {
      const Complex* w = twiddles_.data() + half;
      for (std::size_t start = 0; start < size_; start += 2 * half) {
        Complex* lo = a.data() + start;
        Complex* hi = lo + half;
        for (std::size_t j = 0; j < half; ++j) {
          // Written out: std::complex's product checks for infinities, which
          // made it several times slower.
          const double re = hi[j].real() * w[j].real() - hi[j].imag() * w[j].imag();
          const double im = hi[j].real() * w[j].imag() + hi[j].imag() * w[j].real();
          const Complex u = lo[j];
          lo[j] = {u.real() + re, u.imag() + im};
          hi[j] = {u.real() - re, u.imag() - im};
        }
      }
    }
  }

 private:
  std::size_t size_;
  std::vector<std::size_t> reversed_;
  std::vector<Complex> twiddles_;
};

}  // namespace

std::vector<double> BandKernel(const Band& band, double rate) {
  const double nyquist = rate / 2;
  const bool low_pass = band.high < nyquist;
  const bool high_pass = band.low > 0;
  const std::int64_t half = std::max(low_pass ? HalfLength(band.high, rate) : 0,
                                     high_pass ? HalfLength(band.low, rate) : 0);
  std::vector<double> taps(static_cast<std::size_t>(2 * half + 1));
  for (std::int64_t m = -half; m <= half; ++m) {
    // The band is what passes below its top less what passes below its bottom.
    const double below_top = low_pass
                                 ? WindowedLowPass(m, band.high, rate, HalfLength(band.high, rate))
                                 : (m == 0 ? 1.0 : 0.0);
    const double below_bottom =
        high_pass ? WindowedLowPass(m, band.low, rate, HalfLength(band.low, rate)) : 0.0;
    taps[static_cast<std::size_t>(m + half)] = below_top - below_bottom;
  }
  return taps;
}

// Overlap-save: each transform filters two blocks of the signal at once, one
// as the real part and one as the imaginary, which the real taps keep apart.
class BandFiltered::Convolution {
 public:
  Convolution(std::vector<double> taps, ValueStream& source, double silence)
      : taps_(taps.size()),
        transform_(std::bit_ceil(std::max<std::size_t>(256, 4 * taps.size()))),
        block_(transform_.size() - taps_ + 1),
        source_(source),
        silence_(silence),
        spectrum_(transform_.size()),
        work_(transform_.size()) {
    for (std::size_t i = 0; i < taps_; ++i) spectrum_[i] = taps[i];
    transform_.Forward(spectrum_);
    // The inverse transform's division, done once.
    for (Complex& value : spectrum_) value /= static_cast<double>(transform_.size());
    // The first transform's window begins half the filter before the
    // signal, in the silence before it.
    window_.assign(taps_ / 2, 0.0);
  }

  std::size_t taps() const { return taps_; }

  // The next values of the filtered signal, its delay taken back, appended
  // to `out`.
  void Next(std::vector<double>& out) {
    const std::size_t size = transform_.size();
    const std::size_t needed = size + block_;
    while (window_.size() < needed) {
      if (ReadInto(needed - window_.size()) == 0) window_.resize(needed, 0.0);
    }
    for (std::size_t k = 0; k < size; ++k) work_[k] = {window_[k], window_[k + block_]};
    transform_.Forward(work_);
    // The product with the taps' spectrum, conjugated: the forward transform
    // of the conjugate is the conjugate of the inverse.
    for (std::size_t k = 0; k < size; ++k) {
      const Complex x = work_[k];
      const Complex h = spectrum_[k];
      work_[k] = {x.real() * h.real() - x.imag() * h.imag(),
                  -(x.real() * h.imag() + x.imag() * h.real())};
    }
    transform_.Forward(work_);
    for (std::size_t j = taps_ - 1; j < size; ++j) out.push_back(silence_ + work_[j].real());
    for (std::size_t j = taps_ - 1; j < size; ++j) out.push_back(silence_ - work_[j].imag());
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(2 * block_));
  }

 private:
  // Reads up to `most` more samples of the source into the window, signed;
  // none at its end.
  std::size_t ReadInto(std::size_t most) {
    const std::size_t at = window_.size();
    window_.resize(at + most);
    const std::size_t got = source_.Read(std::span(window_).subspan(at, most));
    window_.resize(at + got);
    for (std::size_t i = at; i < window_.size(); ++i) window_[i] -= silence_;
    return got;
  }

  std::size_t taps_;
  FourierTransform transform_;
  std::size_t block_;  // outputs of each of a transform's two blocks
  ValueStream& source_;
  double silence_;
  std::vector<Complex> spectrum_;
  std::vector<Complex> work_;
  std::vector<double> window_;
};

BandFiltered::BandFiltered(ValueStream& waveform, const Band& band, const std::string& input_name)
    : waveform_(waveform), silence_(waveform.silence()) {
  const double nyquist = waveform.rate() / 2;
  const auto refuse = [&](double edge) {
    throw ConversionError::CannotDecode(
        input_name, "the band's " + std::string(edge == band.high ? "top" : "bottom") + ", " +
                        ShortestNumberText(edge) +
                        " Hz, lies beyond this sound's highest frequency, " +
                        ShortestNumberText(nyquist) + " Hz (half its rate of " +
                        ShortestNumberText(waveform.rate()) + " Hz)");
  };
  if (std::isfinite(band.high) && band.high > nyquist) refuse(band.high);
  if (band.low >= nyquist) refuse(band.low);
  convolution_ =
      std::make_unique<Convolution>(BandKernel(band, waveform.rate()), waveform, silence_);
}

BandFiltered::~BandFiltered() = default;

std::size_t BandFiltered::taps() const { return convolution_->taps(); }

std::size_t BandFiltered::Read(std::span<double> into) {
  std::size_t filled = 0;
  while (filled < into.size() && given_ < size()) {
    if (output_used_ == output_.size()) {
      output_.clear();
      output_used_ = 0;
      convolution_->Next(output_);
    }
    const std::size_t count = std::min({into.size() - filled, output_.size() - output_used_,
                                        static_cast<std::size_t>(size() - given_)});
    for (std::size_t i = 0; i < count; ++i) {
      into[filled + i] = ClampToUnit(output_[output_used_ + i]);
    }
    filled += count;
    output_used_ += count;
    given_ += static_cast<std::int64_t>(count);
  }
  return filled;
}

}  // namespace morvelin::audio
