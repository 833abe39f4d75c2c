#include "BassProcessor.h"

#include "engine/BassPitch.h"
#include "engine/readAndWriteDataChunk.h"

#include <algorithm>

namespace fondline
{
BassProcessor::BassProcessor (bool, bool, const juce::String& patchName, Tone initialTone, int initialOctaveTranspose,
                              int initialLowestNote, AllNoteRemoverExternal* remover, bool initialDoNotRelease)
{
    setSettingsAtOnce ({ initialOctaveTranspose, initialLowestNote, initialTone, initialDoNotRelease });
    setAllNoteRemover (remover);

    if (initialTone == Tone::builtInSynthesizer)
        load (patchName.isEmpty() ? juce::String (defaultPatchName) : patchName);
}

BassProcessor::~BassProcessor() = default;

ExternalPluginWindowOwner* BassProcessor::GetExternalPluginWindowOwner()
{
    return dynamic_cast<ExternalPluginWindowOwner*> (getActiveEditor());
}

//==============================================================================
void BassProcessor::setParameterAndNotifyingHostIfItHasToBe (int index, float value)
{
    // This processor shows the host no parameters; the synthesizer's own
    // setter does the work, without a notification.
    EquasynAudioProcessor::setParameter (index, value);
}

//==============================================================================
void BassProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (externalInstance != nullptr)
        externalInstance->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    EquasynAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    setAudioPrepared (true);
}

void BassProcessor::releaseResources()
{
    if (externalInstance != nullptr)
        externalInstance->releaseResources();

    EquasynAudioProcessor::releaseResources();
    setAudioPrepared (false);
}

void BassProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (filtersEachBlock())
        midiInFilter.apply (midiMessages);

    const Tone toneOfBlock = currentTone();

    if (toneOfBlock == Tone::builtInSynthesizer)
    {
        // The synthesizer dispatches the MIDI on its internal clock under the
        // same lock and plays the queued records; each stretch it renders
        // ages the press times.
        const juce::ScopedLock scopedLock (*this);
        startBlock();
        EquasynAudioProcessor::processBlock (buffer, midiMessages);
    }
    else
    {
        processBassMidi (midiMessages, getEventClock());
        endBassLeavingItsTone (buffer.getNumSamples() - 1);
        agePressedNotes (SynthClock::toInternalSamples (clock.getHostRate(), buffer.getNumSamples()));

        if (toneOfBlock == Tone::midiOutput)
            copyMidiOutputTo (midiMessages);
        else
            renderExternalInstrument (buffer);
    }

    finishBlock();
}

void BassProcessor::internalSamplesRendered (int length)
{
    agePressedNotes (length);
}

void BassProcessor::processBassMidi (juce::MidiBuffer& midiMessages, EventClock eventClock)
{
    generatedMidi().clear();

    // Held like the synthesizer's own block, so a patch loaded meanwhile never
    // sees half-processed notes.
    const juce::ScopedLock scopedLock (*this);

    startBlock();

    dispatchBlock (midiMessages, eventClock);

    midiMessages.clear();
    generateBassMidi (eventClock);
}

void BassProcessor::renderExternalInstrument (juce::AudioBuffer<float>& buffer)
{
    // Without an instrument the bass line stays in the generated MIDI and the audio
    // buffer is left as it was handed in.
    if (externalInstance == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();

    // Same channel count and length as the last block: no reallocation.
    externalBuffer.setSize (externalInstance->getTotalNumOutputChannels(), numSamples, false, false, true);
    externalInstance->processBlock (externalBuffer, generatedMidi());

    const auto gain = static_cast<float> (patch.volume);
    if (gain == 0.0f)
        externalBuffer.clear();
    else if (gain != 1.0f)
        externalBuffer.applyGain (gain);

    const int channels = std::min (buffer.getNumChannels(), externalBuffer.getNumChannels());
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, externalBuffer, channel, 0, numSamples);
}

//==============================================================================
void BassProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeDataChunkWithTextEdit (destData, "PGNM", patch.programName);
    writeFloatChunk (destData, "VOLU", static_cast<float> (patch.volume));
    writeSettings (destData, currentSettings());
}

void BassProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ChunkReader reader (data, data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);

    juce::String name;
    reader.readText ("PGNM", name);
    load (name);

    float number = 0.0f;
    if (reader.readFloat ("VOLU", number))
        patch.volume = number;

    // Like any other change: what sounds ends under the settings it started
    // with. The patch just loaded has marked the voice released, so the bass
    // the MIDI tones sent ends through the burst even when no setting changes.
    requestNoteOffBurst();
    const auto requested = requestedSettings();
    const auto restored = readSettings (reader, requested);
    if (restored.octaveTranspose != requested.octaveTranspose)
        requestOctaveTranspose (restored.octaveTranspose);
    if (restored.lowestNote != requested.lowestNote)
        requestLowestNote (restored.lowestNote - BassPitch::minLowestNote);
    if (restored.tone != requested.tone)
        requestTone (restored.tone);
    if (restored.doNotRelease != requested.doNotRelease)
        requestDoNotRelease (restored.doNotRelease);
}
} // namespace fondline
