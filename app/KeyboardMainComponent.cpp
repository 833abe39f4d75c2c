#include "KeyboardMainComponent.h"

namespace fondline
{
namespace
{
// Set while a device's message is shown on the keyboard, on the MIDI input
// thread: the keyboard state then reports the key back to its listeners, and
// that note must not reach the player a second time.
thread_local bool showingDeviceMessage = false;
} // namespace

KeyboardMainComponent::KeyboardMainComponent (juce::AudioProcessorPlayer& playerToUse,
                                              juce::AudioProcessor& processorToShow)
    : MainComponent (playerToUse, processorToShow)
{
    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setScrollButtonsVisible (false);
    addAndMakeVisible (keyboard);
    keyboardState.addListener (this);

    setSize (getWidth(), getHeight() + keyboardHeight);
}

KeyboardMainComponent::~KeyboardMainComponent()
{
    keyboardState.removeListener (this);
}

void KeyboardMainComponent::SetMidiInChanelForKeyboardCompIfAny (int channel)
{
    if (channel >= 1 && channel <= 16)
        keyboard.setMidiChannel (channel);
}

void KeyboardMainComponent::resized()
{
    const int top = content != nullptr ? content->getBottom() : 0;
    keyboard.setBounds (0, top, getWidth(), keyboardHeight);
    keyboard.setKeyWidth ((float)getWidth() / (float)numWhiteKeys);
}

void KeyboardMainComponent::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    player.handleIncomingMidiMessage (source, message);

    showingDeviceMessage = true;
    keyboardState.processNextMidiEvent (message);
    showingDeviceMessage = false;
}

void KeyboardMainComponent::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! showingDeviceMessage)
        sendToPlayer (juce::MidiMessage::noteOn (channel, note, velocity));
}

void KeyboardMainComponent::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity)
{
    if (! showingDeviceMessage)
        sendToPlayer (juce::MidiMessage::noteOff (channel, note, velocity));
}

void KeyboardMainComponent::sendToPlayer (juce::MidiMessage message)
{
    // The player queues by time stamp, in seconds of the high-resolution
    // counter, as the MIDI inputs stamp their messages.
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    player.handleIncomingMidiMessage (nullptr, message);
}
} // namespace fondline
