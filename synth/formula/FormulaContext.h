#pragma once

#include "engine/VoiceState.h"
#include "synth/curves/DrawnCurve.h"
#include "synth/curves/WaveTableBuilder.h"
#include "synth/curves/WaveTableSet.h"
#include "synth/signals/RandomSource.h"
#include "synth/signals/SignalBuffers.h"
#include "synth/signals/SynthClock.h"

#include <memory>

/** What the nodes of a compiled formula read besides each other: the voice's
    signal buffers and random source, the clock, the play mode that decides
    which time base t and t0 read, the drawn waves and transfer curves, and
    the values of the expressions (Yn reads expression n).

    The synthesizer derives from it and fills it in; a compiled formula keeps
    a pointer to it and its nodes read it while they are allocated and
    evaluated.
*/
class FormulaContext
{
public:
    static constexpr int numIndexed = 9;

    /** The sounding voice record: the per-note random values rdm1..rdm9. */
    explicit FormulaContext (const voiceState& voice) : soundingVoice (voice) {}
    virtual ~FormulaContext() = default;

    /** The internal block size B (the length of every signal buffer). */
    int getInternalBlockSize() const noexcept { return clock.getSignalBufferSize(); }

    /** True while expression n (1..9) has a compiled formula: its root's
        values (null while not allocated) and its result flags. */
    virtual bool readExpression (int n, const double*& values, int& flags) const noexcept = 0;

    /** The value of WAVE slot + 1 at phase x (0 while the wave does not exist). */
    double wavForm (double x, int slot, double& previousPhase, int& band) const noexcept
    {
        const DrawnCurve* curve = waveCurves[slot].get();
        return curve != nullptr ? waveTableBuilder.read (&waveTables[slot], *curve, x, previousPhase, band) : 0.0;
    }

    /** How the voice records are applied (chunk "POLY"); polyMode holds one
        of these, or another value a patch stored, which plays as
        monoPolyphonicMode with t and t0 reading nothing. */
    enum PolyMode : int
    {
        monophonicMode = 0,
        polyphonicMode = 1,
        monoPolyphonicMode = 2
    };

    /** The buffer t (or t0 when noteTime) reads in a slot, by the play mode; null for none. */
    const double* timeBuffer (int slot, bool noteTime) const noexcept;

    const voiceState& soundingVoice;
    SynthClock clock;
    SignalBuffers buffers;

    /** Oscillator start phases, the per-note random values and noise. */
    RandomSource randomSource;

    /** The rendering's shortcuts: a smoothing node that passes a whole range
        through unchanged copies it, and the envelopes of one time base share
        one vectorised logarithm per sample. They give the plain evaluation's
        samples within rounding; false renders without them, to check that. */
    bool fastPaths = true;

    /** The current and the previous internal block lengths. */
    int internalBlockLength = 64;
    int previousInternalBlockLength = 64;

    int polyMode = monophonicMode;
    int renderSlotSelector = 0; ///< the current monophonic slot
    int queueSlotSelector = 0;  ///< the slot new records are queued for
    bool slotHandOver = false;  ///< a second slot would take over; there is one slot

    // Drawn curves and wave tables (each curve exists while a field uses it)
    std::unique_ptr<DrawnCurve> waveCurves[numIndexed];
    std::unique_ptr<DrawnCurve> transferCurves[numIndexed];
    WaveTableSet waveTables[numIndexed];
    WaveTableBuilder waveTableBuilder;
};
