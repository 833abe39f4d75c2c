// The synthesizer's audio path: preparing for playback, one host block of
// MIDI into voice records and controller curves, the running time and the
// bar phase, the voice rendered segment by segment on the internal clock, and
// the result brought to the host's rate. Also the parameters.
#include "synth/EquasynAudioProcessor.h"
#include "synth/curves/EnvelopeEvaluator.h"

#include <algorithm>
#include <cmath>

namespace
{
// Maps controller data 0..127 onto 0..1; for example, 64 gives about 0.504.
constexpr double controllerScale = 0.007874015748031496; // 1 / 127
// Compared against the voice output before clamping and before volume is applied.
constexpr double warningLevel = 0.85;                    // output above it raises outputOverLevel

/** A phase wrapped into 0..1: a negative x becomes 1 - frac(-x), a value
    above 1 its fractional part; exactly 1 stays 1. */
double wrapBarPhase (double x) noexcept
{
    // Example: -0.25 becomes 1 - 0.25 = 0.75, and -1.0 becomes 1 - 0 = 1.
    if (x < 0.0)
        x = 1.0 - (-x - std::floor (-x));
    // Example: 2.3 becomes 0.3, and 2.0 becomes 0.
    if (x > 1.0)
        x -= std::floor (x);
    return x;
}

/** Steps a time base over [first, end) by dt: from 0 when restart is set
    (and clears it), else on from the value at previous. */
void runTimeBase (double* buffer, bool& restart, double dt, int first, int end, int previous) noexcept
{
    // Example: with dt 0.001 and 0.5 at previous, the segment starts at 0.501. Clearing restart
    // here means only the first segment after the event starts from 0.
    double value = restart ? 0.0 : buffer[previous] + dt;
    restart = false;
    for (int i = first; i < end; ++i)
    {
        buffer[i] = value;
        value += dt;
    }
}
} // namespace

//==============================================================================
void EquasynAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock scopedLock (*this);

    // The clock is set up first, because the wave tables take both the host rate and the clock's
    // internal rate.
    clock.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    patch.curves.prepareWaveTables (sampleRate, clock.getInternalRate());
    const int size = getInternalBlockSize();
    // Both lengths start at the nominal block size, so the first block's look-back to "previous"
    // lands inside the buffers.
    internalBlockLength = previousInternalBlockLength = clock.getNominalBlockSize();
    // Kept at least 1, so the piece loop in processBlock always advances.
    maximumHostBlock = std::max (maximumExpectedSamplesPerBlock, 1);
    attackStep = 0.001;
    halfRateCarryPhase = 0;
    velocityWholeBlock = false;

    for (auto* curve : { &pitchBendCurve, &modWheelCurve, &keyPressureCurve })
        curve->prepare (size);
    // Reserves room for the MIDI that processBlock copies into pieces when a host block is
    // oversized.
    pieceMidi.ensureSize (16384);

    buffers.allocate (size, patch.sliderValues, randomSource);
    // The patch gets its block size only after the buffers are allocated.
    patch.setBlocks (size);
}

void EquasynAudioProcessor::releaseResources()
{
    const juce::ScopedLock scopedLock (*this);

    buffers.release();
    patch.setBlocks (-1); // the nodes that read processor buffers now read nothing
    for (auto* curve : { &pitchBendCurve, &modWheelCurve, &keyPressureCurve })
        curve->release();
}

