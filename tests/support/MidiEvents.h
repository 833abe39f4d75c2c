#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace fondline
{
/** Small helpers to write MIDI in tests and read it back as text such as
    "on 48 100 @10", "off 48 @5", "cc 7 100 @3" (channel shown when not 1:
    "on 48 100 ch2 @10"). */
namespace MidiEvents
{
inline juce::MidiMessage noteOn (int note, int velocity, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity));
}
inline juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note, static_cast<juce::uint8> (0));
}
inline juce::MidiMessage pedal (bool down, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, 64, down ? 127 : 0);
}
inline juce::MidiMessage controller (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

std::string describe (const juce::MidiMessage& message);
std::vector<std::string> describe (const juce::MidiBuffer& buffer);
} // namespace MidiEvents
} // namespace fondline
