#pragma once

#include "MidiOutputDevice.h"

#include "devices/JackMidiOutput.h"

namespace fondline
{
/** A JACK MIDI output port as the router sends to it: each message goes to
    the port's JackMidiOutput, which writes it at the current frame when sent
    within the port's cycle, and at the next cycle's start otherwise. */
class JackMidiOutputDevice : public MidiOutputDevice
{
public:
    explicit JackMidiOutputDevice (JackMidiOutput& portToFeed) : port (portToFeed) {}

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        port.send (message.getRawData(), message.getRawDataSize());
    }

private:
    JackMidiOutput& port;
};
} // namespace fondline
