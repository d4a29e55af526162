/* The exported sinf, cosf and sincosf take glibc's variant for the processor
 * they run on, as glibc's own do. They replace mingw-w64's, whose sincosf
 * shares an object with sincos and sincosl: those are defined here too, with
 * mingw-w64's sin, cos, sinl and cosl. */
#include <math.h>

void glibc_sincosf_sse2(float x, float* sine, float* cosine);
void glibc_sincosf_fma(float x, float* sine, float* cosine);
float glibc_sinf_sse2(float x);
float glibc_sinf_fma(float x);
float glibc_cosf_sse2(float x);
float glibc_cosf_fma(float x);

static int HasFmaAndAvx2(void) {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2");
}

void sincosf(float x, float* sine, float* cosine) {
  if (HasFmaAndAvx2()) {
    glibc_sincosf_fma(x, sine, cosine);
  } else {
    glibc_sincosf_sse2(x, sine, cosine);
  }
}

float sinf(float x) { return HasFmaAndAvx2() ? glibc_sinf_fma(x) : glibc_sinf_sse2(x); }

float cosf(float x) { return HasFmaAndAvx2() ? glibc_cosf_fma(x) : glibc_cosf_sse2(x); }

void sincos(double x, double* sine, double* cosine) {
  *sine = sin(x);
  *cosine = cos(x);
}

void sincosl(long double x, long double* sine, long double* cosine) {
  *sine = sinl(x);
  *cosine = cosl(x);
}
