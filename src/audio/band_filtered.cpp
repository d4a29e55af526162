#include "band_filtered.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// The butterflies of one stage over rows a and b of `count` values: the
// rows never overlap, which the compiler cannot tell alone, and without
// __restrict it leaves them unvectorised. Split: a + b, and (a - b) times
// the twiddle w; its inverse, joined: a + b w*, a - b w*.
void SplitButterflies(float* __restrict ar, float* __restrict ai, float* __restrict br,
                      float* __restrict bi, const float* __restrict wr, const float* __restrict wi,
                      std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    const float dr = ar[j] - br[j];
    const float di = ai[j] - bi[j];
    ar[j] += br[j];
    ai[j] += bi[j];
    br[j] = dr * wr[j] - di * wi[j];
    bi[j] = dr * wi[j] + di * wr[j];
  }
}

void JoinButterflies(float* __restrict ar, float* __restrict ai, float* __restrict br,
                     float* __restrict bi, const float* __restrict wr, const float* __restrict wi,
                     std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    const float tr = br[j] * wr[j] + bi[j] * wi[j];
    const float ti = bi[j] * wr[j] - br[j] * wi[j];
    br[j] = ar[j] - tr;
    bi[j] = ai[j] - ti;
    ar[j] += tr;
    ai[j] += ti;
  }
}

// A Fourier transform of one power-of-two size, in place on split real and
// imaginary parts of floats, which the compiler runs on vectors. The forward
// transform (decimation in frequency) leaves the spectrum in bit-reversed
// order, and the inverse (decimation in time) takes it so: a convolution
// only multiplies spectra, so the reordering both would need is left out.
// Floats keep a filtered sample within about 1e-6 of the exact one.
class FourierTransform {
 public:
  explicit FourierTransform(std::size_t size) : size_(size), cos_(size), sin_(size) {
    // Stage of half-length h keeps exp(-2 pi i j / 2h), j < h, from slot h.
    for (std::size_t half = 1; half < size; half *= 2) {
      for (std::size_t j = 0; j < half; ++j) {
        const double angle = std::numbers::pi * static_cast<double>(j) / static_cast<double>(half);
        cos_[half + j] = static_cast<float>(std::cos(angle));
        sin_[half + j] = static_cast<float>(-std::sin(angle));
      }
    }
  }

  std::size_t size() const { return size_; }

  void Forward(float* re, float* im) const {
    for (std::size_t half = size_ / 2; half >= 4; half /= 2) {
      for (std::size_t start = 0; start < size_; start += 2 * half) {
        SplitButterflies(re + start, im + start, re + start + half, im + start + half,
                         cos_.data() + half, sin_.data() + half, half);
      }
    }
    // The last two stages' twiddles are 1 and -i: adds alone, four values
    // at a time, which keeps them from running one butterfly per call.
    for (std::size_t start = 0; start < size_; start += 4) {
      float* r = re + start;
      float* i = im + start;
      const float r0 = r[0] + r[2], i0 = i[0] + i[2];
      const float r1 = r[1] + r[3], i1 = i[1] + i[3];
      const float r2 = r[0] - r[2], i2 = i[0] - i[2];
      // (r[1] - r[3], i[1] - i[3]) times -i.
      const float r3 = i[1] - i[3], i3 = r[3] - r[1];
      r[0] = r0 + r1, i[0] = i0 + i1;
      r[1] = r0 - r1, i[1] = i0 - i1;
      r[2] = r2 + r3, i[2] = i2 + i3;
      r[3] = r2 - r3, i[3] = i2 - i3;
    }
  }

  // Without the division by the size.
  void Inverse(float* re, float* im) const {
    // The first two stages, undoing Forward's last two.
    for (std::size_t start = 0; start < size_; start += 4) {
      float* r = re + start;
      float* i = im + start;
      const float r0 = r[0] + r[1], i0 = i[0] + i[1];
      const float r1 = r[0] - r[1], i1 = i[0] - i[1];
      const float r2 = r[2] + r[3], i2 = i[2] + i[3];
      // (r[2] - r[3], i[2] - i[3]) times i, the conjugate of -i.
      const float r3 = i[3] - i[2], i3 = r[2] - r[3];
      r[0] = r0 + r2, i[0] = i0 + i2;
      r[2] = r0 - r2, i[2] = i0 - i2;
      r[1] = r1 + r3, i[1] = i1 + i3;
      r[3] = r1 - r3, i[3] = i1 - i3;
    }
    for (std::size_t half = 4; half < size_; half *= 2) {
      for (std::size_t start = 0; start < size_; start += 2 * half) {
        JoinButterflies(re + start, im + start, re + start + half, im + start + half,
                        cos_.data() + half, sin_.data() + half, half);
      }
    }
  }

 private:
  std::size_t size_;
  std::vector<float> cos_;
  std::vector<float> sin_;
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
        taps_re_(transform_.size()),
        taps_im_(transform_.size()),
        re_(transform_.size()),
        im_(transform_.size()) {
    // The inverse transform's division, done once.
    const double scale = 1.0 / static_cast<double>(transform_.size());
    for (std::size_t i = 0; i < taps_; ++i) taps_re_[i] = static_cast<float>(taps[i] * scale);
    transform_.Forward(taps_re_.data(), taps_im_.data());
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
    for (std::size_t k = 0; k < size; ++k) {
      re_[k] = static_cast<float>(window_[k]);
      im_[k] = static_cast<float>(window_[k + block_]);
    }
    transform_.Forward(re_.data(), im_.data());
    for (std::size_t k = 0; k < size; ++k) {
      const float xr = re_[k];
      const float xi = im_[k];
      re_[k] = xr * taps_re_[k] - xi * taps_im_[k];
      im_[k] = xr * taps_im_[k] + xi * taps_re_[k];
    }
    transform_.Inverse(re_.data(), im_.data());
    const std::size_t at = out.size();
    out.resize(at + 2 * block_);
    for (std::size_t j = 0; j < block_; ++j) {
      out[at + j] = silence_ + re_[taps_ - 1 + j];
      out[at + block_ + j] = silence_ + im_[taps_ - 1 + j];
    }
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
  std::vector<float> taps_re_;  // the taps' spectrum, bit-reversed
  std::vector<float> taps_im_;
  std::vector<float> re_;
  std::vector<float> im_;
  std::vector<double> window_;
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
