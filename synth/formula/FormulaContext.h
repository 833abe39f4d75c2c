#pragma once

#include "engine/VoiceState.h"
#include "synth/curves/PatchCurves.h"
#include "synth/signals/RandomSource.h"
#include "synth/signals/SignalBuffers.h"
#include "synth/signals/SynthClock.h"

namespace fondline
{
/** What the nodes of a compiled formula read besides each other: the voice's
    signal buffers and random source, the clock, the time base t and t0 read
    by the play mode, the patch's drawn waves and transfer curves, and the
    values of the expressions (Yn reads expression n).

    The voice the formulas play derives from it and fills it in; a compiled
    formula keeps a pointer to it and its nodes read it while they are
    allocated and evaluated.
*/
class FormulaContext
{
public:
    static constexpr int numIndexed = 9;

    /** The sounding voice record (the per-note random values rdm1..rdm9) and
        the internal clock, both of which must outlive the context. */
    FormulaContext (const voiceState& voice, const SynthClock& internalClock)
        : soundingVoice (voice), clock (internalClock)
    {
    }
    virtual ~FormulaContext() = default;

    /** The internal block size B (the length of every signal buffer). */
    int getInternalBlockSize() const noexcept { return clock.getSignalBufferSize(); }

    /** True while expression n (1..9) has a compiled formula: its root's
        values (null while not allocated) and its result flags. */
    virtual bool readExpression (int n, const double*& values, int& flags) const noexcept = 0;

    /** The patch's drawn curves: the waves WAVEn and transfer functions Gn read. */
    virtual const PatchCurves& drawnCurves() const noexcept = 0;

    /** The buffer t (or t0 when noteTime) reads in a slot, by the play mode; null for none. */
    virtual const double* timeBuffer (int slot, bool noteTime) const noexcept = 0;

    const voiceState& soundingVoice;
    const SynthClock& clock;
    SignalBuffers buffers;

    /** Oscillator start phases, the per-note random values and noise. */
    RandomSource randomSource;

    /** The rendering's shortcuts: a smoothing node that passes a whole range
        through unchanged copies it, and the envelopes of one time base share
        one vectorised logarithm per sample. They give the plain evaluation's
        samples within rounding; false renders without them, to check that. */
    bool fastPaths = true;

    /** While the voice evaluates a range, the buffers that stay as they are
        throughout (frequency, velocity, controllers, sliders, envelopes,
        clocks) are looked at once per range for whether they are uniform;
        the answers are kept here, emptied at each range. */
    struct UniformAnswers
    {
        static constexpr int capacity = 32;
        const double* buffer[capacity];
        int first[capacity], end[capacity];
        bool uniform[capacity];
        int count = 0;
        bool inUse = false;
    };
    UniformAnswers uniformAnswers;

    /** The current and the previous internal block lengths. */
    int internalBlockLength = 64;
    int previousInternalBlockLength = 64;
};
} // namespace fondline
