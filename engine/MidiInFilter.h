#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace fondline
{
/** The MIDI-in filter of the standalone: one MIDI channel and a range of
    notes that reach the bass line. Its settings are written on the message
    thread (the filter window, the saved settings) and read on the MIDI and
    audio threads; they are stored as given, unchecked. */
class MidiInFilter
{
public:
    MidiInFilter();

    /** True when one raw message (status byte first) passes: with the channel
        filter on, only channel messages on that channel; with the range on,
        note-ons and note-offs only inside it. */
    bool passes (const uint8_t* data, int numBytes) const noexcept;
    bool passes (const juce::MidiMessage& message) const noexcept
    {
        return passes (message.getRawData(), message.getRawDataSize());
    }

    /** Removes from the buffer every event that does not pass, keeping the
        others in order. The rejected ones are dropped by exchanging storage
        with a kept scratch buffer, so steady operation allocates nothing. */
    void apply (juce::MidiBuffer& buffer);

    std::atomic<bool> filterMidiChannel { false };
    std::atomic<int> midiChannel { 1 };
    std::atomic<bool> filterMidiRange { false };
    std::atomic<int> rangeHighestNote { 127 };
    std::atomic<int> rangeLowestNote { 0 };

private:
    juce::MidiBuffer accepted;

    JUCE_DECLARE_NON_COPYABLE (MidiInFilter)
};
} // namespace fondline
