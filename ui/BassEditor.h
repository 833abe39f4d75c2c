#pragma once

#include "BassLineEditorBase.h"
#include "LevelWarning.h"

#include "bass/BassProcessor.h"
#include "hosting/AudioProcessorWithExternalPlugin.h"

#include <functional>

namespace fondline
{
/** The application's editor, the content of its main window: the tone box
    (the factory bass tones, the user's bass patches, "MIDI Output",
    "External Plugin" with the loaded instrument's name), the octave, the lowest note, "do not release", the
    volume, and the toggle that shows the hosted instrument's own editor.

    Every setting that decides the bass line, the tone included, goes through
    the processor's pending-change protocol; only the volume is written
    directly. The controls follow the engine, whatever changed it (the menu's
    "MIDI Out..." too). When the synthesizer's output passes the warning
    level, the volume slider shows it for a moment.
*/
class BassEditor : public BassLineEditorBase, public ExternalPluginWindowOwner
{
public:
    /** Tone box IDs beside the patches (factory patch index + 1, then
        numFactoryTones + user patch index + 1). */
    static constexpr int midiOutputId = -1;
    static constexpr int externalPluginId = -2;

    explicit BassEditor (BassProcessor& audioProcessor);
    ~BassEditor() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Shows the tone too: the box, the volume's state and the instrument
        editor button follow the tone the engine holds. */
    void showEngineState() override;

    /** Lets the user choose an instrument. */
    void SetToneIsExternalPlugin() override;

    /** Lets the user choose an instrument, as soon as the message loop runs
        (the editor may not be on screen yet): the tone box shows "External
        Plugin" meanwhile and openInstrumentChooser is called with this
        editor. A choice comes back through chooseExternalInstrument; a
        cancelled one leaves the tone that played (the built-in synthesizer
        when the instrument of the last run did not load). */
    void CreateExternalProcessor();

    /** Creates the instrument identifier names (a VST-2 file, a VST3 bundle or
        an LV2 URI) and swaps it in for the processor's instrument: the audio
        pauses for the swap, any instrument editor window closes, the old
        instrument is deleted and the tone becomes the external instrument.
        When the instrument cannot be created, nothing changes and the message
        line says why. Returns whether it was swapped in. */
    bool chooseExternalInstrument (const juce::String& identifier);

    /** Opens the instrument chooser: the installed instruments by format, and
        "Browse..." for the file chooser. Tests put their own chooser here. */
    std::function<void (BassEditor&)> openInstrumentChooser = showInstrumentChooser;

    /** The installed instruments by format, then "Browse...", as a menu
        below the tone box. */
    static void showInstrumentChooser (BassEditor& editor);

    /** The file chooser titled "open vst instrument plugin...", for a VST-2
        file or a VST3 bundle anywhere. */
    void browseForInstrument();

    /** The chooser was closed without a choice: the tone that played stays,
        and the box shows it. */
    void cancelInstrumentChoice();

    /** Says what went wrong with the instrument in one line (empty: nothing). */
    void showInstrumentMessage (const juce::String& message);

    /** The line that tells why an instrument could not be used; hidden while
        it has nothing to say. */
    juce::Label instrumentMessage;

    /** The item ID of the last factory tone in the tone box, 0 when none. */
    int numFactoryTones = 0;

    /** True while the instrument chooser is open. */
    bool isChoosingInstrument() const noexcept { return choosingInstrument; }

    LevelWarning levelWarning;

private:
    void fillToneBox();
    /** "External Plugin", followed by the loaded instrument's name. */
    juce::String externalPluginItemText() const;
    void showTone();
    int idOfPatch (const juce::String& name) const;
    void chooseTone (int id);
    void showInstrumentEditor();
    void closeInstrumentEditor();

    BassProcessor& bassProcessor;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool choosingInstrument = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassEditor)
};
} // namespace fondline
