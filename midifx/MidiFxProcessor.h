#pragma once

#include "engine/BassLineNoteOperations.h"
#include "engine/NoteIntake.h"
#include "midifx/SettingParameter.h"

#include <atomic>

namespace fondline
{
/** The MIDI-effect form of the bass processor ("Fondline MIDI FX").

    Each block it takes the host's MIDI, follows the played keys with the
    bass-line rule and hands back the bass line (note-ons and note-offs on
    channel 1) together with every other message unchanged; the played notes
    themselves do not come out. It has no audio buses (a buffer a host hands
    it anyway passes untouched). Its event clock is the host's sample clock.

    Its three settings are host parameters ("octave", "lowest note", "do not
    release"). A change from the host, the editor or a restored state goes
    through the pending-change protocol, so the old bass ends under the old
    settings. Whenever the host stops it (bypass, reset, releasing its
    resources, the transport stopping) the sounding bass gets its note-off.

    It lives in its own namespace because the standalone's processor of the
    same name is linked beside it in the command-line tool.
*/
class MidiFxProcessor : public BassLineNoteOperations<NoteIntake>, public juce::AudioProcessor
{
public:
    MidiFxProcessor();

    //==============================================================================
    // Settings changes from the editor: through the host parameter as a
    // gesture, so the host hears and records them, then through the
    // pending-change protocol like a change from the host.

    void changeOctaveTranspose (int itemIndex); ///< 0..4, shown "-1".."-5"
    void changeLowestNote (int itemIndex);      ///< 0..18, lowest note = index + 35
    void changeDoNotRelease (bool on);

    SettingParameter& getOctaveParameter() noexcept { return *octaveParameter; }
    SettingParameter& getLowestNoteParameter() noexcept { return *lowestNoteParameter; }
    SettingParameter& getDoNotReleaseParameter() noexcept { return *doNotReleaseParameter; }

    //==============================================================================
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void reset() override;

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

protected:
    /** Note times count the host's samples. */
    float eventClockRate() const noexcept override { return static_cast<float> (getSampleRate()); }

private:
    void octaveChosen (int index);
    void lowestNoteChosen (int index);
    void doNotReleaseChosen (bool on);

    void processMidi (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);
    void endBassWhenTransportStops() noexcept;
    static void change (SettingParameter& parameter, int index);

    SettingParameter* octaveParameter;
    SettingParameter* lowestNoteParameter;
    SettingParameter* doNotReleaseParameter;

    bool bypassed = false;
    bool transportPlaying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFxProcessor)
};
} // namespace fondline
