/*
 * Runs the synthesizer for a host. MIDI becomes voice records through the note intake and becomes
 * pitch-bend, mod-wheel and key-pressure curves. The voice renders an internal block at the
 * clock's rate, and writeOutput brings that block back to the host's rate on channel 0, copied to
 * channel 1. prepareToPlay must run before anything renders; until then, and after
 * releaseResources, processBlock outputs silence. The recursive lock keeps patch loads,
 * preparation and rendering apart. Each host block passes through takeBlockMidi, the controller
 * curves, runBlockClocks, the voice and writeOutput, in that order.
 */
#include "synth/EquasynAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
namespace
{

constexpr double controllerScale = 0.007874015748031496; // 1 / 127
constexpr double warningLevel = 0.85;                    // output above it raises outputOverLevel

/** A phase wrapped into 0..1: a negative x becomes 1 - frac(-x), a value
    above 1 its fractional part; exactly 1 stays 1. */
double wrapBarPhase (double x) noexcept
{
    // Example: -0.25 becomes 1 - 0.25 = 0.75 and -1 becomes 1; 2.5 becomes 0.5, while 2.0 falls to
    // 0, so only 1.0 itself survives as 1.
    if (x < 0.0)
        x = 1.0 - (-x - std::floor (-x));
    if (x > 1.0)
        x -= std::floor (x);
    return x;
}
} // namespace

EquasynAudioProcessor::BusesProperties EquasynAudioProcessor::defaultBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), false);
}

EquasynAudioProcessor::EquasynAudioProcessor() : juce::AudioProcessor (defaultBuses())
{
    // The table must be filled before any note arrives, because setVoiceState reads it.
    fillNoteFrequencies();
}

EquasynAudioProcessor::~EquasynAudioProcessor() = default;

//==============================================================================
void EquasynAudioProcessor::fillNoteFrequencies() noexcept
{
    // Minor thirds by repeated multiplication, the semitones between them by
    // fixed ratios: entries 4g .. 4g + 3 of each group g.
    double base = 8.175798915636872;
    // Each of the 32 groups covers four semitones from base, so the 128 entries follow note
    // numbers. base grows by 2^(1/3) per group, and the inner ratios are 2^(1/12), 2^(2/12) and
    // 2^(3/12). Entry 69 is group 17, offset 1: 8.1758 x 2^(17/3) x 2^(1/12) = 440.
    for (int group = 0; group < 32; ++group)
    {
        noteFrequency[4 * group] = static_cast<float> (base);
        noteFrequency[4 * group + 1] = static_cast<float> (base * 1.059463094359);
        noteFrequency[4 * group + 2] = static_cast<float> (base * 1.1224620483087473);
        noteFrequency[4 * group + 3] = static_cast<float> (base * 1.1892071150017267);
        base *= 1.2599210498934685;
    }
}

void EquasynAudioProcessor::setVoiceState (voiceState& record, int note, int velocity, int time, int octave)
{
    NoteIntake::setVoiceState (record, note, velocity, time, octave);

    // A note outside 0..127 uses the nearest table entry.
    const double frequency = noteFrequency[std::clamp (note, 0, 127)];
    // Octave -1 doubles the frequency; any other octave divides it by 2^octave, so 0 keeps it and
    // 2 gives a quarter.
    record.frequency = octave == -1 ? frequency * 2.0 : frequency / std::ldexp (1.0, octave);
    record.reinserted = 0;
    record.switchToPoly = 0;
}

//==============================================================================
const juce::String EquasynAudioProcessor::getParameterName (int index)
{
    if (index == volumeParameter)
        return "volume";
    if (index == portamentoParameter)
        return "portamento";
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
        // An unchanged slider returns at once, so repeated host calls do not refill its buffer.
        if (slider == static_cast<double> (value))
            return;
        slider = value;
        // A null buffer skips the fill; otherwise the whole buffer takes the value, so the
        // formulas read it everywhere in the next block.
        if (double* buffer = voice.buffers.sliders[index - firstSliderParameter])
            std::fill (buffer, buffer + voice.buffers.getSize(), slider);
    }
}

