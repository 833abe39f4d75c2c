/*
 * Gives a node a fresh zeroed block, sized from the argument or else from the context, replacing
 * any block it owned. With no usable size it holds no block and values becomes null.
 */
#include "synth/formula/FormulaNode.h"

#include "synth/formula/FormulaContext.h"

namespace fondline
{
void FormulaNode::defaultBlockAllocator (FormulaContext* context, FormulaNode* node, int blockSize)
{
    const int size = blockSize > 0 ? blockSize : (context != nullptr ? context->getInternalBlockSize() : 0);
    node->ownedBlock.reset();
    if (size > 0)
        node->ownedBlock.reset (new double[static_cast<size_t> (size)]());
    node->values = node->ownedBlock.get();
}
} // namespace fondline
