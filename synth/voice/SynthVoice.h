#pragma once

#include "engine/VoiceState.h"
#include "synth/formula/FormulaContext.h"
#include "synth/patch/SynthPatch.h"
#include "synth/voice/VoiceFilter.h"

#include <vector>

namespace fondline
{
/** The voice the synthesizer plays: the queued voice records applied at their
    times, and the patch rendered between them, segment by segment, into the
    voice output buffer: time bases, envelopes, expressions and oscillators,
    wave form, filter and amplitude.

    It is also what the patch's formulas read (FormulaContext): its signal
    buffers, random source and time bases, the patch's curves and
    expressions. The records and the sounding record belong to the note
    intake; the voice applies them and empties the queue.
*/
class SynthVoice : public FormulaContext
{
public:
    /** patch, clock and the records must outlive the voice; the patch need not
        be constructed yet. */
    SynthVoice (SynthPatch& patch, const SynthClock& clock, voiceState& currentVoice,
                std::vector<voiceState>& voiceEvents);

    /** Allocates the signal buffers for the prepared clock (the sliders at
        the patch's values) and starts from the clock's nominal block. */
    void prepare();

    /** Frees the signal buffers. */
    void release();

    /** True between prepare and release: the buffers exist. */
    bool isPrepared() const noexcept { return buffers.isAllocated(); }

    /** Renders the current internal block of a slot into the voice output,
        applying each queued record at its time (the queue is empty
        afterwards). While not audible the records are applied all the same
        and nothing is rendered. */
    void renderBlock (int slot, bool audible);

    /** An empty block: its records are applied all the same. */
    void applyRecordsWithoutRendering();

    /** A new patch ends the sounding note: the voice is released, from a
        silent filter. */
    void releaseForNewPatch();

    bool readExpression (int n, const double*& values, int& flags) const noexcept override;
    const PatchCurves& drawnCurves() const noexcept override { return patch.curves; }
    const double* timeBuffer (int slot, bool noteTime) const noexcept override;

    int renderSlotSelector = 0; ///< the current monophonic slot
    int queueSlotSelector = 0;  ///< the slot new records are queued for
    bool slotHandOver = false;  ///< a second slot would take over; there is one slot

    // Time bases the renderer restarts at its next segment; each is cleared
    // when its time base restarts.
    bool attackRestart = false;      ///< polyphonic note time
    bool polyReleaseRestart = false; ///< polyphonic release time
    bool monoReleaseRestart = false; ///< monophonic release time
    bool voiceStartRestart = false;  ///< monophonic voice time t
    bool noteOnRestart = false;      ///< monophonic note time t0

    VoiceFilter filter;     ///< slot 0's
    double amplitude = 1.0; ///< the attack ramp and release fade

    /** Envelope state: the last value of each envelope before its release,
        and the catch-up flags. */
    double envelopeLevels[numIndexed] = {};
    bool envelopeCatchUp[numIndexed] = {};

private:
    bool rendersMonophonic (int slot) const noexcept;
    void renderSegment (int slot, int first, int end);
    void applyRecord (size_t index, bool monophonic);
    void startGlide (size_t index);

    /** The sample before first: first - 1, or the previous block's last. */
    int sampleBefore (int first) const noexcept;
    /** Zeroes the voice output of [first, end) and returns true while the voice is idle. */
    bool silenceIdleVoice (int first, int end) noexcept;

    /** Segment renderers: the time bases, envelopes and voice of [first, end). */
    void renderMonophonicSegment (int first, int end);
    void renderPolyphonicSegment (int first, int end);
    void evaluateEnvelopes (bool released, const double* voiceTime, const double* noteTime, int first, int end,
                            int previous);

    /** The voice of [first, end): expressions, oscillators, wave form, filter,
        amplitude and output gain into the voice output buffer. */
    void evaluateVoice (int first, int end);
    void evaluateIndexedFields (int first, int end, int previous);
    void evaluateFilterCoefficients (int first, int end);
    /** The attack ramp or the release fade (which ends the voice), and the output gain. */
    void shapeAmplitude (double* out, int first, int end);

    SynthPatch& patch;
    voiceState& currentVoice;
    std::vector<voiceState>& voiceEvents;
    bool velocityWholeBlock = false;
    double attackStep = 0.001;
};
} // namespace fondline
