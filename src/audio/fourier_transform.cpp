#include "audio/fourier_transform.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace morvelin::audio {
namespace {

// One butterfly of the forward transform (decimation in frequency), on
// single values or on vectors of them: a, b <- a + b, (a - b) w.
template <typename T>
void Split(T& ar, T& ai, T& br, T& bi, T wr, T wi) {
  const T dr = ar - br;
  const T di = ai - bi;
  ar += br;
  ai += bi;
  br = dr * wr - di * wi;
  bi = dr * wi + di * wr;
}

// One butterfly of the inverse (decimation in time), undoing Split:
// a, b <- a + b w*, a - b w*.
template <typename T>
void Join(T& ar, T& ai, T& br, T& bi, T wr, T wi) {
  const T tr = br * wr + bi * wi;
  const T ti = bi * wr - br * wi;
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
// opposite order. The butterflies are those of two passes of single stages,
// in their order, so every value is the same as two such passes give.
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

// A pass over four rows reads and writes eight rows of values and six of
// twiddles at once, at a power of two apart. The rows of one array that lie
// a multiple of 4 KiB apart fall into the same set of a core's level-1 cache,
// which holds 8 lines a set: with all four arrays at the same offset from
// such a boundary, the sets overflow and a shared pass is slower than two
// passes of single stages (measured). Each array starts a quarter of that
// boundary on from the last instead.
constexpr std::size_t kCacheSetPeriod = 4096;

// The first float at or after `from` that lies `offset` bytes past a
// multiple of kCacheSetPeriod.
float* PlacedAt(float* from, std::size_t offset) {
  const std::size_t address = reinterpret_cast<std::uintptr_t>(from) % kCacheSetPeriod;
  return from + (offset + kCacheSetPeriod - address) % kCacheSetPeriod / sizeof(float);
}

// Four floats, one vector: GCC's and Clang's vector extension, which both
// compilers of the project's builds take.
using Lanes = float __attribute__((vector_size(16)));

Lanes LoadLanes(const float* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

void StoreLanes(Lanes lanes, float* at) { std::memcpy(at, &lanes, sizeof lanes); }

// A block of 16 values as four vectors: rows of four, or after Transpose,
// columns.
struct Block {
  Lanes re[4];
  Lanes im[4];

  void Load(const float* re_at, const float* im_at) {
    for (std::size_t row = 0; row < 4; ++row) {
      re[row] = LoadLanes(re_at + 4 * row);
      im[row] = LoadLanes(im_at + 4 * row);
    }
  }

  void Store(float* re_at, float* im_at) const {
    for (std::size_t row = 0; row < 4; ++row) {
      StoreLanes(re[row], re_at + 4 * row);
      StoreLanes(im[row], im_at + 4 * row);
    }
  }

  void Transpose() {
    TransposeLanes(re);
    TransposeLanes(im);
  }

 private:
  static void TransposeLanes(Lanes (&v)[4]) {
    const Lanes a = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const Lanes b = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const Lanes c = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const Lanes d = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(a, c, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(a, c, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(b, d, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(b, d, 2, 3, 6, 7);
  }
};

// The twiddles of the stages over halves of 8 and 4 values, the same for
// every block of 16: loaded once a pass, as the compiler cannot tell that
// the blocks' stores leave them be.
struct InnerTwiddles {
  InnerTwiddles(const float* cos, const float* sin)
      : w8r{LoadLanes(cos + 8), LoadLanes(cos + 12)},
        w8i{LoadLanes(sin + 8), LoadLanes(sin + 12)},
        w4r(LoadLanes(cos + 4)),
        w4i(LoadLanes(sin + 4)) {}

  Lanes w8r[2];  // halves of 8: rows 0 and 2, then rows 1 and 3
  Lanes w8i[2];
  Lanes w4r;  // halves of 4
  Lanes w4i;
};

// The forward transform's last four stages on one block of 16 values. The
// stages over halves of 8 and 4 values pair its rows; transposed, those over
// 2 and 1 pair its columns, so every butterfly runs on whole vectors. The
// block is left transposed. Inlined, so that the block stays in registers.
[[gnu::always_inline]] inline void SplitInnerStages(Block& b, const InnerTwiddles& t) {
  Split(b.re[0], b.im[0], b.re[2], b.im[2], t.w8r[0], t.w8i[0]);
  Split(b.re[1], b.im[1], b.re[3], b.im[3], t.w8r[1], t.w8i[1]);
  Split(b.re[0], b.im[0], b.re[1], b.im[1], t.w4r, t.w4i);
  Split(b.re[2], b.im[2], b.re[3], b.im[3], t.w4r, t.w4i);
  b.Transpose();
  // The last two stages' twiddles are 1 and -i: adds alone.
  Lanes(&r)[4] = b.re;
  Lanes(&i)[4] = b.im;
  const Lanes r0 = r[0] + r[2], i0 = i[0] + i[2];
  const Lanes r1 = r[1] + r[3], i1 = i[1] + i[3];
  const Lanes r2 = r[0] - r[2], i2 = i[0] - i[2];
  // (r[1] - r[3], i[1] - i[3]) times -i.
  const Lanes r3 = i[1] - i[3], i3 = r[3] - r[1];
  r[0] = r0 + r1, i[0] = i0 + i1;
  r[1] = r0 - r1, i[1] = i0 - i1;
  r[2] = r2 + r3, i[2] = i2 + i3;
  r[3] = r2 - r3, i[3] = i2 - i3;
}

// The inverse transform's first four stages, undoing SplitInnerStages: from
// a transposed block to rows.
[[gnu::always_inline]] inline void JoinInnerStages(Block& b, const InnerTwiddles& t) {
  Lanes(&r)[4] = b.re;
  Lanes(&i)[4] = b.im;
  const Lanes r0 = r[0] + r[1], i0 = i[0] + i[1];
  const Lanes r1 = r[0] - r[1], i1 = i[0] - i[1];
  const Lanes r2 = r[2] + r[3], i2 = i[2] + i[3];
  // (r[2] - r[3], i[2] - i[3]) times i, the conjugate of -i.
  const Lanes r3 = i[3] - i[2], i3 = r[2] - r[3];
  r[0] = r0 + r2, i[0] = i0 + i2;
  r[2] = r0 - r2, i[2] = i0 - i2;
  r[1] = r1 + r3, i[1] = i1 + i3;
  r[3] = r1 - r3, i[3] = i1 - i3;
  b.Transpose();
  Join(b.re[0], b.im[0], b.re[1], b.im[1], t.w4r, t.w4i);
  Join(b.re[2], b.im[2], b.re[3], b.im[3], t.w4r, t.w4i);
  Join(b.re[0], b.im[0], b.re[2], b.im[2], t.w8r[0], t.w8i[0]);
  Join(b.re[1], b.im[1], b.re[3], b.im[3], t.w8r[1], t.w8i[1]);
}

}  // namespace

FourierTransform::FourierTransform(std::size_t size)
    : size_(size), storage_(4 * (size + kCacheSetPeriod / sizeof(float))) {
  re_ = PlacedAt(storage_.data(), 0);
  im_ = PlacedAt(re_ + size, kCacheSetPeriod / 2);
  cos_ = PlacedAt(im_ + size, kCacheSetPeriod / 4);
  sin_ = PlacedAt(cos_ + size, 3 * kCacheSetPeriod / 4);
  // The largest stage's twiddles hold every other stage's: exp(-pi i j / h)
  // is exp(-pi i (j k) / (h k)), and as k is a power of two, j k and h k are
  // exact and so is the angle in doubles.
  const std::size_t largest = size / 2;
  for (std::size_t j = 0; j < largest; ++j) {
    const double angle = std::numbers::pi * static_cast<double>(j) / static_cast<double>(largest);
    cos_[largest + j] = static_cast<float>(std::cos(angle));
    sin_[largest + j] = static_cast<float>(-std::sin(angle));
  }
  for (std::size_t half = 1; half < largest; half *= 2) {
    for (std::size_t j = 0; j < half; ++j) {
      cos_[half + j] = cos_[largest + j * (largest / half)];
      sin_[half + j] = sin_[largest + j * (largest / half)];
    }
  }
}

void FourierTransform::Spectrum() {
  ForwardOuterStages();
  const InnerTwiddles twiddles(cos_, sin_);
  for (std::size_t start = 0; start < size_; start += 16) {
    Block block;
    block.Load(re_ + start, im_ + start);
    SplitInnerStages(block, twiddles);
    block.Store(re_ + start, im_ + start);
  }
}

void FourierTransform::Convolve(std::span<const float> spectrum_re,
                                std::span<const float> spectrum_im) {
  ForwardOuterStages();
  // The inner stages, the product of the spectra and the inverse's inner
  // stages, a block at a time in one pass.
  const InnerTwiddles twiddles(cos_, sin_);
  for (std::size_t start = 0; start < size_; start += 16) {
    Block block;
    block.Load(re_ + start, im_ + start);
    SplitInnerStages(block, twiddles);
    for (std::size_t column = 0; column < 4; ++column) {
      const Lanes sr = LoadLanes(&spectrum_re[start + 4 * column]);
      const Lanes si = LoadLanes(&spectrum_im[start + 4 * column]);
      const Lanes xr = block.re[column];
      const Lanes xi = block.im[column];
      block.re[column] = xr * sr - xi * si;
      block.im[column] = xr * si + xi * sr;
    }
    JoinInnerStages(block, twiddles);
    block.Store(re_ + start, im_ + start);
  }
  InverseOuterStages();
}

void FourierTransform::ForwardOuterStages() {
  // The stages over halves of `half` values, from size / 2 down to 16, two
  // at a time; an odd one out goes first, alone.
  std::size_t half = size_ / 2;
  if (std::countr_zero(half) % 2 == 0) {
    SplitButterflies(re_, im_, re_ + half, im_ + half, cos_ + half, sin_ + half, half);
    half /= 2;
  }
  for (; half >= 32; half /= 4) {
    const std::size_t row = half / 2;
    for (std::size_t start = 0; start < size_; start += 4 * row) {
      float* r = re_ + start;
      float* i = im_ + start;
      SplitTwoStages(r, i, r + row, i + row, r + 2 * row, i + 2 * row, r + 3 * row, i + 3 * row,
                     cos_ + half, sin_ + half, cos_ + row, sin_ + row, row);
    }
  }
}

void FourierTransform::InverseOuterStages() {
  // Those over halves of 16 values up to size / 2, two at a time; an odd one
  // out goes last, alone.
  std::size_t row = 16;
  for (; 4 * row <= size_; row *= 4) {
    const std::size_t half = 2 * row;
    for (std::size_t start = 0; start < size_; start += 4 * row) {
      float* r = re_ + start;
      float* i = im_ + start;
      JoinTwoStages(r, i, r + row, i + row, r + 2 * row, i + 2 * row, r + 3 * row, i + 3 * row,
                    cos_ + half, sin_ + half, cos_ + row, sin_ + row, row);
    }
  }
  if (row < size_) JoinButterflies(re_, im_, re_ + row, im_ + row, cos_ + row, sin_ + row, row);
}

}  // namespace morvelin::audio
