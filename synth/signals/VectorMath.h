#pragma once

#include <cmath>
#include <cstdint>

namespace fondline
{
/** Sine and cosine of whole blocks of phases in turns (one cycle per unit),
    the formula language's sin and cos, its power, and the envelopes'
    logarithm. Four lanes at a time where the processor has AVX (the power
    and the logarithm through the vector maths library), one at a time
    elsewhere. Sine and cosine work in turns themselves: the phase less its
    nearest whole number, folded into a quarter turn, then a series; within
    a few 1e-16 of the exact value, the same in every lane and on every
    processor. The power within a unit in the last place of the exact value,
    the logarithm within 3.5 units. Allocates nothing. */
namespace VectorMath
{
/** floor (v) for v >= 0, by conversion where v is small enough to convert
    (the same value, without the library call a generic x86-64 build makes). */
inline double floorOfPositive (double v) noexcept
{
    return v < 4503599627370496.0 ? static_cast<double> (static_cast<int64_t> (v)) : std::floor (v);
}

/** An oscillator phase wrapped into 0..1: a negative v becomes 1 - frac(-v),
    a value above 1 loses its whole part; exactly 1 stays 1. */
inline double wrapOscillatorPhase (double v) noexcept
{
    if (v < 0.0)
        v = 1.0 - (-v - floorOfPositive (-v));
    if (v > 1.0)
        v -= floorOfPositive (v);
    return v;
}

/** out[j - 1] = wrapOscillatorPhase (j x step + start) for j = 1..n: a
    steady oscillator's phases over a range. Four lanes at a time for a
    non-negative start and step, the same values as one at a time. */
void wrappedRamp (double start, double step, double* out, int n) noexcept;

void sinTurns (const double* in, double* out, int first, int end) noexcept;
void cosTurns (const double* in, double* out, int first, int end) noexcept;

/** sin (2 pi x) and cos (2 pi x) of one phase: the values sinTurns and
    cosTurns give it in any place. */
double sineOfTurns (double x) noexcept;
double cosineOfTurns (double x) noexcept;

/** The sines and cosines of whole multiples k = 1..highest of each phase x
    in turns, sin (2 pi k x) into sines[k - 1] and cos (2 pi k x) into
    cosines[k - 1] (a null pointer: that one is not wanted), at indices
    first <= i < end. One sine and one cosine of x, then for each further
    multiple the recurrence s(k) = 2 cos (2 pi x) s(k - 1) - s(k - 2): within
    about k^2 units in the last place of the direct values, at the cost of a
    product and a difference. highest is at most maxMultiple. */
constexpr int maxMultiple = 16;
void multiplesOfTurns (const double* x, int first, int end, int highest, double* const* sines,
                       double* const* cosines) noexcept;

/** The lowest and highest of in[first..end) (first < end); false, leaving
    them unset, when a value is NaN. */
bool rangeOf (const double* in, int first, int end, double& lowest, double& highest) noexcept;

/** out[i] = ln (1 + scale x in[i]): the envelopes' logarithmic time axes,
    for in[i] >= 0. The logarithm of the sum (3.5 units in the last place):
    off the exact value by at most a few 1e-16, where a curve of 173 columns
    over 7.5 units cannot tell. */
void log1pScaled (const double* in, double scale, double* out, int first, int end) noexcept;

/** out[i] = base[i] ^ exponent[i], as std::pow within a unit in the last place. */
void power (const double* base, const double* exponent, double* out, int first, int end) noexcept;

/** True for the exponents wholePower takes: whole numbers from -32 to 32. */
bool isSmallWholeExponent (double exponent) noexcept;

/** out[i] = base[i] ^ exponent for a whole exponent from -32 to 32, by
    repeated squaring (one division for a negative exponent): within
    |exponent| + 2 units in the last place of the exact value, and exact
    where it is (0, 1, -1, infinities, NaN). */
void wholePower (const double* base, int exponent, double* out, int first, int end) noexcept;

/** True for the bases powersOfOneBase takes: finite, positive and not 1. */
bool isPositiveBase (double base) noexcept;

/** out[i] = base ^ exponent[i] as 2 ^ (exponent[i] x log2 (base)), the
    logarithm taken once: within a few units in the last place of std::pow
    while the product stays moderate. */
void powersOfOneBase (double base, const double* exponent, double* out, int first, int end) noexcept;
} // namespace VectorMath
} // namespace fondline
