#pragma once
/* x86-64 evaluates in the types' own precision. */
#define math_narrow_eval(x) (x)
