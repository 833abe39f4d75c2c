#include "synth/formula/FormulaNode.h"

#include "synth/formula/FormulaContext.h"
#include "synth/formula/FormulaEvaluation.h"

void FormulaNode::defaultBlockAllocator (FormulaContext* context, FormulaNode* node, int blockSize)
{
    const int size = blockSize > 0 ? blockSize : (context != nullptr ? context->getInternalBlockSize() : 0);
    node->ownedBlock.reset();
    if (size > 0)
        node->ownedBlock.reset (new double[static_cast<size_t> (size)]());
    node->values = node->ownedBlock.get();
}

namespace
{
/** Puts a smoothing node between a parent and one of its children. */
void wrapInSmoothing (int32_t& childIndex, EvaluationFunction& childFunction, FormulaNode::NodeList& nodes)
{
    auto smoothing = std::make_unique<FormulaNode>();
    smoothing->leftIndex = childIndex;
    smoothing->leftFunction = childFunction;
    smoothing->smoothPolicy = smoothPolicyAudio;

    childIndex = static_cast<int32_t> (nodes.size());
    childFunction = smooth_operator;
    nodes.push_back (std::move (smoothing));
}
} // namespace

void FormulaNode::InsertSmoothOperatorIfNeeded (FormulaNode& parent, int leftPolicy, const FormulaNode& right,
                                                NodeList& nodes)
{
    const int rightPolicy = right.smoothPolicy;

    if (leftPolicy == smoothPolicyStepped)
    {
        if (rightPolicy == smoothPolicyAudio)
        {
            wrapInSmoothing (parent.leftIndex, parent.leftFunction, nodes);
            parent.smoothPolicy = smoothPolicyAudio;
        }
        else
        {
            parent.smoothPolicy = smoothPolicyStepped;
        }
    }
    else if (leftPolicy == smoothPolicyNeutral)
    {
        parent.smoothPolicy = rightPolicy;
    }
    else if (rightPolicy == smoothPolicyStepped)
    {
        wrapInSmoothing (parent.rightIndex, parent.rightFunction, nodes);
        parent.smoothPolicy = smoothPolicyAudio;
    }
    else
    {
        parent.smoothPolicy = smoothPolicyAudio;
    }
}
