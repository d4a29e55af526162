/* What glibc's own build provides to its float sine and cosine. */
#pragma once
#define attribute_hidden
#define __glibc_likely(cond) __builtin_expect((cond), 1)
#define __glibc_unlikely(cond) __builtin_expect((cond), 0)
