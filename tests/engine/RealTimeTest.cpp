/*
 * Checks that the MIDI effect's processBlock allocates nothing once warmed up. One block may
 * allocate freely, then five identical heavy blocks must each allocate zero. The AllocationCounter
 * is created after the input is built, so only processing is counted.
 */
#include "MidiFxHarness.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace fondline;

TEST (RealTime, SteadyStateProcessBlockDoesNotAllocate)
{
    using namespace MidiEvents;
    MidiFxHarness fx;

    const auto sysex = juce::MidiMessage::createSysExMessage ("0123456789abcdef", 16);

    // One block of heavy playing: all 128 keys down with the pedal, pass-through
    // messages, a long system-exclusive message, then everything released.
    auto heavyBlock = [&] (bool warmUp)
    {
        fx.midi.clear();
        // Reserved capacity keeps the buffer from growing while the heavy block's events are
        // added.
        fx.midi.ensureSize (32768);
        for (int note = 0; note < 128; ++note)
            fx.midi.addEvent (noteOn (127 - note, 1 + note % 127, 1 + note % 16), note);
        fx.midi.addEvent (pedal (true), 130);
        fx.midi.addEvent (juce::MidiMessage::pitchWheel (1, 100), 131);
        fx.midi.addEvent (controller (7, 64), 132);
        fx.midi.addEvent (sysex, 133);
        for (int note = 0; note < 128; ++note)
            fx.midi.addEvent (noteOff (note), 200 + note);
        fx.midi.addEvent (pedal (false), 400);
        fx.midi.addEvent (controller (123, 0), 401);

        AllocationCounter counter;
        fx.processor.processBlock (fx.audio, fx.midi);
        if (! warmUp)
        {
            EXPECT_EQ (counter.count(), 0u);
        }
    };

    // The first call may size internal storage; only the later calls are checked.
    heavyBlock (true);
    for (int i = 0; i < 5; ++i)
        heavyBlock (false);
}
