#include "FondlineAudioProcessor.h"

#include "engine/BassPitch.h"
#include "engine/readAndWriteDataChunk.h"

namespace MidiFx
{
FondlineAudioProcessor::FondlineAudioProcessor()
    : AudioProcessorWITHOUTMidiInFilter (BusesProperties()
                                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      BassLineEngine (static_cast<ZawMidiInput&> (*this))
{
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
    insertNoteWithOctaveTranspose (note, velocity, time, octaveFor (note));
}

void FondlineAudioProcessor::insertNoteWithOctaveTranspose (int note, int velocity, int time, int octave)
{
    selectOnInsert (note, velocity, time, octave);
}

void FondlineAudioProcessor::removeNote (int note, int time)
{
    selectOnRemove (note, time, static_cast<float> (getSampleRate()));
}

//==============================================================================
void FondlineAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    addPendingNoteOffBurst (midiMessages);

    if (tone != Tone::builtInSynthesizer)
        midiOutput.clear();

    const int blockLength = buffer.getNumSamples();

    FilterByMidiChannelAndNoteLimits (midiMessages);

    for (const auto event : midiMessages)
        processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (event.data, event.numBytes, event.samplePosition,
                                                               event.samplePosition);

    midiMessages.clear();

    generateBassMidi();
    agePressedNotes (blockLength);

    if (tone == Tone::midiOutput)
        for (const auto event : midiOutput)
            if (event.samplePosition >= 0)
                midiMessages.addEvent (event.data, event.numBytes, event.samplePosition);

    applyPendingChanges();
}

void FondlineAudioProcessor::prepareToPlay (double, int)
{
    audioPrepared = true;
}

void FondlineAudioProcessor::releaseResources()
{
    audioPrepared = false;
}

//==============================================================================
void FondlineAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeIntChunk (destData, "OCTA", octaveTranspose);
    writeIntChunk (destData, "LOWN", lowestNote);
    writeIntChunk (destData, "MIDI", toInt (tone));
    writeIntChunk (destData, "DNRL", doNotRelease ? 1 : 0);
}

void FondlineAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ChunkReader reader (data, sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);
    int32_t value = 0;

    // A value outside the editor's range is treated as absent: it would make
    // the octave search run away or the bass line leave the keyboard.
    if (reader.readInt ("OCTA", value) && value >= BassPitch::minOctaveTranspose
        && value <= BassPitch::maxOctaveTranspose)
        octaveTranspose = value;

    if (reader.readInt ("LOWN", value) && value >= BassPitch::minLowestNote && value <= BassPitch::maxLowestNote)
        lowestNote = value;

    reader.readInt ("MIDI", value); // the MIDI effect always plays MIDI

    if (reader.readInt ("DNRL", value))
        doNotRelease = value != 0;
}
} // namespace MidiFx
