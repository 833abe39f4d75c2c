#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace fondline
{
/** The main window's content: the processor's editor at the top-left corner,
    with room below it for the menu bar the window adds above it. Until the
    processor offers an editor, an empty panel of the editor's size stands in. */
class MainComponent : public juce::Component
{
public:
    /** Neither the player nor the processor is owned; the editor is created
        here (or taken if the processor already has one) and owned. */
    MainComponent (juce::AudioProcessorPlayer& player, juce::AudioProcessor& processor);
    ~MainComponent() override;

    /** The channel an on-screen keyboard plays on; nothing here. */
    virtual void SetMidiInChanelForKeyboardCompIfAny (int) {}

    /** The MIDI input callback that takes the place of the player, if this
        content has one of its own (an on-screen keyboard); none here. */
    virtual juce::MidiInputCallback* GetMidiInputCallbackIfAny() { return nullptr; }

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** Forwarded to the editor; false without one. */
    bool keyPressed (const juce::KeyPress& key) override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }

    /** The size of the stand-in panel, that of the editor's artwork. */
    static constexpr int standInWidth = 750, standInHeight = 155;

protected:
    juce::AudioProcessorPlayer& player;
    juce::AudioProcessor& processor;
    std::unique_ptr<juce::Component> content;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace fondline
