/*
 * Turns incoming MIDI into a bass line and plays it in one of three ways: through the built-in
 * synthesizer it inherits, as MIDI sent back to the host, or through an external plugin instance.
 * processBlock reads the tone once and picks a path. On the built-in path the synthesizer's own
 * processBlock dispatches the MIDI. On the other paths processBassMidi filters the notes, feeds
 * them through the engine under the processor's lock and generates the bass line into midiOutput.
 * Every path then ages the pressed notes by the block length in internal samples and applies
 * pending changes last. State is saved as tagged chunks and restored with range checks.
 */
#include "FondlineAudioProcessor.h"

#include "engine/BassPitch.h"
#include "engine/readAndWriteDataChunk.h"

#include <algorithm>

FondlineAudioProcessor::FondlineAudioProcessor (bool, bool, const juce::String& patchName, Tone initialTone,
                                                int initialOctaveTranspose, int initialLowestNote,
                                                AllNoteRemoverExternal* remover, bool initialDoNotRelease)
    : BassLineEngine (static_cast<ZawMidiInput&> (*this))
{
    octaveTranspose = initialOctaveTranspose;
    lowestNote = initialLowestNote;
    allNoteRemover = remover;
    tone = initialTone;
    doNotRelease = initialDoNotRelease;
    pendingChanges = 0;
    allNotesOffPending = false;
    audioPrepared = false;

    // A patch is loaded only for the built-in tone; an empty name falls back to defaultPatchName.
    if (initialTone == Tone::builtInSynthesizer)
        load (patchName.isEmpty() ? juce::String (defaultPatchName) : patchName);

    lastBassNote = -1;
}

FondlineAudioProcessor::~FondlineAudioProcessor() = default;

ExternalPluginWindowOwner* FondlineAudioProcessor::GetExternalPluginWindowOwner()
{
    return dynamic_cast<ExternalPluginWindowOwner*> (getActiveEditor());
}

//==============================================================================
void FondlineAudioProcessor::byPassMidiMessage (const uint8_t* data, int numBytes, int time)
{
    passThrough (data, numBytes, time);
}

void FondlineAudioProcessor::releaseSustainedNotes (int time)
{
    selectOnPedalRelease (time);
}

void FondlineAudioProcessor::insertNote (int note, int velocity, int time)
{
    // The octave is chosen per note by octaveFor, after which the note takes the same path as an
    // explicit transpose.
    insertNoteWithOctaveTranspose (note, velocity, time, octaveFor (note));
}

void FondlineAudioProcessor::insertNoteWithOctaveTranspose (int note, int velocity, int time, int octave)
{
    selectOnInsert (note, velocity, time, octave);
}

void FondlineAudioProcessor::removeNote (int note, int time)
{
    // Note times count internal samples, so the legato window does too.
    selectOnRemove (note, time, getInternalRate());
}

void FondlineAudioProcessor::setParameterAndNotifyingHostIfItHasToBe (int index, float value)
{
    // This processor shows the host no parameters; the synthesizer's own
    // setter does the work, without a notification.
    EquasynAudioProcessor::setParameter (index, value);
}

//==============================================================================
void FondlineAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (externalInstance != nullptr)
        externalInstance->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    EquasynAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    // Set only after both the external instance and the synthesizer are prepared.
    audioPrepared = true;
}

void FondlineAudioProcessor::releaseResources()
{
    if (externalInstance != nullptr)
        externalInstance->releaseResources();

    EquasynAudioProcessor::releaseResources();
    // Cleared only after both have released their resources.
    audioPrepared = false;
}

void FondlineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Added before either path runs, so the burst is processed within this block.
    addPendingNoteOffBurst (midiMessages);

    // Read once, so the whole block takes one path even if tone changes while it runs.
    const Tone blockTone = tone;

    if (blockTone == Tone::builtInSynthesizer)
    {
        // The synthesizer dispatches the MIDI on its internal clock under its
        // lock, plays the queued records and sets the internal block length.
        EquasynAudioProcessor::processBlock (buffer, midiMessages);
        // internalBlockLength is set by the synthesizer call above, so the notes must be aged
        // after it.
        agePressedNotes (internalBlockLength);
    }
    else
    {
        processBassMidi (midiMessages, getEventClock());
        // The host block length is converted to internal samples, so aging uses the same unit as
        // note times.
        agePressedNotes (toInternalSamples (getHostRate(), buffer.getNumSamples()));

        if (blockTone == Tone::midiOutput)
        {
            // Only events at a sample position of zero or more are copied. midiMessages was
            // already cleared, so the bass line replaces the input.
            for (const auto event : midiOutput)
                if (event.samplePosition >= 0)
                    midiMessages.addEvent (event.data, event.numBytes, event.samplePosition);
        }
        else
            renderExternalInstrument (buffer);
    }

    // Done after rendering, so no change lands in the middle of a block.
    applyPendingChanges();
}

void FondlineAudioProcessor::processBassMidi (juce::MidiBuffer& midiMessages, EventClock clock)
{
    // Emptied every block, so midiOutput holds only this block's bass line.
    midiOutput.clear();

    // Held like the synthesizer's own block, so a patch loaded meanwhile never
    // sees half-processed notes.
    const juce::ScopedLock scopedLock (*this);

    FilterByMidiChannelAndNoteLimits (midiMessages);

    // Each event is passed both as a time on the event clock and as its raw sample position.
    for (const auto event : midiMessages)
        processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (
            event.data, event.numBytes, clock.toEvent (event.samplePosition), event.samplePosition);

    // Emptied so the host receives only what this processor writes back.
    midiMessages.clear();
    generateBassMidi (clock);
}

void FondlineAudioProcessor::renderExternalInstrument (juce::AudioBuffer<float>& buffer)
{
    // Without an instrument the bass line stays in midiOutput and the audio
    // buffer is left as it was handed in.
    if (externalInstance == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();

    // Same channel count and length as the last block: no reallocation.
    externalBuffer.setSize (externalInstance->getTotalNumOutputChannels(), numSamples, false, false, true);
    externalInstance->processBlock (externalBuffer, midiOutput);

    // A volume of 0 clears the output and a volume of 1 skips the multiply. Any other value scales
    // it, so 0.5 halves every sample.
    const auto gain = static_cast<float> (volume);
    if (gain == 0.0f)
        externalBuffer.clear();
    else if (gain != 1.0f)
        externalBuffer.applyGain (gain);

    // Only the shared channels are copied. A mono instrument in a stereo buffer leaves channel 1
    // holding its input.
    const int channels = std::min (buffer.getNumChannels(), externalBuffer.getNumChannels());
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, externalBuffer, channel, 0, numSamples);
}

//==============================================================================
void FondlineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeDataChunkWithTextEdit (destData, "PGNM", programName);
    writeFloatChunk (destData, "VOLU", static_cast<float> (volume));
    writeIntChunk (destData, "OCTA", octaveTranspose);
    writeIntChunk (destData, "LOWN", lowestNote);
    writeIntChunk (destData, "MIDI", toInt (tone));
    writeIntChunk (destData, "DNRL", doNotRelease ? 1 : 0);
}

void FondlineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A null pointer or a size of zero or less gives an empty reader, so every read below fails
    // and the fields keep their values.
    ChunkReader reader (data, data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);

    juce::String name;
    reader.readText ("PGNM", name);
    // Runs whether or not PGNM was found, and whatever the current tone.
    load (name);

    float number = 0.0f;
    if (reader.readFloat ("VOLU", number))
        volume = number;

    // A value the editor cannot show is treated as absent: it would make the
    // octave search run away or the bass line leave the keyboard.
    int32_t value = 0;
    // A value outside the allowed range, such as an OCTA above maxOctaveTranspose, leaves the
    // current setting unchanged.
    if (reader.readInt ("OCTA", value) && value >= BassPitch::minOctaveTranspose
        && value <= BassPitch::maxOctaveTranspose)
        octaveTranspose = value;

    if (reader.readInt ("LOWN", value) && value >= BassPitch::minLowestNote && value <= BassPitch::maxLowestNote)
        lowestNote = value;

    if (reader.readInt ("MIDI", value))
        tone = toneFromInt (value, tone);

    if (reader.readInt ("DNRL", value))
        doNotRelease = value != 0;
}
