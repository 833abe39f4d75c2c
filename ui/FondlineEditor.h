#pragma once

#include "FondlineEditorBase.h"
#include "LevelWarning.h"

#include "bass/FondlineAudioProcessor.h"
#include "hosting/AudioProcessorWithExternalPlugin.h"

/** The application's editor, the content of its main window: the tone box
    (the factory bass tones, the user's bass patches, "MIDI Output",
    "External Plugin"), the octave, the lowest note, "do not release", the
    volume, and the toggle that shows the hosted instrument's own editor.

    Settings that decide the bass line go through the processor's
    pending-change protocol; the volume, "do not release" and the switch to
    MIDI output are written directly. When the synthesizer's output passes
    the warning level, the volume slider shows it for a moment.
*/
class FondlineEditor : public FondlineEditorBase, public ExternalPluginWindowOwner
{
public:
    /** Tone box IDs beside the patches (factory patch index + 1, then
        numFactoryTones + user patch index + 1). */
    static constexpr int midiOutputId = -1;
    static constexpr int externalPluginId = -2;

    explicit FondlineEditor (FondlineAudioProcessor& audioProcessor);
    ~FondlineEditor() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Shows "External Plugin" in the tone box (without notification) and
        lets the user choose an instrument. */
    void SetToneIsExternalPlugin() override;

    /** Lets the user choose an instrument and swaps it in. The choice comes
        with the application's instrument hosting; until then it does nothing,
        and a processor without an instrument simply plays none. */
    void CreateExternalProcessor();

    /** The item ID of the last factory tone in the tone box, 0 when none. */
    int numFactoryTones = 0;

    LevelWarning levelWarning;

private:
    void fillToneBox();
    void showTone();
    void chooseTone (int id);
    void showInstrumentEditor();

    FondlineAudioProcessor& bassProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FondlineEditor)
};
