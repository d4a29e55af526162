#include "audio/band_filtered.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "audio/fourier_transform.h"
#include "envelope/conversion_error.h"
#include "envelope/summary_text.h"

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

// I0(x), the modified Bessel function of the first kind of order 0, by its
// power series: the sum of ((x / 2)^k / k!)^2. For the window's x, at most
// kKaiserBeta, the terms fall below 1e-17 of the sum within 30. Sums and
// products alone give the same taps on every system, and sooner than
// std::cyl_bessel_i (within 3e-15 of it; bench/README.md).
double BesselI0(double x) {
  const double quarter_square = x * x / 4;
  double term = 1;
  double sum = 1;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= quarter_square / (k * k);
    sum += term;
  }
  return sum;
}

// Tap m (from the middle) of the ideal low-pass at `cutoff` Hz, windowed to
// `half` taps each side.
double WindowedLowPass(std::int64_t m, double cutoff, double rate, std::int64_t half) {
  if (m < -half || m > half) return 0;
  const double ratio = static_cast<double>(m) / static_cast<double>(half);
  const double window =
      BesselI0(kKaiserBeta * std::sqrt(1 - ratio * ratio)) / BesselI0(kKaiserBeta);
  const double f = 2 * cutoff / rate;
  if (m == 0) return f * window;
  const double x = std::numbers::pi * f * static_cast<double>(m);
  return f * std::sin(x) / x * window;
}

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
  Convolution(const std::vector<double>& taps, ValueStream& source, double silence)
      : taps_(taps.size()),
        // Four times the taps: each transform gives about three quarters
        // of its length, and its arrays still fit a core's cache for the
        // filters a musician asks for (measured against twice and eight
        // times, bench/README.md).
        transform_(std::bit_ceil(std::max<std::size_t>(256, 4 * taps.size()))),
        block_(transform_.size() - taps_ + 1),
        source_(source),
        silence_(silence),
        // The two blocks' windows overlap but for one block.
        window_(transform_.size() + block_) {
    // The inverse transform's division, done once.
    const double scale = 1.0 / static_cast<double>(transform_.size());
    for (std::size_t i = 0; i < taps_; ++i) {
      transform_.re()[i] = static_cast<float>(taps[i] * scale);
    }
    transform_.Spectrum();
    taps_re_.assign(transform_.re().begin(), transform_.re().end());
    taps_im_.assign(transform_.im().begin(), transform_.im().end());
    // The first transform's window begins half the filter before the
    // signal, in the silence before it.
    std::fill_n(window_.begin(), taps_ / 2, silence_);
    window_filled_ = taps_ / 2;
  }

  std::size_t taps() const { return taps_; }

  // The next block of the filtered signal less its silence, its delay
  // taken back. Each transform filters two: the first comes out as the real
  // part, the second as the imaginary.
  std::span<const float> Next() {
    if (second_block_due_) {
      second_block_due_ = false;
      return transform_.im().subspan(taps_ - 1, block_);
    }
    while (window_filled_ < window_.size()) {
      const std::size_t got = source_.Read(std::span(window_).subspan(window_filled_));
      if (got == 0) std::fill(window_.begin() + Offset(window_filled_), window_.end(), silence_);
      window_filled_ = got == 0 ? window_.size() : window_filled_ + got;
    }
    const std::span<float> re = transform_.re();
    const std::span<float> im = transform_.im();
    for (std::size_t k = 0; k < re.size(); ++k) {
      re[k] = static_cast<float>(window_[k] - silence_);
      im[k] = static_cast<float>(window_[k + block_] - silence_);
    }
    transform_.Convolve(taps_re_, taps_im_);
    // The next window begins two blocks on.
    std::copy(window_.begin() + Offset(2 * block_), window_.end(), window_.begin());
    window_filled_ -= 2 * block_;
    second_block_due_ = true;
    return re.subspan(taps_ - 1, block_);
  }

 private:
  static std::ptrdiff_t Offset(std::size_t index) { return static_cast<std::ptrdiff_t>(index); }

  std::size_t taps_;
  FourierTransform transform_;
  std::size_t block_;  // outputs of each of a transform's two blocks
  ValueStream& source_;
  double silence_;
  std::vector<float> taps_re_;  // the taps' spectrum, in the transform's order
  std::vector<float> taps_im_;
  std::vector<double> window_;  // the source's values for the next transform
  std::size_t window_filled_ = 0;
  bool second_block_due_ = false;
};

BandFiltered::BandFiltered(ValueStream& waveform, const Band& band, const std::string& input_name)
    : waveform_(waveform), silence_(waveform.silence()) {
  const double nyquist = waveform.rate() / 2;
  const auto refuse = [&](double edge) {
    throw envelope::ConversionError::CannotDecode(
        input_name, "the band's " + std::string(edge == band.high ? "top" : "bottom") + ", " +
                        envelope::ShortestNumberText(edge) +
                        " Hz, lies beyond this sound's highest frequency, " +
                        envelope::ShortestNumberText(nyquist) + " Hz (half its rate of " +
                        envelope::ShortestNumberText(waveform.rate()) + " Hz)");
  };
  if (std::isfinite(band.high) && band.high > nyquist) refuse(band.high);
  if (band.low >= nyquist) refuse(band.low);
  std::vector<double> taps = BandKernel(band, waveform.rate());
  // One tap passes everything: the waveform goes through untouched.
  if (taps.size() > 1) convolution_ = std::make_unique<Convolution>(taps, waveform, silence_);
}

BandFiltered::~BandFiltered() = default;

std::size_t BandFiltered::taps() const { return convolution_ ? convolution_->taps() : 1; }

std::size_t BandFiltered::Read(std::span<double> into) {
  if (!convolution_) return waveform_.Read(into);
  std::size_t filled = 0;
  while (filled < into.size() && given_ < size()) {
    if (output_.empty()) output_ = convolution_->Next();
    const std::size_t count =
        std::min({into.size() - filled, output_.size(), static_cast<std::size_t>(size() - given_)});
    for (std::size_t i = 0; i < count; ++i) into[filled + i] = ClampToUnit(silence_ + output_[i]);
    output_ = output_.subspan(count);
    filled += count;
    given_ += static_cast<std::int64_t>(count);
  }
  return filled;
}

}  // namespace morvelin::audio
