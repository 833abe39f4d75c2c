#include "JackMidiInput.h"

#include <array>

namespace fondline
{
JackMidiInput::JackMidiInput()
{
    // Room for a busy cycle's worth of messages, so that none allocates.
    block.ensureSize (8192);
}

void JackMidiInput::jackCycleStarts (int) noexcept
{
    block.clear();
}

void JackMidiInput::handleJackMidiInput (const uint8_t* data, int size, int frame) noexcept
{
    // A message starts with a status byte and, for a channel message, carries
    // all its data bytes.
    if (size <= 0 || data[0] < 0x80)
        return;
    if (data[0] < 0xF0 && size < juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
        return;

    if (atOnce != nullptr)
        atOnce->handleIncomingMidiMessage (nullptr, juce::MidiMessage (data, size));
    relay.push (data, size);

    if (midiInFilter != nullptr && ! midiInFilter->passes (data, size))
        return;

    if (data[0] >= 0xF0)
    {
        block.addEvent (data, size, frame);
        return;
    }

    std::array<uint8_t, 3> onChannelOne {};
    const int length = juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);
    std::copy (data, data + length, onChannelOne.begin());
    onChannelOne[0] = static_cast<uint8_t> (data[0] & 0xF0);
    block.addEvent (onChannelOne.data(), length, frame);
}
} // namespace fondline
