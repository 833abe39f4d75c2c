#include "synth/signals/VectorMath.h"

#include "synth/signals/Lanes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace fondline
{
#if FONDLINE_LANES
// The library's four-lane entry points; its header declares them only when
// the whole file is compiled for AVX, and here only a few functions are. They
// are declared AVX functions too, so that clang accepts the vector arguments.
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_logd4_u35 (__m256d);
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_powd4_u10 (__m256d, __m256d);
extern "C" __attribute__ ((target ("avx"))) __m256d Sleef_exp2d4_u10 (__m256d);
#endif

namespace
{

// sin (2 pi r) for |r| <= 1/4: its Taylor series to the power 21, whose
// next term stays below 2e-18 there.
constexpr double sineCoefficients[] = { 6.283185307179586,     -41.34170224039976,   81.60524927607506,
                                        -76.70585975306139,    42.058693944897655,   -15.09464257682299,
                                        3.819952584848282,     -0.7181223017785006,  0.10422916220813984,
                                        -0.012031585942120627, 0.0011309237482517963 };
constexpr int numSineCoefficients = static_cast<int> (std::size (sineCoefficients));
constexpr int numSinePairs = (numSineCoefficients + 1) / 2;

#if FONDLINE_LANES
const bool hasAvx = Lanes::processorHasAvx();

/** wrappedRamp four lanes at a time for non-negative values, which lose
    their whole part by truncation as the scalar form's conversion does. */
__attribute__ ((target ("avx"))) int avxWrappedRamp (double start, double step, double* out, int n) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0), first = _mm256_setr_pd (1.0, 2.0, 3.0, 4.0);
    const __m256d steps = _mm256_set1_pd (step), origin = _mm256_set1_pd (start);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const __m256d count = _mm256_add_pd (_mm256_set1_pd (static_cast<double> (j)), first);
        const __m256d v = _mm256_add_pd (_mm256_mul_pd (count, steps), origin);
        const __m256d wrapped = _mm256_sub_pd (v, _mm256_round_pd (v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        const __m256d above = _mm256_cmp_pd (v, one, _CMP_GT_OQ);
        _mm256_storeu_pd (out + j, Lanes::select (above, wrapped, v));
    }
    return j;
}

// Four lanes at a time; the tail of fewer than four is left to the scalar
// loop. Each returns the index the tail starts at.
__attribute__ ((target ("avx"))) inline __m256d sineOfTurnsLanes (__m256d x) noexcept
{
    const __m256d signBit = _mm256_set1_pd (-0.0);
    __m256d r = _mm256_sub_pd (x, _mm256_round_pd (x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    const __m256d folds = _mm256_cmp_pd (_mm256_andnot_pd (signBit, r), _mm256_set1_pd (0.25), _CMP_GT_OQ);
    const __m256d signedHalf = _mm256_or_pd (_mm256_and_pd (signBit, r), _mm256_set1_pd (0.5));
    r = Lanes::select (folds, _mm256_sub_pd (signedHalf, r), r);
    const __m256d square = _mm256_mul_pd (r, r), fourth = _mm256_mul_pd (square, square);
    __m256d pairs[numSinePairs];
    for (int j = 0; j < numSinePairs; ++j)
        pairs[j] = 2 * j + 1 < numSineCoefficients
                       ? _mm256_add_pd (_mm256_set1_pd (sineCoefficients[2 * j]),
                                        _mm256_mul_pd (_mm256_set1_pd (sineCoefficients[2 * j + 1]), square))
                       : _mm256_set1_pd (sineCoefficients[2 * j]);
    __m256d sum = pairs[numSinePairs - 1];
    for (int j = numSinePairs - 2; j >= 0; --j)
        sum = _mm256_add_pd (pairs[j], _mm256_mul_pd (fourth, sum));
    const __m256d quarter = _mm256_cmp_pd (_mm256_andnot_pd (signBit, r), _mm256_set1_pd (0.25), _CMP_EQ_OQ);
    const __m256d signedOne = _mm256_or_pd (_mm256_and_pd (signBit, r), _mm256_set1_pd (1.0));
    return Lanes::select (quarter, signedOne, _mm256_mul_pd (r, sum));
}

__attribute__ ((target ("avx"))) int avxSinTurns (const double* in, double* out, int first, int end) noexcept
{
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i, sineOfTurnsLanes (_mm256_loadu_pd (in + i)));
    return i;
}

__attribute__ ((target ("avx"))) int avxCosTurns (const double* in, double* out, int first, int end) noexcept
{
    const __m256d quarter = _mm256_set1_pd (0.25);
    int i = first;
    for (; i + 4 <= end; i += 4)
        _mm256_storeu_pd (out + i, sineOfTurnsLanes (_mm256_add_pd (_mm256_loadu_pd (in + i), quarter)));
    return i;
}

/** out[j] = twiceCosine[j] x previous[j] - beforeThat[j]: one step of the
    multiple-angle recurrence. */
__attribute__ ((target ("avx"))) int avxRecurrenceStep (const double* twiceCosine, const double* previous,
                                                        const double* beforeThat, double* out, int n) noexcept
{
    int j = 0;
    for (; j + 4 <= n; j += 4)
        _mm256_storeu_pd (
            out + j, _mm256_sub_pd (_mm256_mul_pd (_mm256_loadu_pd (twiceCosine + j), _mm256_loadu_pd (previous + j)),
                                    _mm256_loadu_pd (beforeThat + j)));
    return j;
}

/** rangeOf four lanes at a time from first; returns the index the tail
    starts at, the lanes' lowest and highest so far and whether a lane was NaN. */
__attribute__ ((target ("avx"))) int avxRangeOf (const double* in, int first, int end, double& lowest, double& highest,
                                                 bool& hasNaN) noexcept
{
    __m256d low = _mm256_set1_pd (in[first]), high = low, unordered = _mm256_setzero_pd();
    int i = first;
    for (; i + 4 <= end; i += 4)
    {
        const __m256d x = _mm256_loadu_pd (in + i);
        low = _mm256_min_pd (low, x);
        high = _mm256_max_pd (high, x);
        unordered = _mm256_or_pd (unordered, _mm256_cmp_pd (x, x, _CMP_UNORD_Q));
    }
    alignas (32) double lows[4], highs[4];
    _mm256_store_pd (lows, low);
    _mm256_store_pd (highs, high);
    lowest = std::min ({ lows[0], lows[1], lows[2], lows[3] });
    highest = std::max ({ highs[0], highs[1], highs[2], highs[3] });
    hasNaN = _mm256_movemask_pd (unordered) != 0;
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
/** sin (2 pi x) from the turns themselves: x less its nearest whole number
    (exact) folded into -1/4..1/4 (exact), then the series. The four-lane
    form below takes the same steps, so both give the same values. */
double sineOfTurns (double x) noexcept
{
    double r = x - std::nearbyint (x);
    if (std::abs (r) > 0.25)
        r = std::copysign (0.5, r) - r;
    // The series in s = r^2 as pairs c[2j] + c[2j + 1] s, summed over t = s^2:
    // half the chain of a plain Horner sum, so that the steps overlap.
    const double square = r * r, fourth = square * square;
    double pairs[numSinePairs];
    for (int j = 0; j < numSinePairs; ++j)
        pairs[j] = 2 * j + 1 < numSineCoefficients ? sineCoefficients[2 * j] + sineCoefficients[2 * j + 1] * square
                                                   : sineCoefficients[2 * j];
    double sum = pairs[numSinePairs - 1];
    for (int j = numSinePairs - 2; j >= 0; --j)
        sum = pairs[j] + fourth * sum;
    // A quarter turn is exactly 1 (so is cos 0), where the series falls an
    // ulp short.
    return std::abs (r) == 0.25 ? std::copysign (1.0, r) : r * sum;
}

double cosineOfTurns (double x) noexcept
{
    // cos (2 pi x) = sin (2 pi (x + 1/4)).
    return sineOfTurns (x + 0.25);
}

void wrappedRamp (double start, double step, double* out, int n) noexcept
{
    int j = 0;
#if FONDLINE_LANES
    constexpr double wholeFrom = 4503599627370496.0; // 2^52: the lanes' truncation is exact below
    if (hasAvx && start >= 0.0 && step >= 0.0 && start + (n + 1) * step < wholeFrom)
        j = avxWrappedRamp (start, step, out, n);
#endif
    for (; j < n; ++j)
        out[j] = wrapOscillatorPhase ((j + 1) * step + start);
}

void sinTurns (const double* in, double* out, int first, int end) noexcept
{
#if FONDLINE_LANES
    if (hasAvx)
        first = avxSinTurns (in, out, first, end);
#endif
    for (int i = first; i < end; ++i)
        out[i] = sineOfTurns (in[i]);
}

void cosTurns (const double* in, double* out, int first, int end) noexcept
{
#if FONDLINE_LANES
    if (hasAvx)
        first = avxCosTurns (in, out, first, end);
#endif
    for (int i = first; i < end; ++i)
        out[i] = sineOfTurns (in[i] + 0.25);
}

namespace
{
void recurrenceStep (const double* twiceCosine, const double* previous, const double* beforeThat, double* out,
                     int n) noexcept
{
    int j = 0;
#if FONDLINE_LANES
    if (hasAvx)
        j = avxRecurrenceStep (twiceCosine, previous, beforeThat, out, n);
#endif
    for (; j < n; ++j)
        out[j] = twiceCosine[j] * previous[j] - beforeThat[j];
}

/** Multiples 2..highest of one stretch, from the values of multiples 0 and 1
    (zero and one: 0 and sin, or 1 and cos), into wanted[k - 1] + offset or,
    for a multiple nobody wants, into scratch. */
void runRecurrence (const double* twiceCosine, const double* zeroth, const double* firstMultiple, int highest,
                    double* const* wanted, int offset, int n, double (&scratch)[3][64]) noexcept
{
    const double* beforeThat = zeroth;
    const double* previous = firstMultiple;
    for (int k = 2; k <= highest; ++k)
    {
        // scratch[k % 3] is neither of the two multiples before this one.
        double* out = wanted[k - 1] != nullptr ? wanted[k - 1] + offset : scratch[k % 3];
        recurrenceStep (twiceCosine, previous, beforeThat, out, n);
        beforeThat = previous;
        previous = out;
    }
}
} // namespace

void multiplesOfTurns (const double* x, int first, int end, int highest, double* const* sines,
                       double* const* cosines) noexcept
{
    // Each recurrence runs up to the highest multiple wanted of it.
    int highestSine = 0, highestCosine = 0;
    for (int k = 1; k <= std::min (highest, maxMultiple); ++k)
    {
        highestSine = sines[k - 1] != nullptr ? k : highestSine;
        highestCosine = cosines[k - 1] != nullptr ? k : highestCosine;
    }

    // A stretch at a time, on the stack; each multiple is written once.
    constexpr int stretch = 64;
    double cosine[stretch], twiceCosine[stretch], sine[stretch], zeroth[stretch], scratch[3][stretch];
    for (int from = first; from < end; from += stretch)
    {
        const int n = std::min (stretch, end - from);
        double* firstCosine = cosines[0] != nullptr ? cosines[0] + from : cosine;
        cosTurns (x + from, firstCosine, 0, n);
        for (int j = 0; j < n; ++j)
            twiceCosine[j] = firstCosine[j] + firstCosine[j];
        if (highestSine > 0)
        {
            double* firstSine = sines[0] != nullptr ? sines[0] + from : sine;
            sinTurns (x + from, firstSine, 0, n);
            std::fill (zeroth, zeroth + n, 0.0);
            runRecurrence (twiceCosine, zeroth, firstSine, highestSine, sines, from, n, scratch);
        }
        if (highestCosine > 1)
        {
            std::fill (zeroth, zeroth + n, 1.0);
            runRecurrence (twiceCosine, zeroth, firstCosine, highestCosine, cosines, from, n, scratch);
        }
    }
}

bool rangeOf (const double* in, int first, int end, double& lowest, double& highest) noexcept
{
    double low = in[first], high = in[first];
    bool hasNaN = false;
    int i = first;
#if FONDLINE_LANES
    if (hasAvx)
        i = avxRangeOf (in, first, end, low, high, hasNaN);
#endif
    for (; i < end; ++i)
    {
        const double x = in[i];
        low = x < low ? x : low;
        high = x > high ? x : high;
        hasNaN |= x != x;
    }
    if (hasNaN)
        return false;
    lowest = low;
    highest = high;
    return true;
}

void log1pScaled (const double* in, double scale, double* out, int first, int end) noexcept
{
#if FONDLINE_LANES
    if (hasAvx)
        first = avxLog1pScaled (in, scale, out, first, end);
#endif
    for (int i = first; i < end; ++i)
        out[i] = std::log (1.0 + in[i] * scale);
}

void power (const double* base, const double* exponent, double* out, int first, int end) noexcept
{
#if FONDLINE_LANES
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
#if FONDLINE_LANES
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
