#include "synth/signals/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace fondline
{
#define FONDLINE_VECTOR_MATH_AVX 1

// The library's four-lane entry points; its header declares them only when
// the whole file is compiled for AVX, and here only three functions are. They
// are declared AVX functions too, so that clang accepts the vector arguments.
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_sind4_u35 (__m256d);
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_cosd4_u35 (__m256d);
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_logd4_u35 (__m256d);
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_powd4_u10 (__m256d, __m256d);
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_exp2d4_u10 (__m256d);
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;

/** Where the four-lane loops of a range end and the scalar tail begins. */
int scalarTailStart (int first, int end) noexcept
{
    return first + (end - first) / 4 * 4;
}

template <typename Function>
void scalarTurns (const double* in, double* out, int first, int end, Function function) noexcept
{
    for (int i = first; i < end; ++i)
        out[i] = function (in[i] * twoPi);
}

#if FONDLINE_VECTOR_MATH_AVX
// Read once at start-up; the CPU check may run before the runtime's own
// initialiser has, so it is asked to initialise first.
const bool hasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

// Four lanes at a time; the tail of fewer than four is left to the scalar
// loop. Each returns the index the tail starts at.
__attribute__ ((target ("avx"))) int avxSinTurns (const double* in, double* out, int first, int end) noexcept
{
    const __m256d scale = _mm256_set1_pd (twoPi);
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i, Sleef_sind4_u35 (_mm256_mul_pd (_mm256_loadu_pd (in + i), scale)));
    return i;
}

__attribute__ ((target ("avx"))) int avxCosTurns (const double* in, double* out, int first, int end) noexcept
{
    const __m256d scale = _mm256_set1_pd (twoPi);
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i, Sleef_cosd4_u35 (_mm256_mul_pd (_mm256_loadu_pd (in + i), scale)));
    return i;
}

__attribute__ ((target ("avx"))) int avxLog1pScaled (const double* in, double scale, double* out, int first,
                                                     int end) noexcept
{
    const __m256d factor = _mm256_set1_pd (scale), one = _mm256_set1_pd (1.0);
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i,
                          Sleef_logd4_u35 (_mm256_add_pd (one, _mm256_mul_pd (_mm256_loadu_pd (in + i), factor))));
    return i;
}

__attribute__ ((target ("avx"))) int avxPower (const double* base, const double* exponent, double* out, int first,
                                               int end) noexcept
{
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i, Sleef_powd4_u10 (_mm256_loadu_pd (base + i), _mm256_loadu_pd (exponent + i)));
    return i;
}

__attribute__ ((target ("avx"))) int avxExp2Scaled (const double* in, double scale, double* out, int first,
                                                    int end) noexcept
{
    const __m256d factor = _mm256_set1_pd (scale);
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i, Sleef_exp2d4_u10 (_mm256_mul_pd (_mm256_loadu_pd (in + i), factor)));
    return i;
}
#endif
} // namespace

namespace VectorMath
{
void sinTurns (const double* in, double* out, int first, int end) noexcept
{
#if FONDLINE_VECTOR_MATH_AVX
    if (hasAvx)
        first = avxSinTurns (in, out, first, end);
#endif
    scalarTurns (in, out, first, end, [] (double x) { return std::sin (x); });
}

void cosTurns (const double* in, double* out, int first, int end) noexcept
{
#if FONDLINE_VECTOR_MATH_AVX
    if (hasAvx)
        first = avxCosTurns (in, out, first, end);
#endif
    scalarTurns (in, out, first, end, [] (double x) { return std::cos (x); });
}

/** Fills [first, end) as a four-lane function over [first, tail) and the
    scalar one over the rest would fill it for one phase repeated. */
template <typename Lanes, typename Scalar>
void fillOnePhase (double phase, double* out, int first, int end, Lanes lanes, Scalar scalar) noexcept
{
    int tail = first;
#if FONDLINE_VECTOR_MATH_AVX
    if (hasAvx && end - first >= 4)
    {
        const double in[4] = { phase, phase, phase, phase };
        double four[4];
        lanes (in, four);
        tail = scalarTailStart (first, end);
        std::fill (out + first, out + tail, four[0]);
    }
#else
    (void)lanes;
#endif
    if (tail < end)
        std::fill (out + tail, out + end, scalar (phase * twoPi));
}

void sinTurnsOfOnePhase (double phase, double* out, int first, int end) noexcept
{
    fillOnePhase (
        phase, out, first, end, [] (const double* in, double* four) { sinTurns (in, four, 0, 4); },
        [] (double x) { return std::sin (x); });
}

void cosTurnsOfOnePhase (double phase, double* out, int first, int end) noexcept
{
    fillOnePhase (
        phase, out, first, end, [] (const double* in, double* four) { cosTurns (in, four, 0, 4); },
        [] (double x) { return std::cos (x); });
}

void log1pScaled (const double* in, double scale, double* out, int first, int end) noexcept
{
#if FONDLINE_VECTOR_MATH_AVX
    if (hasAvx)
        first = avxLog1pScaled (in, scale, out, first, end);
#endif
    for (int i = first; i < end; ++i)
        out[i] = std::log (1.0 + in[i] * scale);
}

void power (const double* base, const double* exponent, double* out, int first, int end) noexcept
{
#if FONDLINE_VECTOR_MATH_AVX
    if (hasAvx)
        first = avxPower (base, exponent, out, first, end);
#endif
    for (int i = first; i < end; ++i)
        out[i] = std::pow (base[i], exponent[i]);
}
bool isSmallWholeExponent (double exponent) noexcept
{
    return exponent >= -32.0 && exponent <= 32.0 && exponent == static_cast<double> (static_cast<int> (exponent));
}

bool isPositiveBase (double base) noexcept
{
    return base > 0.0 && base != 1.0 && base < std::numeric_limits<double>::infinity();
}

void powersOfOneBase (double base, const double* exponent, double* out, int first, int end) noexcept
{
    const double log2OfBase = std::log2 (base);
#if FONDLINE_VECTOR_MATH_AVX
    if (hasAvx)
        first = avxExp2Scaled (exponent, log2OfBase, out, first, end);
#endif
    for (int i = first; i < end; ++i)
        out[i] = std::exp2 (exponent[i] * log2OfBase);
}

void wholePower (const double* base, int exponent, double* out, int first, int end) noexcept
{
    // A stretch at a time, every sample through the same squarings, so that
    // the compiler multiplies several lanes at once.
    constexpr int stretch = 64;
    const unsigned magnitude = static_cast<unsigned> (exponent < 0 ? -exponent : exponent);
    for (int from = first; from < end; from += stretch)
    {
        const int n = std::min (stretch, end - from);
        double square[stretch], result[stretch];
        for (int k = 0; k < n; ++k)
        {
            square[k] = base[from + k];
            result[k] = 1.0;
        }
        for (unsigned bits = magnitude; bits != 0; bits >>= 1)
        {
            if ((bits & 1u) != 0)
                for (int k = 0; k < n; ++k)
                    result[k] *= square[k];
            for (int k = 0; k < n; ++k)
                square[k] *= square[k];
        }
        for (int k = 0; k < n; ++k)
            out[from + k] = exponent < 0 ? 1.0 / result[k] : result[k];
    }
}
} // namespace VectorMath
} // namespace fondline