void EquasynAudioProcessor::setParameterAndNotifyingHostIfItHasToBe (int index, float value)
{
    // When a parameter object exists at the index, the host is told through it; otherwise the path
    // below sets the value and informs the listeners itself.
    if (auto* parameter = getParameters()[index])
    {
        parameter->setValueNotifyingHost (value);
        return;
    }
    if (index < 0 || index >= getNumParameters())
        return;

    setParameter (index, value);
    sendParamChangeMessageToListeners (index, value);
}

//==============================================================================
void EquasynAudioProcessor::getStateInformation (juce::MemoryBlock& block)
{
    patch.write (block);
}

void EquasynAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadPatch (data, sizeInBytes);
}

PatchLoadReport EquasynAudioProcessor::loadPatch (const void* data, int sizeInBytes)
{
    // The lock keeps a block from rendering a half-loaded patch. Each loaded value passes through
    // setParameterAndNotifyingHostIfItHasToBe so the host sees it.
    const juce::ScopedLock scopedLock (*this);
    const auto report = patch.load (
        data, sizeInBytes, [this] (int index, float value) { setParameterAndNotifyingHostIfItHasToBe (index, value); });
    // Runs after every load, whatever the report says.
    voice.releaseForNewPatch();
    return report;
}

void EquasynAudioProcessor::load (bool factory, int index)
{
    // Null data means there is no such patch, and the current patch stays as it is.
    const auto bytes = PatchLibrary::patchBytes (factory, index);
    if (bytes.data == nullptr)
        return;

    // The patch reader itself: a derived processor's state block is another stream.
    const juce::ScopedLock scopedLock (*this);
    EquasynAudioProcessor::setStateInformation (bytes.data, bytes.size);
    patch.isFactoryPatch = factory;
}

void EquasynAudioProcessor::load (const juce::String& name)
{
    bool factory = true;
    int index = 0;
    if (PatchLibrary::findPatch (name, factory, index))
        load (factory, index);
}

//==============================================================================
void EquasynAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock scopedLock (*this);

    // The clock is prepared first because the wave tables below take its internal rate.
    clock.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    patch.curves.prepareWaveTables (sampleRate, clock.getInternalRate());
    // Kept at least 1 so that processBlock's piece loop always advances.
    maximumHostBlock = std::max (maximumExpectedSamplesPerBlock, 1);
    // A fresh start has no half-rate sample carried over.
    halfRateCarryPhase = 0;

    voice.prepare();
    const int size = voice.getInternalBlockSize();
    for (auto* curve : { &pitchBendCurve, &modWheelCurve, &keyPressureCurve })
        curve->prepare (size);
    // Reserved up front so that splitting an oversized block need not grow the buffer while its
    // pieces' messages fit.
    pieceMidi.ensureSize (16384);
    // The formulas are allocated last, for the internal block size the voice reports after its own
    // prepare.
    patch.setBlocks (size);
}

void EquasynAudioProcessor::releaseResources()
{
    const juce::ScopedLock scopedLock (*this);

    voice.release();
    patch.setBlocks (-1); // the nodes that read the voice's buffers now read nothing
    for (auto* curve : { &pitchBendCurve, &modWheelCurve, &keyPressureCurve })
        curve->release();
}

//==============================================================================
void EquasynAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // Before prepareToPlay, or after releaseResources, the block is silenced and its MIDI dropped.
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
        // Example: 1000 samples with 512 announced render as a piece of 512 and then one of 488.
        const int length = std::min (maximumHostBlock, numSamples - start);
        // This buffer points into the host's channels at offset start, so each piece renders in
        // place.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        pieceMidi.clear();
        // The piece's events are shifted by -start so that their times count from the piece's
        // first sample.
        pieceMidi.addEvents (midi, start, length, -start);
        renderHostBlock (piece, pieceMidi);
    }
    midi.clear();
}

