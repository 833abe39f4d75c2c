#pragma once

#include "engine/BassLineNoteOperations.h"
#include "engine/EventClock.h"
#include "engine/MidiInFilter.h"

#include "hosting/AudioProcessorWithExternalPlugin.h"
#include "synth/EquasynAudioProcessor.h"

namespace fondline
{
/** The standalone's bass processor: the bass-line rule on top of the formula
    synthesizer, with a choice of tone that decides what plays the bass line.

    The built-in synthesizer tone plays it through the synthesizer itself; the
    MIDI output and external instrument tones turn it into bass note-ons and
    note-offs on channel 1 in its generated MIDI, timed at device positions. Every note time it
    keeps (voice records, press times) counts samples of the synthesizer's
    internal clock. Settings change through the engine's pending-change
    protocol, so the old bass is always ended with the old settings.

    With the external instrument tone the bass line is fed to the hosted
    instrument (ExternalPluginOwner), whose output, scaled by the volume,
    becomes the block's audio.
*/
class BassProcessor : public BassLineNoteOperations<EquasynAudioProcessor>, public ExternalPluginOwner
{
public:
    /** The two leading flags have no effect. With the built-in synthesizer
        tone the patch of that name is loaded ("Heavy Bass Guitar" when the
        name is empty); the other tones load nothing. */
    BassProcessor (bool, bool, const juce::String& patchName, Tone tone, int octaveTranspose, int lowestNote,
                   AllNoteRemoverExternal* remover, bool doNotRelease);
    ~BassProcessor() override;

    static constexpr const char* defaultPatchName = "Heavy Bass Guitar";

    /** The synthesizer sounds only in its own tone; in the other tones it still
        consumes nothing, and its records become MIDI instead. */
    bool InternalAudioIsEnabled() override { return currentTone() == Tone::builtInSynthesizer; }
    bool IsExternalPluginSelected() const override { return currentTone() == Tone::externalInstrument; }
    ExternalPluginWindowOwner* GetExternalPluginWindowOwner() override;

    /** How device positions map onto the internal clock at the prepared rate. */
    EventClock getEventClock() const noexcept { return EventClock::forSynthesizerAt (clock.getHostRate()); }

    /** Parameter 0 volume, 1 portamento, 2..10 sliders X1..X9 (the slider's
        buffer follows at once); no host notification. */
    void setParameterAndNotifyingHostIfItHasToBe (int index, float value) override;

    //==============================================================================
    // juce::AudioProcessor

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using EquasynAudioProcessor::processBlock;

    /** PGNM, VOLU, OCTA, LOWN, MIDI, DNRL. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Loads the named patch (also when the block names none), then asks for
        the settings the block holds through the pending-change protocol; an
        absent setting keeps its value. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    int getNumParameters() override { return 0; }
    bool hasEditor() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    /** The channel and note range a block's messages must pass. */
    MidiInFilter midiInFilter;

protected:
    /** True where each block's messages must still pass the MIDI-in filter;
        false where they passed it before they reached the block. */
    virtual bool filtersEachBlock() const noexcept { return true; }

    /** Note times count internal samples, so the legato window does too. */
    float eventClockRate() const noexcept override { return clock.getInternalRate(); }

    /** The synthesizer rendered a stretch of the block: the next stretch's
        note times count from its end. */
    void internalSamplesRendered (int length) override;

private:
    void processBassMidi (juce::MidiBuffer& midiMessages, EventClock eventClock);
    void renderExternalInstrument (juce::AudioBuffer<float>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassProcessor)
};
} // namespace fondline
