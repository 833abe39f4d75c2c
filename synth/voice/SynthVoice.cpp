/*
 * Renders one synthesizer voice at the internal rate. renderBlock walks the queued voice records.
 * For each one it renders the stretch up to the record's time with the old state, then applyRecord
 * copies the record into currentVoice and sets restart flags and random values. Each rendered
 * segment fills frequency, key position and time bases, then evaluates the envelopes.
 * evaluateVoice then runs velocity, expressions and oscillators, the wave form, filter
 * coefficients, the filter and amplitude, in that order. The monophonic and polyphonic paths
 * differ in which time buffers they step and which restart flags they consume.
 */
#include "synth/voice/SynthVoice.h"

#include "synth/curves/EnvelopeEvaluator.h"
#include "synth/signals/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fondline
{
namespace
{
constexpr double lowestCutoff = 40.0;
constexpr double highestCutoff = 20000.0;
// (2 pi)^2 turns a cutoff in Hz into omega squared: 1000 Hz gives about 3.95e7.
constexpr double omegaSquaredPerHzSquared = 39.476089; // 6.283 squared
// 2 pi sqrt 2, so at zero resonance the damping is sqrt 2 times omega.
constexpr double dampingPerHz = 8.885503812390157;     // 6.283 x sqrt 2
// Limits the resonance in filterDampingCapped: at r = 1 that buffer keeps 0.1 of the
// zero-resonance damping.
constexpr double firstSectionResonanceCap = 0.9;       // four-pole filter, first section
// The release fade falls linearly from 1 at release time 0 to 0 at 3 seconds.
constexpr double releaseSeconds = 3.0;
constexpr double outputGain = 0.05;

/** Evaluates a field over [first, end); an expression or oscillator that is
    the same throughout the block over its first sample only. Returns its
    values, null when the field has no formula. */
const double* evaluateField (FormulaField* field, int first, int end, bool once = false) noexcept
{
    // A missing or uncompiled field gives null; callers treat that as silence or as zeros.
    if (field == nullptr || ! field->isCompiled())
        return nullptr;
    // With once set on a block-constant field only [first, first + 1) is computed, so the caller
    // must spread values[first] itself.
    return field->compiled->evaluate (first, once && field->blockConstant ? first + 1 : end);
}

/** Steps a time base over [first, end) by dt: from 0 when restart is set
    (and clears it), else on from the value at previous. */
void runTimeBase (double* buffer, bool& restart, double dt, int first, int end, int previous) noexcept
{
    // previous may be the last sample of the prior block (see sampleBefore), so time runs on
    // across segments and blocks.
    double value = restart ? 0.0 : buffer[previous] + dt;
    // The flag is consumed here, so a restart affects only the next segment rendered.
    restart = false;
    for (int i = first; i < end; ++i)
    {
        buffer[i] = value;
        value += dt;
    }
}

/** runTimeBase for two time bases side by side, so that their running sums
    overlap; a second one that starts where the first does (no legato) is a
    copy of it. */
void runTimeBases (double* a, bool& restartA, double* b, bool& restartB, double dt, int first, int end,
                   int previous) noexcept
{
    double valueA = restartA ? 0.0 : a[previous] + dt;
    double valueB = restartB ? 0.0 : b[previous] + dt;
    restartA = restartB = false;
    // Equal bits at the start, with the same dt added each step, give equal sums throughout, so b
    // can simply be copied from a.
    if (std::memcmp (&valueA, &valueB, sizeof (double)) == 0)
    {
        for (int i = first; i < end; ++i)
        {
            a[i] = valueA;
            valueA += dt;
        }
        std::copy (a + first, a + end, b + first);
        return;
    }
    // Different starts (a legato note while the phrase runs on) step both sums in one loop.
    for (int i = first; i < end; ++i)
    {
        a[i] = valueA;
        b[i] = valueB;
        valueA += dt;
        valueB += dt;
    }
}

double randomPercent (RandomSource& random) noexcept
{
    // Gives 0..1 in steps of 0.01: a draw of 257 gives 257 % 101 = 55, so 0.55.
    return (random.next() % 101) * 0.01;
}

/** New random values for the listed rdm slots (0-based), then one draw that
    lands in glideStep. */
template <size_t N> void drawRandomValues (RandomSource& random, voiceState& record, const int (&slots)[N]) noexcept
{
    for (int slot : slots)
        record.randomValues[slot] = randomPercent (random);
    // startGlide later overwrites this draw when a glide starts.
    record.glideStep = randomPercent (random);
}

constexpr int evenRandomSlots[] = { 1, 3, 5, 7 };   // rdm2, rdm4, rdm6, rdm8
constexpr int oddRandomSlots[] = { 0, 2, 4, 6, 8 }; // rdm1, rdm3, rdm5, rdm7, rdm9

} // namespace

// The signal buffers stay unallocated until prepare.
SynthVoice::SynthVoice (SynthPatch& voicePatch, const SynthClock& internalClock, voiceState& current,
                        std::vector<voiceState>& events)
    : FormulaContext (current, internalClock), patch (voicePatch), currentVoice (current), voiceEvents (events)
{
}

bool SynthVoice::readExpression (int n, const double*& values, int& flags) const noexcept
{
    return patch.readExpression (n, values, flags);
}

const double* SynthVoice::timeBuffer (int slot, bool noteTime) const noexcept
{
    const double* mono = noteTime ? buffers.noteTimeMono : buffers.voiceTimeMono;
    switch (patch.polyMode)
    {
        case SynthPatch::monophonicMode:
            return mono;
        case SynthPatch::polyphonicMode:
            return buffers.noteTimePoly;
        case SynthPatch::monoPolyphonicMode:
            // In mono-poly mode only the selected render slot, and only while no hand-over runs,
            // reads monophonic time; every other slot reads polyphonic note time.
            return (slotHandOver || slot != renderSlotSelector) ? buffers.noteTimePoly : mono;
        default:
            // Any other mode has no time buffer.
            return nullptr;
    }
}

//==============================================================================
void SynthVoice::prepare()
{
    // Both lengths start at B, so before any block sampleBefore (0) reads index B - 1.
    internalBlockLength = previousInternalBlockLength = clock.getNominalBlockSize();
    attackStep = 0.001;
    velocityWholeBlock = false;
    // Reallocating zeroes every buffer and draws new oscillator start phases.
    buffers.allocate (getInternalBlockSize(), patch.sliderValues, randomSource);
}

void SynthVoice::release()
{
    buffers.release();
}

//==============================================================================

bool SynthVoice::rendersMonophonic (int slot) const noexcept
{
    if (patch.polyMode == SynthPatch::monophonicMode)
        return true;
    if (patch.polyMode == SynthPatch::polyphonicMode)
        return false;
    // Must agree with timeBuffer's choice of time buffer for the same slot.
    return renderSlotSelector == slot && ! slotHandOver;
}

void SynthVoice::renderBlock (int slot, bool audible)
{
    const int length = internalBlockLength;
    // Decided once for the block, before any record changes the voice.
    const bool monophonic = rendersMonophonic (slot);

    int start = 0;
    for (size_t k = 0; k < voiceEvents.size(); ++k)
    {
        // Clamping into [start, length] keeps stretches from running backwards or past the
        // buffers. With length 64 and start 10, a time of 5 becomes 10 and a time of 80 becomes
        // 64.
        const int time = std::clamp (voiceEvents[k].time, start, std::max (length, start));
        // An inaudible block still applies every record, so the voice state keeps up.
        if (audible)
            renderSegment (slot, start, time);
        applyRecord (k, monophonic);
        start = time;

        // A record at or past the end of the block ends it.
        if (voiceEvents[k].time >= length && length > 0)
            break;
    }

    if (audible)
        renderSegment (slot, start, length);
    // The queue is emptied for the next block.
    voiceEvents.clear();
}

void SynthVoice::renderSegment (int slot, int first, int end)
{
    // An empty stretch, for example between two records at the same time, renders nothing.
    if (first >= end)
        return;

    if (rendersMonophonic (slot))
        renderMonophonicSegment (first, end);
    else
        renderPolyphonicSegment (first, end);
}

void SynthVoice::applyRecord (size_t index, bool monophonic)
{
    // The record is changed here (random values, glide) before it becomes the voice state at the
    // end.
    voiceState& record = voiceEvents[index];
    const voiceState& voice = currentVoice;

    if (monophonic)
    {
        // A note on over a sounding voice is legato: the odd rdm slots carry over, and only the
        // note time restarts.
        if (record.state == voiceState::On)
        {
            noteOnRestart = true;
            drawRandomValues (randomSource, record, evenRandomSlots);
            if (voice.state == voiceState::On)
            {
                for (int slot : oddRandomSlots)
                    record.randomValues[slot] = voice.randomValues[slot];
                if (record.glide != 0)
                    startGlide (index);
            }
            else
            {
                // From silence there is nothing to glide from. The glide is dropped, the phrase
                // time restarts as well, and the odd slots are drawn fresh.
                record.glide = 0;
                voiceStartRestart = true;
                for (int slot : oddRandomSlots)
                    record.randomValues[slot] = randomPercent (randomSource);
            }
        }
        else if (record.state == voiceState::Released && voice.state != voiceState::Released)
            monoReleaseRestart = true;
    }
    else
    {
        if (record.state == voiceState::On)
        {
            // Restarts the polyphonic note time at the next segment.
            attackRestart = true;
            if (patch.polyMode == SynthPatch::monoPolyphonicMode)
            {
                // rdm2..rdm9 are drawn anew; rdm1 keeps the record's value.
                constexpr int allButFirst[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
                drawRandomValues (randomSource, record, allButFirst);
            }
        }
        else if (record.state == voiceState::Released && voice.state != voiceState::Released)
            polyReleaseRestart = true;
    }

    // A note on a silent voice starts from a silent filter.
    if (record.state == voiceState::On && voice.state == voiceState::Idle)
        filter.silence();

    // Every field of the record, including the glideStep set above, becomes the voice state.
    currentVoice = record;
    currentVoice.fresh = 0;
}

void SynthVoice::startGlide (size_t index)
{
    voiceState& record = voiceEvents[index];
    const int size = buffers.getSize();
    if (size <= 0)
        return;

    // Glides from the frequency just before the record's sample; at time 0 that is the previous
    // block's last sample.
    const double from = buffers.frequency[std::clamp (sampleBefore (record.time), 0, size - 1)];

    // Gives Hz per internal sample, so the glide lasts 1 / (100 x 10^(-3 x portamento)) seconds
    // whatever the interval. At portamento 1 it lasts 10 s: 440 to 880 Hz at R 88200 steps 44 /
    // 88200, about 0.000499 Hz.
    record.glideStep = (record.frequency - from) * 100.0 * std::pow (10.0, -3.0 * patch.portamento)
                       / static_cast<double> (clock.getInternalRate());

    // Later queued records get the same step, since currentVoice takes each record's glideStep
    // when that record is applied.
    for (size_t k = index + 1; k < voiceEvents.size(); ++k)
        voiceEvents[k].glideStep = record.glideStep;
}

void SynthVoice::applyRecordsWithoutRendering()
{
    // A lost note-off would leave the voice sounding.
    const bool monophonic = rendersMonophonic (0);
    // Records are applied in order with no audio produced.
    for (size_t k = 0; k < voiceEvents.size(); ++k)
        applyRecord (k, monophonic);
    voiceEvents.clear();
}

void SynthVoice::releaseForNewPatch()
{
    filter.silence();
    // The queue follows the slot currently rendering.
    queueSlotSelector = renderSlotSelector;
    // A sounding or held voice is forced into release, which restarts the polyphonic release time.
    // The monophonic release time restarts only when slot 0 is selected.
    if (currentVoice.state != voiceState::Idle && currentVoice.state != voiceState::Released)
    {
        currentVoice.state = voiceState::Released;
        polyReleaseRestart = true;
        if (queueSlotSelector == 0)
            monoReleaseRestart = true;
    }
}

//==============================================================================

int SynthVoice::sampleBefore (int first) const noexcept
{
    // At first 0 the previous sample is the last one of the prior block, kept inside the buffer: a
    // prior length of 64 gives 63.
    return first > 0 ? first - 1 : std::clamp (previousInternalBlockLength - 1, 0, buffers.getSize() - 1);
}

bool SynthVoice::silenceIdleVoice (int first, int end) noexcept
{
    // Only Idle is silenced; Released still renders its fade.
    if (currentVoice.state != voiceState::Idle)
        return false;
    std::fill (buffers.voiceOutput + first, buffers.voiceOutput + end, 0.0);
    return true;
}

void SynthVoice::renderMonophonicSegment (int first, int end)
{
    if (silenceIdleVoice (first, end))
        return;

    const voiceState& voice = currentVoice;
    auto& b = buffers;
    const int previous = sampleBefore (first);

    double* frequency = b.frequency;
    // Glides only when the record asked for one and portamento is positive; otherwise the
    // frequency jumps to the note.
    if (voice.glide != 0 && patch.portamento > 0.0)
    {
        // Linear in Hz until the target is reached or passed.
        const double target = voice.frequency;
        const double glideStep = voice.glideStep;
        // Starts from the last frequency written, so a glide carries across segments and blocks.
        double f = frequency[previous];
        bool reached = false;
        for (int i = first; i < end; ++i)
        {
            if (! reached)
            {
                f += glideStep;
                // The step's sign gives the direction; an overshoot is set to the target, which
                // then holds.
                if (glideStep >= 0.0 ? f >= target : f <= target)
                {
                    f = target;
                    reached = true;
                }
            }
            frequency[i] = f;
        }
    }
    else
        std::fill (frequency + first, frequency + end, voice.frequency);
    std::fill (b.keyPosition + first, b.keyPosition + end, voice.keyPosition);

    const bool released = voice.state == voiceState::Released;
    bool noRestart = false;
    if (released)
    {
        // In release the phrase and note times run on without restarting; only the release time
        // can restart.
        bool alsoNoRestart = false;
        runTimeBase (b.releaseTime, monoReleaseRestart, clock.getSamplePeriod(), first, end, previous);
        runTimeBases (b.voiceTimeMono, noRestart, b.noteTimeMono, alsoNoRestart, clock.getSamplePeriod(), first, end,
                      previous);
    }
    else
        runTimeBases (b.voiceTimeMono, voiceStartRestart, b.noteTimeMono, noteOnRestart, clock.getSamplePeriod(), first,
                      end, previous);

    // Monophonic envelopes read phrase time and note time separately.
    evaluateEnvelopes (released, b.voiceTimeMono, b.noteTimeMono, first, end, previous);
    evaluateVoice (first, end);
}

void SynthVoice::renderPolyphonicSegment (int first, int end)
{
    if (silenceIdleVoice (first, end))
        return;

    const voiceState& voice = currentVoice;
    auto& b = buffers;
    const int previous = sampleBefore (first);

    // Polyphonic voices never glide.
    std::fill (b.frequency + first, b.frequency + end, voice.frequency);
    std::fill (b.keyPosition + first, b.keyPosition + end, voice.keyPosition);

    const bool released = voice.state == voiceState::Released;
    bool noRestart = false;
    if (released)
    {
        runTimeBase (b.releaseTime, polyReleaseRestart, clock.getSamplePeriod(), first, end, previous);
        // Note time keeps running through the release.
        runTimeBase (b.noteTimePoly, noRestart, clock.getSamplePeriod(), first, end, previous);
    }
    else
        runTimeBase (b.noteTimePoly, attackRestart, clock.getSamplePeriod(), first, end, previous);

    // Polyphonic note time serves as both envelope time axes.
    evaluateEnvelopes (released, b.noteTimePoly, b.noteTimePoly, first, end, previous);
    evaluateVoice (first, end);
}

void SynthVoice::evaluateEnvelopes (bool released, const double* voiceTime, const double* noteTime, int first, int end,
                                    int previous)
{
    const DrawnCurve* envelopes[numIndexed];
    const DrawnCurve* releases[numIndexed];
    for (int n = 0; n < numIndexed; ++n)
    {
        // Gathered per segment, so the evaluator sees the patch's current curves.
        envelopes[n] = patch.curves.envelopeCurves[n].get();
        releases[n] = patch.curves.releaseCurves[n].get();
    }

    EnvelopeEvaluator::Slots slots;
    slots.envelopes = envelopes;
    slots.releases = releases;
    slots.outputs = buffers.envelopes;
    slots.levels = envelopeLevels;
    slots.catchUp = envelopeCatchUp;
    // The logarithmic axis scratch buffers are passed only when fastPaths is set, otherwise null.
    slots.voiceAxis = fastPaths ? buffers.envelopeAxisVoice : nullptr;
    slots.noteAxis = fastPaths ? buffers.envelopeAxisNote : nullptr;
    EnvelopeEvaluator::evaluateSegment (slots, released, buffers.releaseTime, voiceTime, noteTime, first, end,
                                        previous);
}

//==============================================================================

void SynthVoice::evaluateVoice (int first, int end)
{
    if (first >= end)
        return;

    // The signal buffers stay as they are while the formulas of this range
    // run: whether each is uniform is looked at once.
    struct SteadyBuffers
    {
        FormulaContext::UniformAnswers& answers;
        // Resets the answer count on entry and marks the answers in use until the scope ends,
        // including the early return for a missing wave form.
        explicit SteadyBuffers (FormulaContext::UniformAnswers& a) : answers (a)
        {
            answers.count = 0;
            answers.inUse = true;
        }
        ~SteadyBuffers() { answers.inUse = false; }
    } steadyBuffers (uniformAnswers);

    auto& b = buffers;
    const voiceState& voice = currentVoice;
    const int previous = sampleBefore (first);

    // 1. Velocity, unless a whole block of it is already there.
    const bool wholeBlock = first == 0 && end == internalBlockLength;
    // Skips the fill when the previous fill covered a whole block with the same velocity. A
    // partial fill clears the flag, so the next whole block refills.
    if (! (wholeBlock && velocityWholeBlock && b.velocity[0] == voice.velocity))
    {
        std::fill (b.velocity + first, b.velocity + end, voice.velocity);
        velocityWholeBlock = wholeBlock;
    }

    // 2. Expressions and oscillators.
    evaluateIndexedFields (first, end, previous);

    // 3. The wave form.
    const double* wave = evaluateField (&patch.waveForm, first, end);
    // Without a wave form the filter and amplitude stages are skipped, so the attack ramp does not
    // advance.
    if (wave == nullptr)
    {
        std::fill (b.voiceOutput + first, b.voiceOutput + end, 0.0);
        return;
    }

    // 4. The filter coefficients.
    if (patch.filterType != SynthPatch::noFilter)
        evaluateFilterCoefficients (first, end);

    // 5. Filter, amplitude and output gain.
    double* out = b.voiceOutput;
    filter.run (patch.filterType, wave, out, b, clock.getInternalRate(), first, end);
    shapeAmplitude (out, first, end);
}

void SynthVoice::evaluateIndexedFields (int first, int end, int previous)
{
    const double rate = static_cast<double> (clock.getInternalRate());

    for (int n = numIndexed; n >= 1; --n)
    {
        // A block-constant expression is computed at first only, and its value is copied over the
        // rest of the range.
        if (FormulaField* expression = patch.getExpression (n))
            if (const double* values = evaluateField (expression, first, end, true);
                values != nullptr && expression->blockConstant)
            {
                // Spread the one value over the segment, unless the root is a
                // processor buffer that must not be written.
                if (double* owned = expression->compiled->root().ownedBlock.get())
                    std::fill (owned + first + 1, owned + end, owned[first]);
            }

        FormulaField* oscillator = patch.getOscillator (n);
        // The oscillator field gives a frequency in Hz.
        const double* frequency = evaluateField (oscillator, first, end, true);
        if (frequency == nullptr)
            continue;

        double* phase = buffers.oscillatorPhases[n - 1];
        if (oscillator->blockConstant)
        {
            // The phase step in turns per sample: 440 Hz at R 88200 gives about 0.00499.
            const double increment = frequency[first] / rate;
            // Read before the ramp writes, since previous can lie past first (the prior block's
            // last sample).
            const double start = phase[previous];
            VectorMath::wrappedRamp (start, increment, phase + first, end - first);
        }
        else
        {
            // The increments lane-wise first, into the phases themselves
            // (after the phase they start from is read), then the running sum.
            // A frequency uniform over the range (a held note, the wheel at
            // rest) divides once.
            double last = phase[previous];
            // A uniform root needs one division for the whole range.
            if (oscillator->compiled->root().uniform)
                std::fill (phase + first, phase + end, frequency[first] / rate);
            else
                for (int i = first; i < end; ++i)
                    phase[i] = frequency[i] / rate;
            for (int i = first; i < end; ++i)
            {
                // The running sum is wrapped each step, so the phase stays within 0..1.
                last = VectorMath::wrapOscillatorPhase (phase[i] + last);
                phase[i] = last;
            }
        }
    }
}

void SynthVoice::evaluateFilterCoefficients (int first, int end)
{
    auto& b = buffers;
    const double* cutoff = evaluateField (&patch.filterFrequency, first, end);
    const double* resonance = evaluateField (&patch.filterResonance, first, end);

    // A missing field reads zero; the limits as min and max, which the
    // compiler does lane-wise (NaN passes through as with std::clamp).
    const double* zeros = b.zeros;
    // A missing field reads the zero buffer, so the cutoff rises to the 40 Hz floor and the
    // resonance reads 0.
    const double* __restrict fcIn = cutoff != nullptr ? cutoff : zeros;
    const double* __restrict rIn = resonance != nullptr ? resonance : zeros;
    double* __restrict omegaSquared = b.filterOmegaSquared;
    double* __restrict damping = b.filterDamping;
    double* __restrict dampingCapped = b.filterDampingCapped;
    for (int i = first; i < end; ++i)
    {
        // For example fc 1000 and r 0.5 give omega squared about 3.95e7 and damping 0.5 x 1000 x
        // 8.8855, about 4443. The capped damping is the same, since 0.5 < 0.9.
        const double fc = std::min (std::max (fcIn[i], lowestCutoff), highestCutoff);
        const double r = std::min (std::max (rIn[i], 0.0), 1.0);
        omegaSquared[i] = fc * fc * omegaSquaredPerHzSquared;
        damping[i] = (1.0 - r) * fc * dampingPerHz;
        dampingCapped[i] = (1.0 - std::min (r, firstSectionResonanceCap)) * fc * dampingPerHz;
    }
}

void SynthVoice::shapeAmplitude (double* out, int first, int end)
{
    voiceState& voice = currentVoice;
    int i = first;

    // Held counts as sounding, so the attack ramp runs on to full level.
    if (voice.state == voiceState::On || voice.state == voiceState::Held)
    {
        // The attack ramp, then the output gain alone.
        for (; i < end && amplitude < 1.0; ++i)
        {
            // Rises by attackStep per sample: from 0, 1000 samples reach 1, about 11 ms at 88200.
            amplitude = std::min (amplitude + attackStep, 1.0);
            out[i] = out[i] * amplitude * outputGain;
        }
        for (; i < end; ++i)
            out[i] *= outputGain;
        return;
    }

    if (voice.state == voiceState::Released)
    {
        // The release fade; silence once it has ended.
        const double* releaseTime = buffers.releaseTime;
        for (; i < end; ++i)
        {
            // A linear fade over the release time: 1.5 s gives (3 - 1.5) / 3 = 0.5.
            amplitude = std::max (releaseSeconds - releaseTime[i], 0.0) * 0.3333333333333333;
            out[i] = out[i] * amplitude * outputGain;
            if (amplitude <= 0.0)
            {
                // At zero the voice goes idle and amplitude returns to 1; the rest of the range is
                // zeroed below.
                voice.state = voiceState::Idle;
                amplitude = 1.0;
                ++i;
                break;
            }
        }
    }

    // Any state other than On, Held or Released, and the remainder after a finished release, is
    // silence.
    std::fill (out + i, out + end, 0.0);
}
} // namespace fondline
