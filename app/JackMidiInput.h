#pragma once

#include "MidiRelay.h"

#include "devices/JackMidiInputListener.h"
#include "engine/MidiInFilter.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace fondline
{
/** Feeds what arrives at the JACK input port "midi_in" into the program as a
    MIDI input device's messages are fed, but within the audio cycle it
    arrived in.

    Each message that passes the MIDI-in filter (on the channel it arrived
    on) is moved to channel 1 (system messages stay as they are) and placed
    in the cycle's block at its frame, which the processor plays in the same
    cycle. Besides, every complete message goes unfiltered, as a device's
    does, to the two recipients that apply the filter themselves: one on the
    process thread at once (the router of the JACK output ports, so that its
    answer keeps the frame), one later through the relay thread (the router
    of the MIDI output devices, which may block). Malformed messages are
    dropped. */
class JackMidiInput : public JackMidiInputListener
{
public:
    JackMidiInput();

    /** The filter every message must pass to reach the block; none lets
        everything through. The setters are called before the listener is
        attached to the ports. */
    void setMidiInFilter (const MidiInFilter* filter) noexcept { midiInFilter = filter; }
    /** Hears each message on the process thread; must not block or allocate. */
    void setProcessThreadRecipient (juce::MidiInputCallback* recipient) noexcept { atOnce = recipient; }
    /** Hears each message on the relay thread. */
    void setRelayedRecipient (juce::MidiInputCallback* recipient) noexcept { relay.setRecipient (recipient); }

    /** The current cycle's messages for the processor, at their frames.
        Process thread only. */
    const juce::MidiBuffer& blockMidi() const noexcept { return block; }

    /** Waits until the relay has handed on every message so far; for tests. */
    void waitForRelay() { relay.waitUntilDelivered(); }

    void jackCycleStarts (int numFrames) noexcept override;
    void handleJackMidiInput (const uint8_t* data, int size, int frame) noexcept override;

private:
    const MidiInFilter* midiInFilter = nullptr;
    juce::MidiInputCallback* atOnce = nullptr;
    MidiRelay relay;
    juce::MidiBuffer block;

    JUCE_DECLARE_NON_COPYABLE (JackMidiInput)
};
} // namespace fondline
