#pragma once

#include "engine/AudioProcessorWITHOUTMidiInFilter.h"
#include "engine/BassLineEngine.h"
#include "engine/ZawMidiInput.h"

/** The MIDI-effect form of the bass processor ("Fondline MIDI FX").

    Each block it takes the host's MIDI, follows the played keys with the
    bass-line rule and hands back the bass line (note-ons and note-offs on
    channel 1) together with every other message unchanged; the played notes
    themselves do not come out. Audio passes through untouched. Its event
    clock is the host's sample clock.

    It lives in its own namespace because the standalone's processor of the
    same name is linked beside it in the command-line tool.
*/
namespace MidiFx
{
class FondlineAudioProcessor : public ZawMidiInput, public AudioProcessorWITHOUTMidiInFilter, public BassLineEngine
{
public:
    FondlineAudioProcessor();

    //==============================================================================
    void byPassMidiMessage (const uint8_t* data, int numBytes, int time) override;
    void releaseSustainedNotes (int time) override;
    void insertNote (int note, int velocity, int time) override;
    void insertNoteWithOctaveTranspose (int note, int velocity, int time, int octave) override;
    void removeNote (int note, int time) override;

    //==============================================================================
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessorWITHOUTMidiInFilter::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    const juce::String getName() const override { return "Fondline MIDI FX"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FondlineAudioProcessor)
};
} // namespace MidiFx