//==============================================================================
void EquasynAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // Before prepareToPlay, or after releaseResources, the output is silent and incoming MIDI is
    // dropped.
    if (! isPrepared())
    {
        buffer.clear();
        midi.clear();
        return;
    }

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= maximumHostBlock)
    {
        renderHostBlock (buffer, midi);
        return;
    }

    // A host block longer than announced: the buffers hold the announced
    // length, so it is rendered in pieces of that length.
    for (int start = 0; start < numSamples; start += maximumHostBlock)
    {
        // Example: with 512 announced and 1200 delivered, the pieces are 512, 512 and 176 samples
        // long.
        const int length = std::min (maximumHostBlock, numSamples - start);
        // The piece refers to the host buffer's own channel memory at offset start, so rendering
        // writes straight into buffer.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        pieceMidi.clear();
        // Event times are shifted by -start, so they count from the start of the piece.
        pieceMidi.addEvents (midi, start, length, -start);
        renderHostBlock (piece, pieceMidi);
    }
    // Every event has already gone into a piece, so none of them passes through to the host.
    midi.clear();
}

void EquasynAudioProcessor::takeMessage (const uint8_t* data, int numBytes, int hostTime)
{
    // The host's sample position is converted to the internal clock. The note handler receives
    // both times.
    const int time = clock.getEventClock().toEvent (hostTime);
    processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (data, numBytes, time, hostTime);

    if (numBytes < 3)
        return;

    // The channel nibble is masked off; channel filtering has already happened in renderHostBlock.
    const int kind = data[0] & 0xF0;
    const int data1 = data[1] & 0x7F;
    const int data2 = data[2] & 0x7F;

    // Only controller 1 feeds the mod wheel curve, and only when the patch uses that curve.
    if (kind == 0xB0 && data1 == 1 && patch.mdwUsed)
        modWheelCurve.add (time, data2 * controllerScale);
    else if (kind == 0xE0 && patch.ptbUsed)
    {
        // A 14-bit value. Example: 0 gives -1.0, 8192 gives 0, and 16383 gives +1.0; the two
        // different divisors let both ends reach exactly ±1.
        const int bend = data2 * 128 + data1;
        pitchBendCurve.add (time, (bend - 8192) * (bend > 8191 ? 1.0 / 8191.0 : 1.0 / 8192.0));
    }
    else if (kind == 0xA0 && patch.aftUsed)
        keyPressureCurve.add (time, data2 * controllerScale);
}

EquasynAudioProcessor::Transport EquasynAudioProcessor::readTransport() const
{
    // Any field the host does not report keeps the Transport default.
    Transport transport;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                transport.tempo = *bpm;
            if (const auto signature = position->getTimeSignature())
            {
                transport.numerator = signature->numerator >= 1 ? signature->numerator : 4;
                transport.denominator = signature->denominator >= 1 ? signature->denominator : 4;
            }
            if (const auto ppq = position->getPpqPosition())
                transport.ppqPosition = *ppq;
            // A host that plays from ppq 0, or that reports no position, counts as stopped.
            transport.playing = position->getIsPlaying() && transport.ppqPosition > 0.0;
        }
    return transport;
}

void EquasynAudioProcessor::takeBlockMidi (juce::MidiBuffer& midi, bool transportChanged)
{
    // Starting or stopping the transport resets the controllers and lifts
    // the pedal, after the block's own messages.
    const int lastEventTime = midi.isEmpty() ? 0 : midi.getLastEventTime();

    for (const auto event : midi)
        takeMessage (event.data, event.numBytes, event.samplePosition);
    if (transportChanged)
    {
        static constexpr uint8_t resets[4][3] = {
            { 0xE0, 0x00, 0x40 }, { 0xA0, 0x40, 0x00 }, { 0xB0, 0x01, 0x00 }, { 0xB0, 0x40, 0x00 }
        };
        for (const auto& message : resets)
            takeMessage (message, 3, lastEventTime);
    }
    midi.clear();
}

void EquasynAudioProcessor::applyRecordsWithoutRendering()
{
    // A lost note-off would leave the voice sounding.
    const bool monophonic = rendersMonophonic (0);
    for (size_t k = 0; k < voiceEvents.size(); ++k)
        applyRecord (k, monophonic);
    voiceEvents.clear();
}

