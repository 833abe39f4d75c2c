#pragma once

#include "MainComponent.h"

namespace fondline
{
/** The main window's content with an on-screen keyboard below the editor,
    for a musician without a MIDI keyboard at hand (`Fondline --keyboard`).

    It takes the player's place as the MIDI input callback: messages from the
    MIDI inputs go on to the player and light up the keys they play, and the
    keys clicked on screen enter the player exactly as a device's notes do. */
class KeyboardMainComponent : public MainComponent,
                              private juce::MidiInputCallback,
                              private juce::MidiKeyboardState::Listener
{
public:
    KeyboardMainComponent (juce::AudioProcessorPlayer& player, juce::AudioProcessor& processor);
    ~KeyboardMainComponent() override;

    /** The on-screen keyboard plays on this channel (1..16; others are ignored). */
    void SetMidiInChanelForKeyboardCompIfAny (int channel) override;
    juce::MidiInputCallback* GetMidiInputCallbackIfAny() override { return this; }

    void resized() override;

    juce::MidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    static constexpr int keyboardHeight = 80;

    /** Five octaves, C1 (note 36) to C6, where a bass player's hand goes;
        they fill the width, so every key is always in view. */
    static constexpr int lowestKey = 36, highestKey = 96, numWhiteKeys = 36;

private:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void sendToPlayer (juce::MidiMessage message);

    juce::MidiKeyboardState keyboardState;
    juce::MidiKeyboardComponent keyboard { keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardMainComponent)
};
} // namespace fondline
