#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace fondline
{
/** One open MIDI output device, as the router and the selector send to it.

    The application's devices wrap juce::MidiOutput (SystemMidiOutputs.h); the
    command line and the tests record what they receive. Sending happens on
    the MIDI input thread: an implementation must not block, and a device that
    has gone away simply drops the message.
*/
class MidiOutputDevice
{
public:
    virtual ~MidiOutputDevice() = default;

    /** Sends one complete message at once. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};
} // namespace fondline