void EquasynAudioProcessor::runBlockClocks (const Transport& transport)
{
    const int length = internalBlockLength;
    // The last sample of the previous internal block, clamped into the buffers.
    const int previous = std::clamp (previousInternalBlockLength - 1, 0, buffers.getSize() - 1);
    const double dt = clock.getSamplePeriod();

    double* runningTime = buffers.runningTime;
    // Running time continues from the previous block's last sample instead of restarting.
    runningTime[0] = runningTime[previous] + dt;
    for (int i = 1; i < length; ++i)
        runningTime[i] = runningTime[i - 1] + dt;

    // The bar phase: one cycle per bar, locked to the host's position while it plays.
    const double step = transport.tempo * transport.denominator * dt / (transport.numerator * 240.0);
    double* barPhase = buffers.barPhase;
    // While the host plays, only the first sample is taken from its position, since a bar holds
    // numerator*4/denominator quarter notes. Example: ppq 7 in 3/4 gives 28/12, about 2.33, which
    // wraps to 0.33.
    barPhase[0] =
        wrapBarPhase (transport.playing ? transport.ppqPosition * transport.denominator / (transport.numerator * 4.0)
                                        : barPhase[previous] + step);
    for (int i = 1; i < length; ++i)
        barPhase[i] = wrapBarPhase (barPhase[i - 1] + step);
}

void EquasynAudioProcessor::renderHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int size = buffers.getSize();

    // The transport is read and the MIDI filtered before the lock is taken.
    const Transport transport = readTransport();
    FilterByMidiChannelAndNoteLimits (midi);
    const bool transportChanged = transport.playing != hostPlaying;
    hostPlaying = transport.playing;

    const juce::ScopedLock scopedLock (*this);

    takeBlockMidi (midi, transportChanged);
    // A zero-sample block still applies its MIDI.
    if (numSamples <= 0)
    {
        applyRecordsWithoutRendering();
        return;
    }

    previousInternalBlockLength = internalBlockLength;
    internalBlockLength = clock.getEventClock().toEvent (numSamples);
    // At half rate an odd block renders one sample more, carried into the next block.
    if (clock.getEventClock().octaves < 0 && halfRateCarryPhase == 0 && (numSamples % 2) != 0)
        ++internalBlockLength;

    // A controller curve is written to its buffer only when the patch uses it.
    if (patch.ptbUsed)
        pitchBendCurve.fill (buffers.pitchBend, size);
    if (patch.mdwUsed)
        modWheelCurve.fill (buffers.modWheel, size);
    if (patch.aftUsed)
        keyPressureCurve.fill (buffers.keyPressure, size);

    runBlockClocks (transport);
    processReplacing (renderSlotSelector);
    writeOutput (buffer, numSamples);

    for (auto* curve : { &pitchBendCurve, &modWheelCurve, &keyPressureCurve })
        curve->carryLast();

    // A slider moved while the block ran: its buffer takes the new value throughout.
    for (double* slider : buffers.sliders)
        if (slider[size - 1] != slider[0])
            std::fill (slider, slider + size, slider[size - 1]);

    internalSamplesRendered (internalBlockLength);
}

void EquasynAudioProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (buffer.getNumChannels() <= 0)
        return;

    float* out = buffer.getWritePointer (0);
    // When InternalAudioIsEnabled is false, the first channel is zeroed and, at the end, copied to
    // the second.
    if (! InternalAudioIsEnabled())
        juce::FloatVectorOperations::clear (out, numSamples);
    else
    {
        const int length = internalBlockLength;
        double* mix = buffers.mix;
        const double* voice = buffers.voiceOutput;
        bool overLevel = false;
        for (int i = 0; i < length; ++i)
        {
            overLevel = overLevel || std::abs (voice[i]) > warningLevel;
            // Example: a voice sample of 1.3 at volume 0.5 becomes 0.5 in mix, and it also raises
            // overLevel.
            mix[i] = std::clamp (voice[i], -1.0, 1.0) * patch.volume;
        }
        if (overLevel)
            outputOverLevel.store (true, std::memory_order_relaxed);

        if (clock.getEventClock().octaves > 0)
        {
            // Two internal samples are averaged per host sample. Example: 0.2 and 0.4 give 0.3.
            for (int i = 0; i < numSamples; ++i)
                out[i] = static_cast<float> ((mix[2 * i] + mix[2 * i + 1]) * 0.5);
        }
        else if (clock.getEventClock().octaves == 0)
        {
            for (int i = 0; i < numSamples; ++i)
                out[i] = static_cast<float> (mix[i]);
        }
        else
        {
            // Each internal sample twice; a sample that does not fit is carried
            // into the next block's first output sample.
            int o = 0;
            // The carry phase flips on every odd-length block. Example: with 5-sample blocks, a
            // block starting in phase 0 writes a, a, b, b, c and carries c, so the next block
            // begins with c's second copy.
            if (halfRateCarryPhase == 1)
                out[o++] = halfRateCarrySample;
            for (int i = 0; i < length && o < numSamples; ++i)
            {
                const auto value = static_cast<float> (mix[i]);
                out[o++] = value;
                if (o < numSamples)
                    out[o++] = value;
            }
            if ((numSamples % 2) != 0)
                halfRateCarryPhase ^= 1;
            if (halfRateCarryPhase == 1)
                halfRateCarrySample = static_cast<float> (mix[length - 1]);
        }
    }

    // Only a second channel receives the copy of the first; any further channels are left as they
    // are.
    for (int channel = 1; channel < std::min (2, buffer.getNumChannels()); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}

//==============================================================================
int EquasynAudioProcessor::sampleBefore (int first) const noexcept
{
    // At the start of a block, "previous" is the last sample of the previous internal block.
    return first > 0 ? first - 1 : std::clamp (previousInternalBlockLength - 1, 0, buffers.getSize() - 1);
}

// An idle voice writes zeros over the segment, and the caller skips its envelopes and modules.
bool EquasynAudioProcessor::silenceIdleVoice (int first, int end) noexcept
{
    if (currentVoice.state != voiceState::Idle)
        return false;
    std::fill (buffers.voiceOutput + first, buffers.voiceOutput + end, 0.0);
    return true;
}