void EquasynAudioProcessor::takeMessage (const uint8_t* data, int numBytes, int hostTime)
{
    const int time = clock.getEventClock().toEvent (hostTime);
    // Notes and the pedal are handled first, on the event clock's time; the controller curves
    // below use the same time.
    processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (data, numBytes, time, hostTime);

    if (numBytes < 3)
        return;

    // The high nibble selects the message kind and the channel is ignored; both data bytes are
    // masked to 7 bits.
    const int kind = data[0] & 0xF0;
    const int data1 = data[1] & 0x7F;
    const int data2 = data[2] & 0x7F;

    // Only controller 1 feeds the mod-wheel curve, and only while a formula uses it.
    if (kind == 0xB0 && data1 == 1 && patch.mdwUsed)
        modWheelCurve.add (time, data2 * controllerScale);
    else if (kind == 0xE0 && patch.ptbUsed)
    {
        // Pitch bend is 14 bits, low byte first: 8192 maps to 0, 16383 to 8191/8191 = 1 and 0 to
        // -8192/8192 = -1, so both ends reach exactly ±1.
        const int bend = data2 * 128 + data1;
        pitchBendCurve.add (time, (bend - 8192) * (bend > 8191 ? 1.0 / 8191.0 : 1.0 / 8192.0));
    }
    else if (kind == 0xA0 && patch.aftUsed)
        keyPressureCurve.add (time, data2 * controllerScale);
}

EquasynAudioProcessor::Transport EquasynAudioProcessor::readTransport() const
{
    Transport transport;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
        {
            // A missing or non-positive tempo keeps 120.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                transport.tempo = *bpm;
            if (const auto signature = position->getTimeSignature())
            {
                transport.numerator = signature->numerator >= 1 ? signature->numerator : 4;
                transport.denominator = signature->denominator >= 1 ? signature->denominator : 4;
            }
            if (const auto ppq = position->getPpqPosition())
                transport.ppqPosition = *ppq;
            // A position of 0 or less counts as stopped even while the host reports playing.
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
        // In turn: pitch bend centred (0x40 as the high byte gives 8192, i.e. 0), key pressure 0,
        // mod wheel 0, and controller 64 at 0.
        static constexpr uint8_t resets[4][3] = {
            { 0xE0, 0x00, 0x40 }, { 0xA0, 0x40, 0x00 }, { 0xB0, 0x01, 0x00 }, { 0xB0, 0x40, 0x00 }
        };
        // All resets carry the last message's time, so they come after every message of the block;
        // an empty block puts them at time 0.
        for (const auto& message : resets)
            takeMessage (message, 3, lastEventTime);
    }
    midi.clear();
}

void EquasynAudioProcessor::runBlockClocks (const Transport& transport)
{
    const int length = voice.internalBlockLength;
    // The index of the previous block's last sample, clamped into the buffer; a previous length of
    // 0 reads entry 0.
    const int previous = std::clamp (voice.previousInternalBlockLength - 1, 0, voice.buffers.getSize() - 1);
    const double dt = clock.getSamplePeriod();

    double* runningTime = voice.buffers.runningTime;
    // Running time continues one sample period after the previous block's last value.
    runningTime[0] = runningTime[previous] + dt;

    // The bar phase: one cycle per bar, locked to the host's position while it plays.
    const double step = transport.tempo * transport.denominator * dt / (transport.numerator * 240.0);
    // The step above is bars per second (tempo / 60 / (4 x numerator / denominator)) times dt.
    // Example: 120 bpm in 4/4 gives 0.5 x dt, one bar every 2 seconds.
    double* barPhase = voice.buffers.barPhase;
    // While playing, the phase comes from the host's quarter notes as ppq x denominator / (4 x
    // numerator) bars, so ppq 6 in 4/4 is 1.5 bars, phase 0.5. When stopped, the phase runs on
    // from the previous block.
    barPhase[0] =
        wrapBarPhase (transport.playing ? transport.ppqPosition * transport.denominator / (transport.numerator * 4.0)
                                        : barPhase[previous] + step);

    // Both running sums in one loop, on locals, so that their steps overlap.
    double running = runningTime[0], bar = barPhase[0];
    for (int i = 1; i < length; ++i)
    {
        running += dt;
        bar = wrapBarPhase (bar + step);
        runningTime[i] = running;
        barPhase[i] = bar;
    }
}

