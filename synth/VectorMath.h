#pragma once

/** Sine and cosine of whole blocks of phases in turns (one cycle per unit),
    the formula language's sin and cos. Four lanes at a time through the
    vector maths library where the processor has AVX, the standard library
    elsewhere; either way within a unit in the last place of the exact value.
    Allocates nothing. */
namespace VectorMath
{
void sinTurns (const double* in, double* out, int first, int end) noexcept;
void cosTurns (const double* in, double* out, int first, int end) noexcept;
} // namespace VectorMath
