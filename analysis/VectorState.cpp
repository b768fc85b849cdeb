/*
 * Clears the upper vector register halves on x86 CPUs with AVX; elsewhere it does nothing.
 */
#include "VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void zeroUpper() { _mm256_zeroupper(); }

}  // namespace

void resetVectorState() {
  // Checked at run time because the AVX-only zeroUpper would be an illegal instruction without
  // AVX.
  if (__builtin_cpu_supports("avx")) zeroUpper();
}

#else

void resetVectorState() {}

#endif
