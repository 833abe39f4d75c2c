#include "synth/formula/FormulaNameBindings.h"

#include "synth/EquasynAudioProcessor.h"

#include <algorithm>

namespace
{
/** Drops the node's own block and points it at a processor buffer. */
void readBuffer (FormulaNode* node, const double* buffer)
{
    node->ownedBlock.reset();
    node->values = const_cast<double*> (buffer);
}

int sizeFor (EquasynAudioProcessor* processor, int blockSize)
{
    return blockSize > 0 ? blockSize : processor->getInternalBlockSize();
}
} // namespace

void floatAllocate (EquasynAudioProcessor* processor, FormulaNode* node, int blockSize)
{
    FormulaNode::defaultBlockAllocator (processor, node, blockSize);
    if (node->values != nullptr)
        std::fill (node->values, node->values + sizeFor (processor, blockSize), node->constant);
}

void fAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.frequency);
}

void vAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.velocity);
}

void tOneAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.runningTime);
}

void lfoAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.barPhase);
}

void aftAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.keyPressure);
}

void mdwAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.modWheel);
}

void ktrAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.keyPosition);
}

void ptbAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.pitchBend);
}

void vcoAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.oscillatorPhases[node->index]);
}

void envAllocate (EquasynAudioProcessor* p, FormulaNode* node, int blockSize)
{
    double* envelope = p->buffers.envelopes[node->index];
    readBuffer (node, envelope);
    if (envelope != nullptr)
        std::fill (envelope, envelope + std::min (sizeFor (p, blockSize), p->buffers.getSize()), 0.0);
}

void exprAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    const FormulaField* expression = p->getExpression (node->index + 1);
    if (expression != nullptr && expression->isCompiled())
        readBuffer (node, expression->compiled->root().values);
    else
        readBuffer (node, p->buffers.zeros);
}

void sldrAllocate (EquasynAudioProcessor* p, FormulaNode* node, int)
{
    readBuffer (node, p->buffers.sliders[node->index]);
}

//==============================================================================
int getHighFreqAndS1 (EquasynAudioProcessor*, int)
{
    return flagOk | flagS1 | flagHighFreq;
}

int getEnvPositiveOrNull (EquasynAudioProcessor*, int index)
{
    return index >= 0 && index <= 3 ? (flagOk | flagPositiveOrNull) : flagOk;
}

int getExprType (EquasynAudioProcessor* p, int index)
{
    const FormulaField* expression = p != nullptr ? p->getExpression (index + 1) : nullptr;
    if (expression != nullptr && expression->isCompiled())
        return expression->compiled->resultFlags;
    return flagOk | flagInteger | flagPositiveOrNull | flagPositive;
}

int getPositiveOrNull (EquasynAudioProcessor*, int)
{
    return flagOk | flagPositiveOrNull;
}
