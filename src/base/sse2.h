// Whether the SSE2 fast paths are built. Every fast path has a plain form beside it that gives the
// same bytes; QUORIX_PORTABLE builds only the plain forms, so that x86-64 compiles and tests them
// too. Test with `#if QUORIX_SSE2` (the build warns on an undefined macro, so a file that forgot
// this header cannot fall back to the plain form unnoticed).
#pragma once

#if defined(__SSE2__) && !defined(QUORIX_PORTABLE)
#define QUORIX_SSE2 1
#include <emmintrin.h>
#else
#define QUORIX_SSE2 0
#endif
