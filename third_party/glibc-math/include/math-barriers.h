#pragma once
/* glibc's barriers for x86 (sysdeps/x86/fpu/math-barriers.h), for the float
 * and double values these functions use: they keep GCC from moving or
 * dropping a computation that raises a floating-point exception. */
#define math_opt_barrier(x)                    \
  ({                                           \
    __typeof(x) opt_barrier_;                  \
    __asm__("" : "=x"(opt_barrier_) : "0"(x)); \
    opt_barrier_;                              \
  })
#define math_force_eval(x)               \
  do {                                   \
    __asm__ __volatile__("" : : "x"(x)); \
  } while (0)
