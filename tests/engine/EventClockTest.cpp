/*
 * Checks the synthesizer clock's conversion between device and event samples. Counts are doubled
 * below 88 kHz, unchanged at 88 and 96 kHz, and halved with truncation at 176 kHz and above, so 7
 * device samples become 3 and come back as 6. A default clock leaves counts as they are.
 */
#include "engine/EventClock.h"

#include <gtest/gtest.h>

using namespace fondline;

TEST (EventClock, SynthesizerClockAtEachDeviceRate)
{
    struct Case
    {
        double rate;
        int device, event, backToDevice;
    };
    const Case cases[] = {
        { 44100.0, 100, 200, 100 }, { 87999.0, 7, 14, 7 }, { 88000.0, 7, 7, 7 },
        { 96000.0, 100, 100, 100 }, { 176000.0, 7, 3, 6 }, { 192000.0, 101, 50, 100 },
    };

    for (const auto& c : cases)
    {
        const auto clock = EventClock::forSynthesizerAt (c.rate);
        EXPECT_EQ (clock.toEvent (c.device), c.event) << c.rate;
        EXPECT_EQ (clock.toDevice (clock.toEvent (c.device)), c.backToDevice) << c.rate;
    }

    EXPECT_EQ (EventClock {}.toEvent (123), 123) << "the MIDI effect counts device samples";
}
