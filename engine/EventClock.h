#pragma once

namespace fondline
{
/** The clock in which a processor times its note events, relative to the
    device's sample clock. The MIDI effect counts device samples; the
    standalone counts samples of its synthesizer's internal clock, which runs
    at twice the device rate below 88 kHz, at the device rate up to 176 kHz
    and at half the device rate from there. */
struct EventClock
{
    /** +1: event = 2 x device; 0: the same clock; -1: event = device / 2. */
    int octaves = 0;

    static EventClock forSynthesizerAt (double deviceRate) noexcept
    {
        return { deviceRate < 88000.0 ? 1 : (deviceRate < 176000.0 ? 0 : -1) };
    }

    int toEvent (int devicePosition) const noexcept
    {
        return octaves > 0 ? devicePosition * 2 : (octaves < 0 ? devicePosition / 2 : devicePosition);
    }

    int toDevice (int eventTime) const noexcept
    {
        return octaves > 0 ? eventTime / 2 : (octaves < 0 ? eventTime * 2 : eventTime);
    }
};
} // namespace fondline
