#pragma once

#include "synth/formula/FormulaTypes.h"

/** The evaluation functions bound to the nodes of a compiled formula.

    Each one first evaluates its children, then writes its own values for
    first <= i < end into its node's ownedBlock, reading the children through
    their values. Nothing here allocates, locks or touches strings: the node
    blocks and the processor buffers are allocated beforehand.
*/

// Two children
void plusFuncAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void minusFuncAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void timesFuncAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void divideFuncAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void powFuncAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void minAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void maxAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
/** The product of two oscillator-phase signals, each low-passed by a 12th-order
    Butterworth filter far above the audible band before multiplying. */
void timesFuncHFAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);

// One child
void decAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void intAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void signAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void cosAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void sinAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void logAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void waveAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void AAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
/** Slew-limited copy of its child: each sample moves at most
    0.001 x (|previous| + |target| + 1) from the previous one. */
void smooth_operator (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);

// No child
void tAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void tZeroAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void noiseAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void rdmAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);

/** The names whose values are a processor buffer or the constant block: they
    compute nothing. */
void fAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void vAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void tOneAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void lfoAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void aftAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void mdwAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void ktrAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void ptbAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void vcoAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void envAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void exprAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void sldAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);
void floatFuncAnal (EquasynAudioProcessor*, int, FormulaNode*, int, int, int);

/** The name of an evaluation function as written above, or "?" for any other. */
const char* evaluationFunctionName (EvaluationFunction function) noexcept;
