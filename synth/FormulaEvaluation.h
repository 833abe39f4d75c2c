#pragma once

#include "FormulaTypes.h"

/** The evaluation functions bound to the nodes of a compiled formula.

    Each one first evaluates its children, then writes its own values for
    first <= i < end into its node's ownedBlock, reading the children through
    their values. Nothing here allocates, locks or touches strings: the node
    blocks and the processor buffers are allocated beforehand.
*/

// Two children
void plusFuncAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void minusFuncAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void timesFuncAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void divideFuncAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void powFuncAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void minAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void maxAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
/** The product of two oscillator-phase signals, each low-passed by a 12th-order
    Butterworth filter far above the audible band before multiplying. */
void timesFuncHFAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);

// One child
void decAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void intAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void signAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void cosAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void sinAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void logAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void waveAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void AAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
/** Slew-limited copy of its child: each sample moves at most
    0.001 x (|previous| + |target| + 1) from the previous one. */
void smooth_operator (EquasynAudioProcessor*, int, dataAnal*, int, int, int);

// No child
void tAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void tZeroAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void noiseAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void rdmAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);

/** The names whose values are a processor buffer or the constant block: they
    compute nothing. */
void fAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void vAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void tOneAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void lfoAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void aftAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void mdwAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void ktrAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void ptbAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void vcoAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void envAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void exprAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void sldAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);
void floatFuncAnal (EquasynAudioProcessor*, int, dataAnal*, int, int, int);

/** The name of an evaluation function as written above, or "?" for any other. */
const char* evaluationFunctionName (EvaluationFunction function) noexcept;
