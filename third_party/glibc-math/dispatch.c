/* The exported functions take glibc's variant for the processor they run
 * on, as glibc's own do. They replace mingw-w64's, whose sincosf shares an
 * object with sincos and sincosl: those are defined here too, with
 * mingw-w64's sin, cos, sinl and cosl. */
#include <math.h>
#include <stdatomic.h>
#include <stddef.h>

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

/* One variant's functions. glibc has no FMA4 variants of the float ones. */
struct Functions {
  void (*sincosf)(float, float*, float*);
  float (*sinf)(float);
  float (*cosf)(float);
  double (*pow)(double, double);
  double (*log)(double);
  double (*exp)(double);
};

static const struct Functions kSse2 = {glibc_sincosf_sse2, glibc_sinf_sse2, glibc_cosf_sse2,
                                       glibc_pow_sse2,     glibc_log_sse2,  glibc_exp_sse2};
static const struct Functions kFma = {glibc_sincosf_fma, glibc_sinf_fma, glibc_cosf_fma,
                                      glibc_pow_fma,     glibc_log_fma,  glibc_exp_fma};
static const struct Functions kFma4 = {glibc_sincosf_sse2, glibc_sinf_sse2, glibc_cosf_sse2,
                                       glibc_pow_fma4,     glibc_log_fma4,  glibc_exp_fma4};

/* Chosen at the first call rather than in a constructor, which static
 * initialisers elsewhere that call these could precede. Threads that make
 * their first calls at once each ask the processor and store the same
 * answer. */
static const struct Functions* _Atomic chosen;

/* glibc's choice: FMA with AVX2 first, then FMA4. Kept out of line, so
 * that each call only loads the choice. */
static __attribute__((noinline)) const struct Functions* Choose(void) {
  const struct Functions* functions = &kSse2;
  __builtin_cpu_init();
  if (__builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2")) {
    functions = &kFma;
  } else if (__builtin_cpu_supports("fma4")) {
    functions = &kFma4;
  }
  atomic_store_explicit(&chosen, functions, memory_order_relaxed);
  return functions;
}

static inline const struct Functions* Chosen(void) {
  const struct Functions* functions = atomic_load_explicit(&chosen, memory_order_relaxed);
  return functions != NULL ? functions : Choose();
}

void sincosf(float x, float* sine, float* cosine) { Chosen()->sincosf(x, sine, cosine); }

float sinf(float x) { return Chosen()->sinf(x); }

float cosf(float x) { return Chosen()->cosf(x); }

double pow(double x, double y) { return Chosen()->pow(x, y); }

double log(double x) { return Chosen()->log(x); }

double exp(double x) { return Chosen()->exp(x); }

void sincos(double x, double* sine, double* cosine) {
  *sine = sin(x);
  *cosine = cos(x);
}

void sincosl(long double x, long double* sine, long double* cosine) {
  *sine = sinl(x);
  *cosine = cosl(x);
}
