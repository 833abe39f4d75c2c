#pragma once

#include "synth/formula/FormulaContext.h"
#include "synth/formula/FormulaNode.h"
#include "synth/formula/FormulaTypes.h"

namespace fondline
{
/** How the names of the formula language attach to the processor: the buffer
    allocators that give a node its block (its own, or a context buffer it
    reads), and the type functions of the indexed names.

    Allocators run under the processor's lock, when the block size is set or a
    formula has been compiled; never on the audio path. A node that stands for
    a context buffer owns no block and reads that buffer (null while the
    context's buffers are not allocated).
*/

/** Drops the node's own block and points it at a context buffer. */
void readBuffer (FormulaNode* node, const double* buffer);

/** A name that reads one signal buffer (f, vel, t1, LFO, aft, mdw, ktr, ptb). */
template <double* SignalBuffers::*signal> void signalAllocate (FormulaContext* context, FormulaNode* node, int)
{
    readBuffer (node, context->buffers.*signal);
}

/** An indexed name that reads buffer index of a set of signal buffers (VCOn, Xn). */
template <double* (SignalBuffers::*signals)[SignalBuffers::numIndexed]>
void indexedSignalAllocate (FormulaContext* context, FormulaNode* node, int)
{
    readBuffer (node, (context->buffers.*signals)[node->index]);
}

void floatAllocate (FormulaContext*, FormulaNode*, int);
/** Also clears the envelope buffer over the block size. */
void envAllocate (FormulaContext*, FormulaNode*, int);
/** The root values of expression index + 1, or zeros while it has no compiled formula. */
void exprAllocate (FormulaContext*, FormulaNode*, int);

/** VCOn: flagOk | flagS1 | flagHighFreq. */
int getHighFreqAndS1 (FormulaContext*, int index);
/** ENVn: flagOk | flagPositiveOrNull for ENV1..4, flagOk for the others. */
int getEnvPositiveOrNull (FormulaContext*, int index);
/** Yn: the result flags of expression n's compiled formula; a positive integer
    while expression n does not exist or has no compiled formula. */
int getExprType (FormulaContext*, int index);
/** Xn, rdmn: flagOk | flagPositiveOrNull. */
int getPositiveOrNull (FormulaContext*, int index);
} // namespace fondline
