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

// One butterfly of the forward transform (decimation in frequency):
// a, b <- a + b, (a - b) w.
inline void Split(float& ar, float& ai, float& br, float& bi, float wr, float wi) {
  const float dr = ar - br;
  const float di = ai - bi;
  ar += br;
  ai += bi;
  br = dr * wr - di * wi;
  bi = dr * wi + di * wr;
}

// One butterfly of the inverse (decimation in time), undoing Split:
// a, b <- a + b w*, a - b w*.
inline void Join(float& ar, float& ai, float& br, float& bi, float wr, float wi) {
  const float tr = br * wr + bi * wi;
  const float ti = bi * wr - br * wi;
  br = ar - tr;
  bi = ai - ti;
  ar += tr;
  ai += ti;
}

// The butterflies of one stage over rows a and b of `count` values: the
// rows never overlap, which the compiler cannot tell alone, and without
// __restrict it leaves them unvectorised.
void SplitButterflies(float* __restrict ar, float* __restrict ai, float* __restrict br,
                      float* __restrict bi, const float* __restrict wr, const float* __restrict wi,
                      std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) Split(ar[j], ai[j], br[j], bi[j], wr[j], wi[j]);
}

void JoinButterflies(float* __restrict ar, float* __restrict ai, float* __restrict br,
                     float* __restrict bi, const float* __restrict wr, const float* __restrict wi,
                     std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) Join(ar[j], ai[j], br[j], bi[j], wr[j], wi[j]);
}

// Two stages in one pass over four rows of `count` values, so that each
// value is loaded and stored once for both: the transform is bound by its
// loads and stores, not by its sums. Forward, the stage over pairs of rows
// (0 with 2, twiddles w; 1 with 3, twiddles w + count), then over single
// rows (0 with 1 and 2 with 3, twiddles v); the inverse undoes them in the
// opposite order. The butterflies are Split's and Join's, in their order, so
// every value is the same as two passes of single stages would give.
void SplitTwoStages(float* __restrict r0, float* __restrict i0, float* __restrict r1,
                    float* __restrict i1, float* __restrict r2, float* __restrict i2,
                    float* __restrict r3, float* __restrict i3, const float* __restrict wr,
                    const float* __restrict wi, const float* __restrict vr,
                    const float* __restrict vi, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    Split(r0[j], i0[j], r2[j], i2[j], wr[j], wi[j]);
    Split(r1[j], i1[j], r3[j], i3[j], wr[count + j], wi[count + j]);
    Split(r0[j], i0[j], r1[j], i1[j], vr[j], vi[j]);
    Split(r2[j], i2[j], r3[j], i3[j], vr[j], vi[j]);
  }
}

void JoinTwoStages(float* __restrict r0, float* __restrict i0, float* __restrict r1,
                   float* __restrict i1, float* __restrict r2, float* __restrict i2,
                   float* __restrict r3, float* __restrict i3, const float* __restrict wr,
                   const float* __restrict wi, const float* __restrict vr,
                   const float* __restrict vi, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) {
    Join(r0[j], i0[j], r1[j], i1[j], vr[j], vi[j]);
    Join(r2[j], i2[j], r3[j], i3[j], vr[j], vi[j]);
    Join(r0[j], i0[j], r2[j], i2[j], wr[j], wi[j]);
    Join(r1[j], i1[j], r3[j], i3[j], wr[count + j], wi[count + j]);
  }
}