void EquasynAudioProcessor::renderHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    const int size = voice.buffers.getSize();

    const Transport transport = readTransport();
    // A start or stop is noticed in exactly one block, and that block gets the reset messages.
    const bool transportChanged = transport.playing != hostPlaying;
    hostPlaying = transport.playing;

    const juce::ScopedLock scopedLock (*this);

    takeBlockMidi (midi, transportChanged);
    if (numSamples <= 0)
    {
        // An empty block still applies the queued records but renders and writes nothing.
        voice.applyRecordsWithoutRendering();
        return;
    }

    voice.previousInternalBlockLength = voice.internalBlockLength;
    // previousInternalBlockLength keeps the earlier length for runBlockClocks.
    voice.internalBlockLength = clock.getEventClock().toEvent (numSamples);
    // At half rate an odd block renders one sample more, carried into the next block.
    if (clock.getEventClock().octaves < 0 && halfRateCarryPhase == 0 && (numSamples % 2) != 0)
        ++voice.internalBlockLength;

    // A curve is filled only when a formula reads it; an unused buffer keeps what it held.
    if (patch.ptbUsed)
        pitchBendCurve.fill (voice.buffers.pitchBend, size);
    if (patch.mdwUsed)
        modWheelCurve.fill (voice.buffers.modWheel, size);
    if (patch.aftUsed)
        keyPressureCurve.fill (voice.buffers.keyPressure, size);

    runBlockClocks (transport);
    voice.renderBlock (voice.renderSlotSelector, InternalAudioIsEnabled());
    writeOutput (buffer, numSamples);

    for (auto* curve : { &pitchBendCurve, &modWheelCurve, &keyPressureCurve })
        curve->carryLast();

    // A slider moved while the block ran: its buffer takes the new value throughout.
    for (double* slider : voice.buffers.sliders)
        if (slider[size - 1] != slider[0])
            std::fill (slider, slider + size, slider[size - 1]);

    internalSamplesRendered (voice.internalBlockLength);
}

void EquasynAudioProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (buffer.getNumChannels() <= 0)
        return;

    float* out = buffer.getWritePointer (0);
    // With the internal audio off, channel 0 is zeroed and later copied to channel 1, so the block
    // is silent.
    if (! InternalAudioIsEnabled())
        juce::FloatVectorOperations::clear (out, numSamples);
    else
    {
        const int length = voice.internalBlockLength;
        double* mix = voice.buffers.mix;
        const double* voiceOutput = voice.buffers.voiceOutput;
        // No branch, the volume in a local and the limits as min and max (NaN
        // passes as with std::clamp): the loop runs lane-wise.
        const double volume = patch.volume;
        bool overLevel = false;
        for (int i = 0; i < length; ++i)
        {
            const double v = voiceOutput[i];
            overLevel |= std::abs (v) > warningLevel;
            // The clamp to ±1 comes before the volume, so the volume scales at most full scale.
            mix[i] = std::min (std::max (v, -1.0), 1.0) * volume;
        }
        if (overLevel)
            outputOverLevel.store (true, std::memory_order_relaxed);

        // Above zero, each host sample is the mean of internal samples 2i and 2i + 1.
        if (clock.getEventClock().octaves > 0)
        {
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
            // A sample carried from the odd end of the previous block fills the first output.
            if (halfRateCarryPhase == 1)
                out[o++] = halfRateCarrySample;
            for (int i = 0; i < length && o < numSamples; ++i)
            {
                const auto value = static_cast<float> (mix[i]);
                out[o++] = value;
                if (o < numSamples)
                    out[o++] = value;
            }
            // Each odd-length block flips the phase. Example: 5 samples from 3 internal ones write
            // mix0, mix0, mix1, mix1, mix2, and mix2's second copy opens the next block.
            if ((numSamples % 2) != 0)
                halfRateCarryPhase ^= 1;
            if (halfRateCarryPhase == 1)
                halfRateCarrySample = static_cast<float> (mix[length - 1]);
        }
    }

    // Only channel 0 is computed; a second channel receives a copy, and any further channels are
    // left as they are.
    for (int channel = 1; channel < std::min (2, buffer.getNumChannels()); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}
} // namespace fondline
