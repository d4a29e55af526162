#pragma once
#define math_force_eval(x)                         \
  ({                                               \
    __typeof(x) force_eval_ = (x);                 \
    __asm__ __volatile__("" : : "m"(force_eval_)); \
  })
