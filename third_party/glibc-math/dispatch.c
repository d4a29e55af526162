/* The exported functions take glibc's variant for the processor they run
 * on, as glibc's own do. They replace mingw-w64's, whose sincosf shares an
 * object with sincos and sincosl: those are defined here too, with
 * mingw-w64's sin, cos, sinl and cosl. */
#include <math.h>

void glibc_sincosf_sse2(float x, float* sine, float* cosine);
void glibc_sincosf_fma(float x, float* sine, float* cosine);
float glibc_sinf_sse2(float x);
float glibc_sinf_fma(float x);
float glibc_cosf_sse2(float x);
float glibc_cosf_fma(float x);
double glibc_pow_sse2(double x, double y);
double glibc_pow_fma(double x, double y);
double glibc_pow_fma4(double x, double y);
double glibc_log_sse2(double x);
double glibc_exp_sse2(double x);
double glibc_exp_fma(double x);
double glibc_exp_fma4(double x);
double glibc_log_fma(double x);
double glibc_log_fma4(double x);

enum Variant { kSse2, kFma, kFma4 };

/* glibc's choice: FMA with AVX2 first, then FMA4. */
static enum Variant ProcessorVariant(void) {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2")) return kFma;
  if (__builtin_cpu_supports("fma4")) return kFma4;
  return kSse2;
}

/* glibc has no FMA4 variants of the float functions. */
void sincosf(float x, float* sine, float* cosine) {
  if (ProcessorVariant() == kFma) {
    glibc_sincosf_fma(x, sine, cosine);
  } else {
    glibc_sincosf_sse2(x, sine, cosine);
  }
}

float sinf(float x) { return ProcessorVariant() == kFma ? glibc_sinf_fma(x) : glibc_sinf_sse2(x); }

float cosf(float x) { return ProcessorVariant() == kFma ? glibc_cosf_fma(x) : glibc_cosf_sse2(x); }

double pow(double x, double y) {
  switch (ProcessorVariant()) {
    case kFma:
      return glibc_pow_fma(x, y);
    case kFma4:
      return glibc_pow_fma4(x, y);
    default:
      return glibc_pow_sse2(x, y);
  }
}

double log(double x) {
  switch (ProcessorVariant()) {
    case kFma:
      return glibc_log_fma(x);
    case kFma4:
      return glibc_log_fma4(x);
    default:
      return glibc_log_sse2(x);
  }
}

double exp(double x) {
  switch (ProcessorVariant()) {
    case kFma:
      return glibc_exp_fma(x);
    case kFma4:
      return glibc_exp_fma4(x);
    default:
      return glibc_exp_sse2(x);
  }
}

void sincos(double x, double* sine, double* cosine) {
  *sine = sin(x);
  *cosine = cos(x);
}

void sincosl(long double x, long double* sine, long double* cosine) {
  *sine = sinl(x);
  *cosine = cosl(x);
}
