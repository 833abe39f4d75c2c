#pragma once

namespace fondline
{
/** The vocabulary shared by the formula analyser, its nodes and the patch
    compilation: the result flags of the type analysis, the smoothing policies
    of the nodes, and the shapes of the functions bound to the nodes.
*/

class FormulaContext;
struct FormulaNode;

/** Result flags of an analysis step (a bit set; 0 means rejected). */
enum : int
{
    flagOk = 1,              ///< the text was accepted
    flagS1 = 2,              ///< a phase in turns whose integer part carries no meaning
    flagHighFreq = 4,        ///< carries an audio-rate oscillator phase
    flagInteger = 8,         ///< always a whole number
    flagPositiveOrNull = 16, ///< never negative
    flagPositive = 32        ///< always greater than zero
};

/** How a node's value changes over time, which decides where smoothing goes. */
enum : int
{
    smoothPolicyAudio = 0,   ///< may change every sample; needs no smoothing
    smoothPolicyNeutral = 1, ///< constants and the free-running clock
    smoothPolicyStepped = 2  ///< jumps between blocks or notes; smoothed where it meets audio
};

/** Computes samples first <= i < end of one voice slot for the subtree below node nodeIndex. */
using EvaluationFunction = void (*) (FormulaContext* context, int nodeIndex, FormulaNode* nodes, int slot, int first,
                                     int end);

/** Sets the block a node's values live in, for a block size (0: the processor's own). */
using BufferAllocator = void (*) (FormulaContext* context, FormulaNode* node, int blockSize);

/** The result flags of an indexed name (index = n - 1). */
using TypeFunction = int (*) (FormulaContext* context, int index);
} // namespace fondline
