/*
 * Implements the allocators and type functions that bind formula names to processor buffers.
 * Allocators either give a node its own block or point it at a context buffer through readBuffer.
 * Type functions return the result flags that a name's values carry.
 */
#include "synth/formula/FormulaNameBindings.h"

#include "synth/formula/FormulaContext.h"

#include <algorithm>

namespace fondline
{
void readBuffer (FormulaNode* node, const double* buffer)
{
    // Releases the node's own block, because values then points into the context's buffer, which
    // the node does not own.
    node->ownedBlock.reset();
    node->values = const_cast<double*> (buffer);
}

namespace
{
int sizeFor (FormulaContext* context, int blockSize)
{
    // A blockSize of 0 or less means the context's internal block size.
    return blockSize > 0 ? blockSize : context->getInternalBlockSize();
}
} // namespace

void floatAllocate (FormulaContext* context, FormulaNode* node, int blockSize)
{
    // Gets a zeroed block and then fills it with the literal, so a number reads as a constant
    // signal; nothing is filled when the size gave no block.
    FormulaNode::defaultBlockAllocator (context, node, blockSize);
    if (node->values != nullptr)
        std::fill (node->values, node->values + sizeFor (context, blockSize), node->constant);
}

void envAllocate (FormulaContext* p, FormulaNode* node, int blockSize)
{
    double* envelope = p->buffers.envelopes[node->index];
    readBuffer (node, envelope);
    // Clears at most the context buffer size: with a block of 512 and buffers of 256, only 256
    // values are cleared.
    if (envelope != nullptr)
        std::fill (envelope, envelope + std::min (sizeFor (p, blockSize), p->buffers.getSize()), 0.0);
}

void exprAllocate (FormulaContext* p, FormulaNode* node, int)
{
    const double* values = nullptr;
    int flags = 0;
    // The node index is n - 1, so Y3 has index 2 and reads expression 3.
    if (p->readExpression (node->index + 1, values, flags))
        readBuffer (node, values);
    else
        readBuffer (node, p->buffers.zeros);
}

//==============================================================================
int getHighFreqAndS1 (FormulaContext*, int)
{
    return flagOk | flagS1 | flagHighFreq;
}

int getEnvPositiveOrNull (FormulaContext*, int index)
{
    // ENV1 to ENV4 have indices 0 to 3.
    return index >= 0 && index <= 3 ? (flagOk | flagPositiveOrNull) : flagOk;
}

int getExprType (FormulaContext* p, int index)
{
    const double* values = nullptr;
    int flags = 0;
    if (p != nullptr && p->readExpression (index + 1, values, flags))
        return flags;
    // These are the flags used when the context is null or the expression cannot be read.
    return flagOk | flagInteger | flagPositiveOrNull | flagPositive;
}

int getPositiveOrNull (FormulaContext*, int)
{
    return flagOk | flagPositiveOrNull;
}
} // namespace fondline
