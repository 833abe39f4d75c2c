// How played notes reach the processor: the player's MIDI-in filter on the
// channel a message arrived on, the move to channel 1, the settings-change
// burst, and the on-screen keyboard that enters where a device's notes do.

#include "AppTestSupport.h"

#include "app/FilteringPlayer.h"
#include "app/KeyboardMainComponent.h"

#include "engine/MidiInFilter.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/StubbedProcessor.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
/** Records every message its blocks receive. */
struct RecordingProcessor : StubbedProcessor<juce::AudioProcessor>
{
    RecordingProcessor() : StubbedProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())) {}

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        for (const auto event : midi)
            received.push_back (event.getMessage());
    }

    std::vector<std::string> describeReceived() const
    {
        std::vector<std::string> result;
        for (const auto& message : received)
            result.push_back (MidiEvents::describe (message));
        return result;
    }

    void prepareToPlay (double, int) override {}
    bool acceptsMidi() const override { return true; }

    std::vector<juce::MidiMessage> received;
    MidiInFilter midiInFilter;
};

struct PlayerTest : ::testing::Test
{
    PlayerTest()
    {
        player.setMidiInFilter (&processor.midiInFilter);
        player.setProcessor (&processor);
    }

    ~PlayerTest() override { player.setProcessor (nullptr); }

    void play (const juce::MidiMessage& message) { player.handleIncomingMidiMessage (nullptr, stampedNow (message)); }

    std::vector<std::string> nextBlock()
    {
        processor.received.clear();
        driver.block();
        return processor.describeReceived();
    }

    RecordingProcessor processor;
    FilteringPlayer player;
    PlayerDriver driver { player };
};

const uint8_t sysex[] = { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };

/** The messages of a buffer, without their positions (the player places
    them by the time they arrived). */
std::vector<std::string> messagesOf (const juce::MidiBuffer& buffer)
{
    std::vector<std::string> result;
    for (const auto event : buffer)
        result.push_back (MidiEvents::describe (event.getMessage()));
    return result;
}
} // namespace

TEST_F (PlayerTest, ChannelMessagesMoveToChannelOneAndSystemMessagesStayAsTheyAre)
{
    play (juce::MidiMessage::noteOn (5, 60, (uint8_t)100));
    play (juce::MidiMessage::controllerEvent (16, 64, 127));
    play (juce::MidiMessage (sysex, sizeof (sysex)));
    play (juce::MidiMessage::midiClock());

    const std::vector<std::string> expected { "on 60 100", "cc 64 127", "raw f0 7e 7f 06 01 f7", "raw f8" };
    EXPECT_EQ (nextBlock(), expected);
}

TEST_F (PlayerTest, TheChannelFilterSeesTheChannelAMessageArrivedOn)
{
    processor.midiInFilter.filterMidiChannel = true;
    processor.midiInFilter.midiChannel = 5;

    play (juce::MidiMessage::noteOn (5, 60, (uint8_t)100));
    play (juce::MidiMessage::noteOn (1, 62, (uint8_t)100));
    play (juce::MidiMessage::midiClock());
    play (juce::MidiMessage::noteOff (5, 60, (uint8_t)0));

    const std::vector<std::string> expected { "on 60 100", "off 60" };
    EXPECT_EQ (nextBlock(), expected);

    // The note range is tested on arrival too.
    processor.midiInFilter.filterMidiRange = true;
    processor.midiInFilter.rangeLowestNote = 36;
    processor.midiInFilter.rangeHighestNote = 59;
    play (juce::MidiMessage::noteOn (5, 60, (uint8_t)100));
    play (juce::MidiMessage::noteOn (5, 36, (uint8_t)100));
    EXPECT_EQ (nextBlock(), std::vector<std::string> { "on 36 100" });
}

TEST (PlayerWithBassProcessor, ASettingsChangeEndsTheBassEvenWithTheChannelFilterOn)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StandaloneBassProcessor processor (true, true, {}, Tone::midiOutput, 0, 40, nullptr, false);
    processor.midiInFilter.filterMidiChannel = true;
    processor.midiInFilter.midiChannel = 5;

    FilteringPlayer player;
    player.setMidiInFilter (&processor.midiInFilter);
    player.setProcessor (&processor);
    {
        PlayerDriver driver (player);

        // Played on channel 5, the note reaches the bass line: one octave below.
        player.handleIncomingMidiMessage (nullptr, stampedNow (juce::MidiMessage::noteOn (5, 60, (uint8_t)100)));
        driver.block();
        EXPECT_EQ (messagesOf (processor.generatedMidi()), std::vector<std::string> { "on 48 100" });

        // The change's burst is made on channel 1 inside the block; it must
        // still end the bass note.
        processor.requestOctaveTranspose (1);
        driver.block();
        EXPECT_EQ (messagesOf (processor.generatedMidi()), std::vector<std::string> { "off 48" });
    }
    player.setProcessor (nullptr);
}

TEST_F (PlayerTest, TheOnScreenKeyboardPlaysOnItsChannelAndShowsTheDevicesNotesWithoutPlayingThemTwice)
{
    juce::ScopedJuceInitialiser_GUI gui;
    processor.midiInFilter.filterMidiChannel = true;
    processor.midiInFilter.midiChannel = 5;

    KeyboardMainComponent content (player, processor);
    EXPECT_EQ (content.getKeyboard().getY(), content.getContentComponent()->getBottom());
    auto& keys = content.getKeyboardState();

    // A key clicked on screen enters on the keyboard's channel: on channel 1
    // the filter stops it, on channel 5 it passes.
    keys.noteOn (1, 48, 0.8f);
    keys.noteOff (1, 48, 0.0f);
    content.SetMidiInChanelForKeyboardCompIfAny (5);
    keys.noteOn (5, 50, 0.8f);
    EXPECT_EQ (nextBlock(), std::vector<std::string> { "on 50 102" });

    // A device's note goes on to the player once, and lights its key.
    content.GetMidiInputCallbackIfAny()->handleIncomingMidiMessage (
        nullptr, stampedNow (juce::MidiMessage::noteOn (5, 62, (uint8_t)90)));
    EXPECT_TRUE (keys.isNoteOn (5, 62));
    EXPECT_EQ (nextBlock(), std::vector<std::string> { "on 62 90" });
}
