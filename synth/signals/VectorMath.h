#pragma once

namespace fondline
{
/** Sine and cosine of whole blocks of phases in turns (one cycle per unit),
    the formula language's sin and cos, its power, and the envelopes' logarithm. Four lanes at a time through the
    vector maths library where the processor has AVX, the standard library
    elsewhere; either way within a unit in the last place of the exact value.
    Allocates nothing. */
namespace VectorMath
{
void sinTurns (const double* in, double* out, int first, int end) noexcept;
void cosTurns (const double* in, double* out, int first, int end) noexcept;

/** What sinTurns and cosTurns write for a range whose phases all equal
    phase, computed once per path: the same values in the same places. */
void sinTurnsOfOnePhase (double phase, double* out, int first, int end) noexcept;
void cosTurnsOfOnePhase (double phase, double* out, int first, int end) noexcept;

/** out[i] = ln (1 + scale x in[i]): the envelopes' logarithmic time axes. */
void log1pScaled (const double* in, double scale, double* out, int first, int end) noexcept;

/** out[i] = base[i] ^ exponent[i], as std::pow within a unit in the last place. */
void power (const double* base, const double* exponent, double* out, int first, int end) noexcept;
} // namespace VectorMath
} // namespace fondline
