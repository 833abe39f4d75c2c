#pragma once

#include "synth/formula/FormulaTypes.h"

/** How the names of the formula language attach to the processor: the buffer
    allocators that give a node its block (its own, or a processor buffer it
    reads), and the type functions of the indexed names.

    Allocators run under the processor's lock, when the block size is set or a
    formula has been compiled; never on the audio path. A node that stands for
    a processor buffer owns no block and reads that buffer (null while the
    processor's buffers are not allocated).
*/

void floatAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void fAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void vAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void tOneAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void lfoAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void aftAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void mdwAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void ktrAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void ptbAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void vcoAllocate (EquasynAudioProcessor*, FormulaNode*, int);
/** Also clears the envelope buffer over the block size. */
void envAllocate (EquasynAudioProcessor*, FormulaNode*, int);
/** The root values of expression index + 1, or zeros while it has no compiled formula. */
void exprAllocate (EquasynAudioProcessor*, FormulaNode*, int);
void sldrAllocate (EquasynAudioProcessor*, FormulaNode*, int);

/** VCOn: flagOk | flagS1 | flagHighFreq. */
int getHighFreqAndS1 (EquasynAudioProcessor*, int index);
/** ENVn: flagOk | flagPositiveOrNull for ENV1..4, flagOk for the others. */
int getEnvPositiveOrNull (EquasynAudioProcessor*, int index);
/** Yn: the result flags of expression n's compiled formula; a positive integer
    while expression n does not exist or has no compiled formula. */
int getExprType (EquasynAudioProcessor*, int index);
/** Xn, rdmn: flagOk | flagPositiveOrNull. */
int getPositiveOrNull (EquasynAudioProcessor*, int index);
