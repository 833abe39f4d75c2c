#pragma once

#include "synth/formula/FormulaTypes.h"

namespace fondline
{
/** The evaluation functions bound to the nodes of a compiled formula.

    Each one first evaluates its children, then writes its own values for
    first <= i < end into its node's ownedBlock, reading the children through
    their values, and tells whether they are uniform. A child that repeats an
    earlier node is not evaluated again. Nothing here allocates, locks or
    touches strings: the node blocks and the context buffers are allocated
    beforehand.
*/

// Two children
void plusFuncAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void minusFuncAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void timesFuncAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void divideFuncAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void powFuncAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void minAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void maxAnal (FormulaContext*, int, FormulaNode*, int, int, int);
/** The product of two oscillator-phase signals, each low-passed by a 12th-order
    Butterworth filter far above the audible band before multiplying. */
void timesFuncHFAnal (FormulaContext*, int, FormulaNode*, int, int, int);

// One child
void decAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void intAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void signAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void cosAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void sinAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void logAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void waveAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void AAnal (FormulaContext*, int, FormulaNode*, int, int, int);
/** Slew-limited copy of its child: each sample moves at most
    0.001 x (|previous| + |target| + 1) from the previous one. */
void smooth_operator (FormulaContext*, int, FormulaNode*, int, int, int);

// No child
void tAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void tZeroAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void noiseAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void rdmAnal (FormulaContext*, int, FormulaNode*, int, int, int);

/** The names whose values are a context buffer or the constant block: they
    compute nothing. */
void fAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void vAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void tOneAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void lfoAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void aftAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void mdwAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void ktrAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void ptbAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void vcoAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void envAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void exprAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void sldAnal (FormulaContext*, int, FormulaNode*, int, int, int);
void floatFuncAnal (FormulaContext*, int, FormulaNode*, int, int, int);

/** Writes the first value of node index's uniform range over the rest of
    it (the range of the node it repeats, for a repeating node), for a reader
    that reads every value. Nothing for a node that is not uniform or whose
    values are a context buffer, which holds every value. */
void spreadUniformValues (FormulaNode* nodes, int index, int first, int end) noexcept;

/** True for the functions whose values depend on their operands and the
    context alone, not on earlier blocks or a random draw: two nodes with such
    a function and the same operands compute the same values. */
bool dependsOnOperandsAlone (EvaluationFunction function) noexcept;

/** The name of an evaluation function as written above, or "?" for any other. */
const char* evaluationFunctionName (EvaluationFunction function) noexcept;
} // namespace fondline
