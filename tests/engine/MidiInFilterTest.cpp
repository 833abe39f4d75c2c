/*
 * Checks MidiInFilter per message and over a buffer. With the channel filter on, only messages on
 * the chosen channel pass, so channel-less messages such as MIDI clock are dropped. The range
 * filter applies only to note-ons and note-offs and includes both ends. Controllers and polyphonic
 * aftertouch pass whatever their numbers; a lowest note above the highest lets no note through.
 */
#include "engine/MidiInFilter.h"
#include "tests/support/MidiEvents.h"

#include <gtest/gtest.h>

using namespace fondline;

TEST (MidiInFilter, ChannelAndRangeTests)
{
    using namespace MidiEvents;
    struct Case
    {
        bool channelFilter;
        int channel;
        bool rangeFilter;
        int low, high;
        juce::MidiMessage message;
        bool passes;
    };
    const Case cases[] = {
        { false, 1, false, 0, 127, noteOn (60, 100, 9), true },
        { false, 1, false, 0, 127, juce::MidiMessage::midiClock(), true },
        { true, 3, false, 0, 127, noteOn (60, 100, 3), true },
        { true, 3, false, 0, 127, noteOn (60, 100, 1), false },
        { true, 3, false, 0, 127, juce::MidiMessage::midiClock(), false },
        { false, 1, true, 36, 60, noteOn (35, 100), false },
        { false, 1, true, 36, 60, noteOn (36, 100), true },
        { false, 1, true, 36, 60, noteOn (60, 100), true },
        { false, 1, true, 36, 60, noteOn (61, 100), false },
        { false, 1, true, 36, 60, noteOff (70), false },
        { false, 1, true, 36, 60, controller (70, 10), true },
        { false, 1, true, 36, 60, juce::MidiMessage::aftertouchChange (1, 70, 10), true },
        { false, 1, true, 70, 20, noteOn (50, 100), false }, // lowest above highest: no note passes
    };

    for (const auto& c : cases)
    {
        MidiInFilter filter;
        filter.filterMidiChannel = c.channelFilter;
        filter.midiChannel = c.channel;
        filter.filterMidiRange = c.rangeFilter;
        filter.rangeLowestNote = c.low;
        filter.rangeHighestNote = c.high;
        EXPECT_EQ (filter.passes (c.message), c.passes)
            << describe (c.message) << " channel filter " << c.channelFilter << " range " << c.low << ".." << c.high;
    }
}

TEST (MidiInFilter, FilteringABufferKeepsOrderAndPositions)
{
    using namespace MidiEvents;
    MidiInFilter filter;
    filter.filterMidiChannel = true;
    filter.midiChannel = 2;

    juce::MidiBuffer buffer;
    // Only channel-2 messages stay: the channel-1 note at sample 0 and the clock at sample 6 are
    // dropped. The survivors keep their order and sample positions.
    buffer.addEvent (noteOn (40, 1, 2), 0);
    buffer.addEvent (noteOn (41, 1, 1), 0);
    buffer.addEvent (controller (7, 3, 2), 5);
    buffer.addEvent (juce::MidiMessage::midiClock(), 6);
    buffer.addEvent (noteOff (40, 2), 9);

    filter.apply (buffer);
    EXPECT_EQ (describe (buffer), (std::vector<std::string> { "on 40 1 ch2 @0", "cc 7 3 ch2 @5", "off 40 ch2 @9" }));

    filter.filterMidiChannel = false;
    filter.apply (buffer);
    // With both filters off, apply removes nothing, so the three survivors remain.
    EXPECT_EQ (buffer.getNumEvents(), 3) << "both filters off: unchanged";
}