void EquasynAudioProcessor::processReplacingExecuteMono (int first, int end)
{
    if (silenceIdleVoice (first, end))
        return;

    const voiceState& voice = currentVoice;
    auto& b = buffers;
    const int previous = sampleBefore (first);

    double* frequency = b.frequency;
    // The glide starts from the frequency at previous and adds glideStep each sample. Example:
    // from 200 towards 210 with a step of 2.5, it gives 202.5, 205, 207.5, 210, 210.
    if (voice.glide != 0 && patch.portamento > 0.0)
    {
        // Linear in Hz until the target is reached or passed.
        const double target = voice.frequency;
        const double glideStep = voice.glideStep;
        double f = frequency[previous];
        bool reached = false;
        for (int i = first; i < end; ++i)
        {
            if (! reached)
            {
                f += glideStep;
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
    // In release, only the release time can restart from 0; the voice and note times keep running.
    // Otherwise those two restart on their own flags.
    if (released)
    {
        runTimeBase (b.releaseTime, monoReleaseRestart, clock.getSamplePeriod(), first, end, previous);
        runTimeBase (b.voiceTimeMono, noRestart, clock.getSamplePeriod(), first, end, previous);
        runTimeBase (b.noteTimeMono, noRestart, clock.getSamplePeriod(), first, end, previous);
    }
    else
    {
        runTimeBase (b.voiceTimeMono, voiceStartRestart, clock.getSamplePeriod(), first, end, previous);
        runTimeBase (b.noteTimeMono, noteOnRestart, clock.getSamplePeriod(), first, end, previous);
    }

    evaluateEnvelopes (released, b.voiceTimeMono, b.noteTimeMono, first, end, previous);
    calculateModulesAndEvaluate (renderSlotSelector, first, end);
}

void EquasynAudioProcessor::processReplacingExecute (int slot, int first, int end)
{
    if (silenceIdleVoice (first, end))
        return;

    const voiceState& voice = currentVoice;
    auto& b = buffers;
    const int previous = sampleBefore (first);

    std::fill (b.frequency + first, b.frequency + end, voice.frequency);
    std::fill (b.keyPosition + first, b.keyPosition + end, voice.keyPosition);

    const bool released = voice.state == voiceState::Released;
    bool noRestart = false;
    if (released)
    {
        runTimeBase (b.releaseTime, polyReleaseRestart, clock.getSamplePeriod(), first, end, previous);
        runTimeBase (b.noteTimePoly, noRestart, clock.getSamplePeriod(), first, end, previous);
    }
    else
        runTimeBase (b.noteTimePoly, attackRestart, clock.getSamplePeriod(), first, end, previous);

    // The poly voice uses its note time for both the voice and the note envelope axes.
    evaluateEnvelopes (released, b.noteTimePoly, b.noteTimePoly, first, end, previous);
    calculateModulesAndEvaluate (slot, first, end);
}

void EquasynAudioProcessor::evaluateEnvelopes (bool released, const double* voiceTime, const double* noteTime,
                                               int first, int end, int previous)
{
    const DrawnCurve* envelopes[numIndexed];
    const DrawnCurve* releases[numIndexed];
    for (int n = 0; n < numIndexed; ++n)
    {
        envelopes[n] = patch.curves.envelopeCurves[n].get();
        releases[n] = patch.curves.releaseCurves[n].get();
    }

    EnvelopeEvaluator::Slots slots;
    slots.envelopes = envelopes;
    slots.releases = releases;
    slots.outputs = buffers.envelopes;
    slots.levels = envelopeLevels;
    slots.catchUp = envelopeCatchUp;
    // The fast-path axis buffers are passed only when fastPaths is set.
    slots.voiceAxis = fastPaths ? buffers.envelopeAxisVoice : nullptr;
    slots.noteAxis = fastPaths ? buffers.envelopeAxisNote : nullptr;
    EnvelopeEvaluator::evaluateSegment (slots, released, buffers.releaseTime, voiceTime, noteTime, first, end,
                                        previous);
}

//==============================================================================
const juce::String EquasynAudioProcessor::getParameterName (int index)
{
    if (index == volumeParameter)
        return "volume";
    if (index == portamentoParameter)
        return "portamento";
    // Sliders are numbered from 1. Example: firstSliderParameter + 2 is named "X3".
    if (index >= firstSliderParameter && index < numParameters)
        return "X" + juce::String (index - firstSliderParameter + 1);
    return {};
}

float EquasynAudioProcessor::getParameter (int index)
{
    if (index == volumeParameter)
        return static_cast<float> (patch.volume);
    if (index == portamentoParameter)
        return static_cast<float> (patch.portamento);
    if (index >= firstSliderParameter && index < numParameters)
        return static_cast<float> (patch.sliderValues[index - firstSliderParameter]);
    return 0.0f;
}

const juce::String EquasynAudioProcessor::getParameterText (int index)
{
    return juce::String (getParameter (index));
}

void EquasynAudioProcessor::setParameter (int index, float value)
{
    if (index == volumeParameter)
        patch.volume = value;
    else if (index == portamentoParameter)
        patch.portamento = value;
    else if (index >= firstSliderParameter && index < numParameters)
    {
        double& slider = patch.sliderValues[index - firstSliderParameter];
        // An unchanged value returns early and skips refilling the buffer.
        if (slider == static_cast<double> (value))
            return;
        slider = value;
        // When the slider's buffer exists, it is filled over its whole length, so every sample of
        // the next block reads the new value.
        if (double* buffer = buffers.sliders[index - firstSliderParameter])
            std::fill (buffer, buffer + buffers.getSize(), slider);
    }
}
