#pragma once

/** What the synthesizer's four-lane loops share: whether the processor runs
    them, and a lane selection that stays free of branches. The loops
    themselves live with the maths they speed up, each beside the scalar form
    whose values it gives. */
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FONDLINE_LANES 1

namespace fondline::Lanes
{
/** True when the processor runs AVX (four doubles at a time); read on first
    use, so that start-up code of any file may ask. */
inline bool processorHasAvx() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return has;
}

/** True when the processor runs AVX2 (gathers, integer lanes). */
inline bool processorHasAvx2() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
}

/** mask ? a : b lane by lane, in plain bit operations: the compiler has been
    seen to split a blend instruction into a branch per lane. */
__attribute__ ((target ("avx"))) inline __m256d select (__m256d mask, __m256d a, __m256d b) noexcept
{
    return _mm256_or_pd (_mm256_and_pd (mask, a), _mm256_andnot_pd (mask, b));
}
} // namespace fondline::Lanes
#endif
