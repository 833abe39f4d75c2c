#pragma once

#include "engine/MidiInFilter.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace fondline
{
/** The audio callback that drives the processor, and the way played notes
    reach it. Each incoming message is tested against the MIDI-in filter on
    the channel it arrived on; a message that passes is moved to channel 1
    (system messages stay as they are) and queued for the next audio block. */
class FilteringPlayer : public juce::AudioProcessorPlayer
{
public:
    FilteringPlayer();

    /** The filter every incoming message must pass; none lets everything
        through. Set before the player is registered as a MIDI input callback. */
    void setMidiInFilter (const MidiInFilter* filter) noexcept { midiInFilter = filter; }

    /** Queues All Notes Off and a pedal-up behind whatever is queued, past
        the filter: the keys a new filter hides were let in by the old one,
        and their note-offs will not be. */
    void queueEndOfEveryKey();

    /** Called on the MIDI input thread (or by the on-screen keyboard). */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    const MidiInFilter* midiInFilter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilteringPlayer)
};
} // namespace fondline
