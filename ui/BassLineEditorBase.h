#pragma once

#include "BrushedMetalLookAndFeel.h"

#include "engine/BassLineEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace fondline
{
/** What both forms of BassEditor share: the 750 x 155 brushed-metal
    panel with its artwork, every control at its place, and the settings both
    processors have (octave, lowest note, "do not release"), changed through
    the bass-line engine's pending-change protocol.

    The controls show what the engine holds, whoever changed it (this editor,
    a menu, a host's automation, a restored state): a timer compares them with
    the engine's requested settings several times a second.

    The application's editor adds the tone box, the volume and the external
    instrument's editor button; the MIDI effect's hides them and moves its two
    boxes up. Controls are direct children of the editor, so that the look
    finds each one's place over the background.
*/
class BassLineEditorBase : public juce::AudioProcessorEditor,
                           public juce::Slider::Listener,
                           public juce::ComboBox::Listener,
                           public juce::Button::Listener,
                           private juce::Timer
{
public:
    static constexpr int editorWidth = 750;
    static constexpr int editorHeight = 155;

    ~BassLineEditorBase() override;

    /** The background, then the title and the captions at their places. */
    void paint (juce::Graphics&) override;

    /** The octave and lowest-note boxes. */
    void comboBoxChanged (juce::ComboBox*) override;
    /** The "do not release" switch. */
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** The panel image, shared by every editor of the program: loaded on first
        use and kept until exit. */
    static const juce::Image& getBackground();

    static constexpr juce::uint32 boxButtonColour = 0xff5050ff;

protected:
    /** Builds every control, hides the debug label and the editor button,
        and sets the editor's size. */
    BassLineEditorBase (juce::AudioProcessor& audioProcessor, BassLineEngine& bassLineEngine);

    /** Shows the engine's octave, lowest note and "do not release" (as
        requested, a change still pending included) without notifying the
        handlers. */
    void showBassLineSettings();

public:
    /** Shows whatever the engine holds now; the timer calls it. */
    virtual void showEngineState() { showBassLineSettings(); }

protected:
    /** What a choice in a control asks for; the application's editor asks
        the engine, the MIDI effect's sets its host parameter. */
    virtual void chooseOctaveTranspose (int itemIndex) { engine.requestOctaveTranspose (itemIndex); }
    virtual void chooseLowestNote (int itemIndex) { engine.requestLowestNote (itemIndex); }
    virtual void chooseDoNotRelease (bool on) { engine.requestDoNotRelease (on); }

    BassLineEngine& engine;

    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    BrushedMetalLookAndFeel zawLookAndFeel;
    juce::LookAndFeel_V2 comboLookAndFeel;

public:
    // The controls, created in this order (after the look-and-feels they use,
    // and deleted before them).
    std::unique_ptr<juce::Slider> volumeSlider;
    std::unique_ptr<juce::ComboBox> toneBox;
    std::unique_ptr<juce::ComboBox> octaveTransposeBox;
    std::unique_ptr<juce::ComboBox> lowestNoteBox;
    std::unique_ptr<juce::ToggleButton> pluginEditorButton;
    std::unique_ptr<juce::Label> debugLabel;
    std::unique_ptr<juce::ToggleButton> doNotReleaseButton;

protected:
    juce::Image titleImage, toneImage, octaveTransposeImage, lowestNoteImage;

    /** Where paint draws each caption; an empty area is not drawn. */
    juce::Rectangle<int> toneCaptionArea, octaveTransposeCaptionArea, lowestNoteCaptionArea;

private:
    void timerCallback() override { showEngineState(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BassLineEditorBase)
};
} // namespace fondline
