#pragma once
/* The exported names are dispatch.c's. */
#define libm_alias_float(from, to)