// Two stages share a pass while their four rows lie at most this many
// values apart. Rows 4 KiB apart fall into the same set of a core's level-1
// cache, and the eight rows and six twiddle rows of a shared pass would then
// crowd out each other: measured, such a pass is slower than two alone.
constexpr std::size_t kFarthestSharedRows = 512;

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
    // The stages over halves of `half` values, from size / 2 down to 4: those
    // whose rows lie too far apart to share a pass go alone, and so does
    // one more if the rest are odd in number; the rest go two at a time.
    std::size_t half = size_ / 2;
    while (half / 2 > kFarthestSharedRows || std::countr_zero(half) % 2 == 0) {
      for (std::size_t start = 0; start < size_; start += 2 * half) {
        SplitButterflies(re + start, im + start, re + start + half, im + start + half,
                         cos_.data() + half, sin_.data() + half, half);
      }
      half /= 2;
    }
    for (; half >= 8; half /= 4) {
      const std::size_t row = half / 2;
      for (std::size_t start = 0; start < size_; start += 4 * row) {
        float* r = re + start;
        float* i = im + start;
        SplitTwoStages(r, i, r + row, i + row, r + 2 * row, i + 2 * row, r + 3 * row,
                       i + 3 * row, cos_.data() + half, sin_.data() + half, cos_.data() + row,
                       sin_.data() + row, row);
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
    // Then those over halves of 4 values up to size / 2, two at a time
    // while their rows lie near enough, then alone.
    std::size_t row = 4;
    for (; row <= kFarthestSharedRows && 4 * row <= size_; row *= 4) {
      const std::size_t half = 2 * row;
      for (std::size_t start = 0; start < size_; start += 4 * row) {
        float* r = re + start;
        float* i = im + start;
        JoinTwoStages(r, i, r + row, i + row, r + 2 * row, i + 2 * row, r + 3 * row, i + 3 * row,
                      cos_.data() + half, sin_.data() + half, cos_.data() + row, sin_.data() + row,
                      row);
      }
    }
    for (; row < size_; row *= 2) {
      for (std::size_t start = 0; start < size_; start += 2 * row) {
        JoinButterflies(re + start, im + start, re + start + row, im + start + row,
                        cos_.data() + row, sin_.data() + row, row);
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
        im_(transform_.size()),
        // The two blocks' windows overlap but for one block.
        window_(transform_.size() + block_),
        output_(2 * block_) {
    // The inverse transform's division, done once.
    const double scale = 1.0 / static_cast<double>(transform_.size());
    for (std::size_t i = 0; i < taps_; ++i) taps_re_[i] = static_cast<float>(taps[i] * scale);
    transform_.Forward(taps_re_.data(), taps_im_.data());
    // The first transform's window begins half the filter before the
    // signal, in the silence before it.
    std::fill_n(window_.begin(), taps_ / 2, silence_);
    window_filled_ = taps_ / 2;
  }

  std::size_t taps() const { return taps_; }

  // The next values of the filtered signal, its delay taken back and held
  // to [0, 1]: as many as Next returns, at its pointer.
  std::span<const double> Next() {
    while (window_filled_ < window_.size()) {
      const std::size_t got = source_.Read(std::span(window_).subspan(window_filled_));
      if (got == 0) std::fill(window_.begin() + Offset(window_filled_), window_.end(), silence_);
      window_filled_ = got == 0 ? window_.size() : window_filled_ + got;
    }
    const std::size_t size = transform_.size();
    for (std::size_t k = 0; k < size; ++k) {
      re_[k] = static_cast<float>(window_[k] - silence_);
      im_[k] = static_cast<float>(window_[k + block_] - silence_);
    }
    transform_.Forward(re_.data(), im_.data());
    for (std::size_t k = 0; k < size; ++k) {
      const float xr = re_[k];
      const float xi = im_[k];
      re_[k] = xr * taps_re_[k] - xi * taps_im_[k];
      im_[k] = xr * taps_im_[k] + xi * taps_re_[k];
    }
    transform_.Inverse(re_.data(), im_.data());
    for (std::size_t j = 0; j < block_; ++j) {
      output_[j] = ClampToUnit(silence_ + re_[taps_ - 1 + j]);
      output_[block_ + j] = ClampToUnit(silence_ + im_[taps_ - 1 + j]);
    }
    // The next window begins two blocks on.
    std::copy(window_.begin() + Offset(2 * block_), window_.end(), window_.begin());
    window_filled_ -= 2 * block_;
    return output_;
  }

 private:
  static std::ptrdiff_t Offset(std::size_t index) { return static_cast<std::ptrdiff_t>(index); }

  std::size_t taps_;
  FourierTransform transform_;
  std::size_t block_;  // outputs of each of a transform's two blocks
  ValueStream& source_;
  double silence_;
  std::vector<float> taps_re_;  // the taps' spectrum, bit-reversed
  std::vector<float> taps_im_;
  std::vector<float> re_;
  std::vector<float> im_;
  std::vector<double> window_;  // the source's values for the next transform
  std::size_t window_filled_ = 0;
  std::vector<double> output_;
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
    const std::size_t count = std::min(
        {into.size() - filled, output_.size(), static_cast<std::size_t>(size() - given_)});
    std::copy_n(output_.begin(), count, into.begin() + static_cast<std::ptrdiff_t>(filled));
    output_ = output_.subspan(count);
    filled += count;
    given_ += static_cast<std::int64_t>(count);
  }
  return filled;
}

}  // namespace morvelin::audio
