#pragma once

#include "synth/formula/FormulaTypes.h"
#include "synth/signals/VectorMath.h"

#include <cstdint>

namespace fondline
{
/** Sines and cosines of whole multiples of one operand in one formula
    (sin(VCO1), sin(2 * VCO1), cos(3 * VCO1), ...), which the first of them
    to be evaluated computes together: one sine and one cosine of the
    operand, then a recurrence for the higher multiples (see
    VectorMath::multiplesOfTurns). The others find their values written and
    their operands are not evaluated. The compiled formula finds them and
    keeps them; their nodes point here.
*/
struct AngleMultiples
{
    static constexpr int maxMultiple = VectorMath::maxMultiple;

    /** The node evaluated first, which computes them all. */
    int32_t firstNode = -1;

    /** The shared operand as the first node reaches it, and its evaluation function. */
    int32_t operand = -1;
    EvaluationFunction operandFunction = nullptr;

    /** The node of sin (k x) and of cos (k x) at [k - 1]; -1 where none is. */
    int32_t sineNodes[maxMultiple];
    int32_t cosineNodes[maxMultiple];

    AngleMultiples()
    {
        for (int k = 0; k < maxMultiple; ++k)
            sineNodes[k] = cosineNodes[k] = -1;
    }
};
} // namespace fondline
