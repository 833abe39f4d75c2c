// What arrives at the JACK input port, as the application takes it in on the
// process thread: into the cycle's block through the MIDI-in filter, and
// unfiltered to the routers, without allocating.

#include "app/JackMidiInput.h"

#include "devices/JackMidiPorts.h"
#include "midiout/JackPortRouter.h"

#include "engine/MidiInFilter.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fondline;

namespace
{
/** Keeps the messages it is given. */
struct Recorder : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        messages.push_back (message.getDescription());
    }
    std::vector<juce::String> messages;
};

std::vector<juce::String> describe (const juce::MidiBuffer& block)
{
    std::vector<juce::String> all;
    for (const auto event : block)
        all.push_back (juce::String (event.samplePosition) + " " + event.getMessage().getDescription());
    return all;
}

struct Arrival
{
    std::vector<uint8_t> bytes;
    int frame;
};

void arrive (JackMidiInput& input, const std::vector<Arrival>& arrivals, int numFrames = 256)
{
    input.jackCycleStarts (numFrames);
    for (const auto& arrival : arrivals)
        input.handleJackMidiInput (arrival.bytes.data(), (int)arrival.bytes.size(), arrival.frame);
}
} // namespace

TEST (JackMidiInput, PlacesWhatPassesTheFilterOnChannelOneAtItsFrameAndHandsEveryCompleteMessageOn)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MidiInFilter filter;
    filter.filterMidiChannel = true;
    filter.midiChannel = 3;

    JackMidiInput input;
    Recorder atOnce, relayed;
    input.setMidiInFilter (&filter);
    input.setProcessThreadRecipient (&atOnce);
    input.setRelayedRecipient (&relayed);

    arrive (input, {
                       { { 0x92, 48, 100 }, 10 },          // channel 3: passes, moved to channel 1
                       { { 0x90, 50, 100 }, 20 },          // channel 1: filtered out of the block
                       { { 0xB2, 64, 127, 0x00 }, 30 },    // a trailing byte too many: cut
                       { { 0xF0, 0x7E, 0x7F, 0xF7 }, 40 }, // no channel: the channel filter stops it
                       { { 48, 100 }, 50 },                // no status byte: dropped
                       { { 0x92, 48 }, 60 },               // a note-on cut short: dropped
                   });

    EXPECT_EQ (describe (input.blockMidi()), (std::vector<juce::String> {
                                                 "10 Note on C2 Velocity 100 Channel 1",
                                                 "30 Controller Hold Pedal (on/off): 127 Channel 1",
                                             }));

    // Without a filter a system message enters the block as it came.
    input.setMidiInFilter (nullptr);
    arrive (input, { { { 0xF0, 0x7E, 0x7F, 0xF7 }, 40 } });
    EXPECT_EQ (describe (input.blockMidi()), (std::vector<juce::String> { "40 f0 7e 7f f7" }));
    input.setMidiInFilter (&filter);

    const std::vector<juce::String> complete {
        juce::MidiMessage (0x92, 48, 100).getDescription(),
        juce::MidiMessage (0x90, 50, 100).getDescription(),
        juce::MidiMessage (0xB2, 64, 127).getDescription(),
        juce::MidiMessage::createSysExMessage ("\x7E\x7F", 2).getDescription(),
        juce::MidiMessage::createSysExMessage ("\x7E\x7F", 2).getDescription(),
    };
    EXPECT_EQ (atOnce.messages, complete);
    input.waitForRelay();
    EXPECT_EQ (relayed.messages, complete);

    // The next cycle starts empty.
    arrive (input, {});
    EXPECT_TRUE (input.blockMidi().isEmpty());
}

TEST (JackMidiInput, TakesACycleOfNotesAndThePedalInWithoutAllocating)
{
    juce::ScopedJuceInitialiser_GUI juce;
    JackMidiPorts ports;
    ports.open = true;
    std::atomic<int> bassChannel { 1 }, keysChannel { 2 };
    BassLineEngine::Settings settings {};
    settings.octaveTranspose = 0;
    settings.lowestNote = 35;
    settings.tone = Tone::builtInSynthesizer;
    JackPortRouter router (
        ports, bassChannel, keysChannel, [settings] { return settings; }, nullptr);

    JackMidiInput input;
    input.setProcessThreadRecipient (&router);
    const std::vector<Arrival> cycle {
        { { 0x90, 48, 100 }, 0 }, { { 0x90, 52, 100 }, 3 }, { { 0xB0, 64, 127 }, 7 },
        { { 0x80, 48, 0 }, 9 },   { { 0x80, 52, 0 }, 9 },   { { 0xB0, 64, 0 }, 12 },
    };
    arrive (input, cycle); // the first cycle may set things up
    input.waitForRelay();

    AllocationCounter allocations;
    arrive (input, cycle);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (input.blockMidi().getNumEvents(), (int)cycle.size());
    EXPECT_TRUE (ports.bassOutput.hasQueued());
}
