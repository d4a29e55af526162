#pragma once
/* The exported names are dispatch.c's. */
#define libm_alias_double(from, to)
