#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <bitset>
#include <map>

namespace fondline
{
/** Which keys, and which sustain pedals, each MIDI input device holds down
    now, so that a device pulled out can let go of exactly what it held.

    It watches every message the devices send (a MIDI input callback, on the
    MIDI input thread); the application asks, on the message thread, for the
    messages that release what one device holds. One lock of its own guards
    the record; the audio thread never comes here. */
class HeldKeysPerInput : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Records one message from the device with this identifier. */
    void take (const juce::String& identifier, const juce::MidiMessage& message);

    /** Forgets what the device held and returns the messages that release it:
        a note-off for each key still down (on its channel) and a pedal-up
        for each channel whose pedal is down. */
    juce::Array<juce::MidiMessage> release (const juce::String& identifier);

private:
    struct Held
    {
        std::array<std::bitset<128>, 16> keys;
        std::bitset<16> pedals;
    };

    juce::CriticalSection lock;
    std::map<juce::String, Held> held;
};
} // namespace fondline
