/*
 * Filters incoming MIDI for the standalone: passes tests one raw message against the channel and
 * note-range settings, and apply rebuilds a buffer from only the events that pass.
 */
#include "MidiInFilter.h"

namespace fondline
{
MidiInFilter::MidiInFilter()
{
    // Reserves scratch space once, so that filling it in apply does not need to allocate.
    accepted.ensureSize (4096);
}

bool MidiInFilter::passes (const uint8_t* data, int numBytes) const noexcept
{
    if (numBytes <= 0)
        return ! filterMidiChannel;

    const int status = data[0];

    if (filterMidiChannel)
    {
        // System messages (0xF0 and above) get channel 0, so with the channel filter on they never
        // pass.
        const int channel = (status >= 0x80 && status < 0xF0) ? (status & 0x0F) + 1 : 0;
        if (channel != midiChannel)
            return false;
    }

    if (filterMidiRange && status >= 0x80 && status < 0xA0 && numBytes > 1)
    {
        const int note = data[1];
        if (note > rangeHighestNote || note < rangeLowestNote)
            return false;
    }

    return true;
}

void MidiInFilter::apply (juce::MidiBuffer& buffer)
{
    // With both filters off every event would pass, so the buffer is left untouched.
    if (! filterMidiChannel && ! filterMidiRange)
        return;

    accepted.clear();

    for (const auto event : buffer)
        if (passes (event.data, event.numBytes))
            accepted.addEvent (event.data, event.numBytes, event.samplePosition);

    buffer.swapWith (accepted);
}
} // namespace fondline
