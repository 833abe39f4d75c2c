/*
 * Drives the MIDI output router through a RouterHarness: each step sets the harness clock, hands
 * the router one incoming message, and then compares the text lines that each recording output
 * received against expected lists. A table of performances covers bass choice, the chord window,
 * holding by the pedal and by do not release, transposition and pass-through. Separate tests cover
 * note-off encoding, channel clamping, the input filter, the tone and output gates, All Notes Off,
 * settings changes, device removal and endEveryNote. Every test builds a fresh harness, so router
 * state carries over only between the steps of one test.
 */
#include "RouterHarness.h"

#include <gtest/gtest.h>

#include <climits>

using namespace fondline;

using namespace MidiEvents;
using Lines = std::vector<std::string>;

namespace
{
// One timed input. The harness clock is set to ms before the message is handled, so ms is the time
// that the expected lines show after "@".
struct Step
{
    uint32_t ms;
    juce::MidiMessage message;
};

// One table case. The fields up to otherNotesChannel are copied into the harness before any step
// plays. The fields bass and other are the complete ordered line lists that each output must have
// received.
struct Performance
{
    const char* name;
    // With 0 and 40, the table expects key 48 to give bass 36, 52 to give 40, 55 to give 43, 60 to
    // give 48, 50 to give 38 and 62 to give 50.
    int octaveTranspose, lowestNote;
    // When true, the cases expect a released bass key to keep its note sounding until the next
    // bass note ends it.
    bool doNotRelease;
    // Expected lines show no "ch" suffix for channel 1, so these cases use 1 unless they test
    // channel rewriting.
    int bassChannel, otherNotesChannel;
    std::vector<Step> steps;
    Lines bass, other;
};

// Builds a fixed system-exclusive message. It checks that a message without a channel reaches both
// outputs byte for byte and never passes a channel filter.
juce::MidiMessage sysex()
{
    const uint8_t bytes[] = { 0xF0, 0x7E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF7 };
    return juce::MidiMessage (bytes, static_cast<int> (sizeof (bytes)));
}
} // namespace

TEST (MidiOutRouter, Performances)
{
    // The window cases bracket the chord limit: keys 64 ms apart still form one chord, so the
    // earlier key joins the other output, while 65 ms apart they do not. The wrap case starts at
    // 4294967290 and plays the next key at 20, which is 6 ms up to 2^32 plus 20, or 26 ms, so it
    // counts as one chord. A released bass hands over only to a key pressed within the window.
    // Releasing the bass at 2000 after a key at 1000 simply ends it.
    const std::vector<Performance> performances = {
        { "the lowest key is the bass, the others go to the other output",
          0,
          40,
          false,
          2,
          1,
          { { 0, noteOn (48, 100) }, { 10, noteOn (52, 90) }, { 20, noteOn (55, 80) } },
          { "on 36 100 ch2 @0" },
          { "on 52 90 @10", "on 55 80 @20" } },
        { "a lowest key 30 ms late takes the bass; the first key joins the others",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (52, 100) }, { 30, noteOn (48, 90) } },
          { "on 40 100 @0", "off 40 @30", "on 36 90 @30" },
          { "on 52 100 @30" } },
        { "64 ms is still one chord",
          0,
          40,
          false,
          1,
          1,
          { { 1000, noteOn (52, 100) }, { 1064, noteOn (48, 90) } },
          { "on 40 100 @1000", "off 40 @1064", "on 36 90 @1064" },
          { "on 52 100 @1064" } },
        { "65 ms is not",
          0,
          40,
          false,
          1,
          1,
          { { 1000, noteOn (52, 100) }, { 1065, noteOn (48, 90) } },
          { "on 40 100 @1000", "off 40 @1065", "on 36 90 @1065" },
          {} },
        { "the window holds across the clock wrapping past 2^32 ms",
          0,
          40,
          false,
          1,
          1,
          { { 4294967290u, noteOn (52, 100) }, { 20, noteOn (48, 90) } },
          { "on 40 100 @4294967290", "off 40 @20", "on 36 90 @20" },
          { "on 52 100 @20" } },
        { "releasing the bass hands it to a key pressed 20 ms before",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (48, 100) }, { 1000, noteOn (55, 90) }, { 1020, noteOff (48) } },
          { "on 36 100 @0", "off 36 @1020", "on 43 90 @1020" },
          { "on 55 90 @1000", "off 55 @1020" } },
        { "releasing the bass a second after the next key was pressed ends it",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (48, 100) }, { 1000, noteOn (55, 90) }, { 2000, noteOff (48) } },
          { "on 36 100 @0", "off 36 @2000" },
          { "on 55 90 @1000" } },
        { "releasing a key that is not the bass sends only its note-off",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (48, 100) }, { 500, noteOn (55, 90) }, { 600, noteOff (55) } },
          { "on 36 100 @0" },
          { "on 55 90 @500", "off 55 @600" } },
        { "the pedal holds the bass until it goes up; only the other output gets it",
          0,
          40,
          false,
          1,
          3,
          { { 0, noteOn (48, 100) },
            { 10, pedal (true) },
            { 20, noteOff (48) },
            { 30, noteOn (55, 90) },
            { 500, pedal (false) } },
          { "on 36 100 @0", "off 36 @500" },
          { "cc 64 127 ch3 @10", "on 55 90 ch3 @30", "cc 64 0 ch3 @500" } },
        { "the pedal holds a bass whose key is not the lowest",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (48, 100) },
            { 10, noteOn (60, 90) },
            { 2000, noteOff (48) },
            { 3000, noteOn (62, 80) },
            { 3010, pedal (true) },
            { 3020, noteOff (62) },
            { 3030, noteOff (60) },
            { 4000, pedal (false) } },
          { "on 36 100 @0", "off 36 @2000", "on 50 80 @3000", "off 50 @4000" },
          { "on 60 90 @10", "cc 64 127 @3010", "off 60 @3030", "cc 64 0 @4000" } },
        { "a pedal going up hands the bass to a key pressed within the window",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (48, 100) },
            { 10, pedal (true) },
            { 20, noteOff (48) },
            { 1000, noteOn (55, 90) },
            { 1050, pedal (false) } },
          { "on 36 100 @0", "off 36 @1050", "on 43 90 @1050" },
          { "cc 64 127 @10", "on 55 90 @1000", "cc 64 0 @1050", "off 55 @1050" } },
        { "a bass key struck again sounds again, and nothing goes to the other output",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (48, 100) }, { 10, noteOn (48, 70) }, { 500, noteOff (48) } },
          { "on 36 100 @0", "off 36 @10", "on 36 70 @10", "off 36 @500" },
          {} },
        { "a bass released under the pedal does not join the others when a lower key follows",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (52, 100) }, { 5, pedal (true) }, { 10, noteOff (52) }, { 20, noteOn (48, 90) } },
          { "on 40 100 @0", "off 40 @20", "on 36 90 @20" },
          { "cc 64 127 @5" } },
        { "do not release keeps the bass until the next bass note",
          0,
          40,
          true,
          1,
          1,
          { { 0, noteOn (48, 100) }, { 100, noteOff (48) }, { 1000, noteOn (60, 90) } },
          { "on 36 100 @0", "off 36 @1000", "on 48 90 @1000" },
          {} },
        { "do not release keeps the bass past the pedal",
          0,
          40,
          true,
          1,
          1,
          { { 0, noteOn (48, 100) },
            { 10, pedal (true) },
            { 20, noteOff (48) },
            { 30, pedal (false) },
            { 1000, noteOn (50, 90) } },
          { "on 36 100 @0", "off 36 @1000", "on 38 90 @1000" },
          { "cc 64 127 @10", "cc 64 0 @30" } },
        { "octave -3, lowest E0: 60 sounds one octave above the lowest allowed",
          2,
          40,
          false,
          1,
          1,
          { { 0, noteOn (60, 100) }, { 10, noteOff (60) } },
          { "on 36 100 @0", "off 36 @10" },
          {} },
        { "octave -1, lowest E0: a key below the lowest note is the bass itself",
          0,
          40,
          false,
          1,
          1,
          { { 0, noteOn (39, 100) }, { 10, noteOff (39) }, { 20, noteOn (45, 100) }, { 30, noteOff (45) } },
          { "on 39 100 @0", "off 39 @10", "on 33 100 @20", "off 33 @30" },
          {} },
        { "octave -5, lowest B-1",
          4,
          35,
          false,
          1,
          1,
          { { 0, noteOn (60, 100) }, { 10, noteOff (60) } },
          { "on 24 100 @0", "off 24 @10" },
          {} },
        { "everything else passes through to both outputs on their channels; system messages unchanged",
          0,
          40,
          false,
          2,
          3,
          { { 0, juce::MidiMessage::pitchWheel (5, 9000) },
            { 1, juce::MidiMessage::programChange (1, 7) },
            { 2, controller (7, 64, 9) },
            { 3, juce::MidiMessage::channelPressureChange (4, 50) },
            { 4, juce::MidiMessage::aftertouchChange (4, 60, 70) },
            { 5, sysex() },
            { 6, juce::MidiMessage::midiClock() } },
          { "bend 9000 ch2 @0", "raw c1 07 ch2 @1", "cc 7 64 ch2 @2", "raw d1 32 ch2 @3", "raw a1 3c 46 ch2 @4",
            "raw f0 7e 01 02 03 04 05 06 07 08 f7 @5", "raw f8 @6" },
          { "bend 9000 ch3 @0", "raw c2 07 ch3 @1", "cc 7 64 ch3 @2", "raw d2 32 ch3 @3", "raw a2 3c 46 ch3 @4",
            "raw f0 7e 01 02 03 04 05 06 07 08 f7 @5", "raw f8 @6" } },
    };

    // SCOPED_TRACE prefixes any failure with the case name, because all cases share this one test.
    for (const auto& p : performances)
    {
        SCOPED_TRACE (p.name);
        // A new harness per case keeps the bass, the pedal and the held keys of one case from
        // reaching the next.
        RouterHarness h;
        h.octaveTranspose = p.octaveTranspose;
        h.lowestNote = p.lowestNote;
        h.doNotRelease = p.doNotRelease;
        h.bassChannel = p.bassChannel;
        h.otherNotesChannel = p.otherNotesChannel;

        // play sets clock.ms first, so every line the router sends while handling the step carries
        // that step's time.
        for (const auto& step : p.steps)
            h.play (step.ms, step.message);

        // Whole-vector equality checks the order of messages and that no extra message was sent.
        EXPECT_EQ (h.bass, p.bass);
        EXPECT_EQ (h.other, p.other);
    }
}

// One bass key and one other key are pressed. The other key is struck again, released twice, and
// then the bass key is released twice. Each output must end a note only once, and only a note it
// started.
TEST (MidiOutRouter, EachOutputEndsOnlyTheNotesItTurnedOnAndEndsANoteBeforeItSoundsAgain)
{
    RouterHarness h;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (55, 90));
    h.play (20, noteOn (55, 70)); // struck again while it sounds
    h.play (1000, noteOff (55));
    h.play (1001, noteOff (55)); // released twice
    h.play (2000, noteOff (48)); // the bass key never went to the other output
    h.play (2001, noteOff (48));

    // The second release of 48 sends nothing, and the bass output never sees note 55 at all.
    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @2000" }));
    // The re-strike at 20 appears as an off then an on at the same time. Only the first release at
    // 1000 produces an off.
    EXPECT_EQ (h.other, (Lines { "on 55 90 @10", "off 55 @20", "on 55 70 @20", "off 55 @1000" }));
}

// Both slots get one shared collector, so sent holds the raw messages of both outputs in send
// order: two note-ons, then the two releases.
TEST (MidiOutRouter, NoteOffsAre8nWithVelocityZero)
{
    RouterHarness h;
    std::vector<juce::MidiMessage> sent;
    h.outputs.bass = std::make_unique<RouterHarness::Device> ([&] (const juce::MidiMessage& m) { sent.push_back (m); });
    h.outputs.otherNotes =
        std::make_unique<RouterHarness::Device> ([&] (const juce::MidiMessage& m) { sent.push_back (m); });

    h.play (0, noteOn (48, 100));
    h.play (1, noteOn (55, 100));
    h.play (1000, noteOn (55, 0)); // a note-on with velocity 0 is a release
    h.play (1001, noteOn (48, 0));

    // ASSERT stops the test before the indexing below if the count is wrong.
    ASSERT_EQ (sent.size(), 4u);
    for (const auto* m : { &sent[2], &sent[3] })
    {
        // Status byte 0x80 is a note-off on channel 1. Data byte 2 is its velocity, which must be
        // zero even though the input here was a note-on with velocity 0.
        EXPECT_EQ (m->getRawData()[0], 0x80);
        EXPECT_EQ (m->getRawData()[2], 0);
    }
}

// Each setting maps to the channel the output must use. Anything below 1 becomes 1 and anything
// above 16 becomes 16, including INT_MIN and INT_MAX.
TEST (MidiOutRouter, ChannelsOfAnyValueAreClampedOnEveryMessage)
{
    const struct
    {
        int setting, channel;
    } cases[] = { { INT_MIN, 1 }, { -7, 1 }, { 0, 1 }, { 1, 1 }, { 9, 9 }, { 16, 16 }, { 17, 16 }, { INT_MAX, 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        RouterHarness h;
        // Both outputs get the same setting, so one suffix serves both expected lists.
        h.bassChannel = c.setting;
        h.otherNotesChannel = c.setting;

        // Key 48 becomes the bass and key 60 goes to the other output. The pedal reaches only the
        // other output. Controller 1 and the program change sent on input channel 16 reach both
        // outputs, rewritten to the clamped channel.
        h.play (0, noteOn (48, 100));
        h.play (1, noteOn (60, 100));
        h.play (2, pedal (true));
        h.play (3, controller (1, 5));
        h.play (4, juce::MidiMessage::programChange (16, 3));

        // Channel 1 lines carry no suffix, matching how the recorder describes messages.
        const std::string suffix = c.channel == 1 ? "" : " ch" + std::to_string (c.channel);
        // The low nibble of the program-change status byte is channel minus one, written as one
        // hex digit. For example, channel 16 gives index 15, 'f', and "raw cf 03".
        const std::string programChange = "raw c" + std::string (1, "0123456789abcdef"[c.channel - 1]) + " 03";
        EXPECT_EQ (h.bass,
                   (Lines { "on 36 100" + suffix + " @0", "cc 1 5" + suffix + " @3", programChange + suffix + " @4" }));
        EXPECT_EQ (h.other, (Lines { "on 60 100" + suffix + " @1", "cc 64 127" + suffix + " @2",
                                     "cc 1 5" + suffix + " @3", programChange + suffix + " @4" }));
    }
}

// The filter is configured with the input channel 3, while the bass output uses channel 2. This
// shows the filter judges each message by the channel it arrived on, not the channel it is sent
// on.
TEST (MidiOutRouter, TheMidiInFilterSeesEachMessageWithItsOwnChannel)
{
    RouterHarness h;
    h.filter.filterMidiChannel = true;
    h.filter.midiChannel = 3;
    h.bassChannel = 2;

    h.play (0, noteOn (48, 100, 1)); // another channel: ignored
    // This key passes the filter and is sent as bass 38 on channel 2.
    h.play (1, noteOn (50, 100, 3));
    h.play (2, sysex()); // no channel: never passes the channel filter
    h.play (3, controller (7, 1, 3));
    EXPECT_EQ (h.bass, (Lines { "on 38 100 ch2 @1", "cc 7 1 ch2 @3" }));

    // Switching to the range filter: the release of 50 lies outside 36 to 49 and is dropped, so
    // bass 38 stays on. Key 30 is dropped too, while the controller still passes.
    h.filter.filterMidiChannel = false;
    h.filter.filterMidiRange = true;
    h.filter.rangeLowestNote = 36;
    h.filter.rangeHighestNote = 49;
    h.play (10, noteOff (50)); // outside the range: the bass keeps sounding
    h.play (11, noteOn (30, 100));
    h.play (12, controller (7, 2));
    EXPECT_EQ (h.bass, (Lines { "on 38 100 ch2 @1", "cc 7 1 ch2 @3", "cc 7 2 ch2 @12" }));
}

// With the built-in synthesizer or the external instrument tone, nothing reaches either output.
TEST (MidiOutRouter, ActsOnlyInTheMidiOutputToneAndWithAnOutput)
{
    RouterHarness h;
    h.tone = Tone::builtInSynthesizer;
    h.play (0, noteOn (48, 100));
    h.tone = Tone::externalInstrument;
    h.play (1, noteOn (50, 100));
    EXPECT_TRUE (h.bass.empty());
    EXPECT_TRUE (h.other.empty());

    // With only the other output, the bass logic runs on: the first key is
    // the bass and does not go there, the second does.
    h.tone = Tone::midiOutput;
    h.outputs.bass.reset();
    h.play (2, noteOn (48, 100));
    h.play (3, noteOn (55, 100));
    EXPECT_EQ (h.other, (Lines { "on 55 100 @3" }));

    // With neither output present, a release and the settings-change call must still run. The test
    // only requires that they complete.
    h.outputs.otherNotes.reset();
    h.play (4, noteOff (48));
    h.router.removeAllNotesMidiProc();
}

TEST (MidiOutRouter, StoppingToActEndsWhatStillSounds)
{
    // The tone leaves MIDI output without a settings-change call: the next
    // message ends the bass and the other keys.
    RouterHarness h;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (55, 90));
    h.play (20, pedal (true));
    h.tone = Tone::builtInSynthesizer;
    h.play (30, pedal (false)); // followed; the pedal passed down goes up
    h.play (40, noteOff (48));
    // The pedal is already up after the tone change, so this second pedal-up produces no line.
    h.play (50, pedal (false));
    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @30" }));
    EXPECT_EQ (h.other, (Lines { "on 55 90 @10", "cc 64 127 @20", "off 55 @30", "cc 64 0 @30" }));

    // Back in MIDI output, the pedal is known to be up: a released bass ends.
    h.tone = Tone::midiOutput;
    // Back in MIDI output with no bass left, key 50 starts a new bass at 38.
    h.play (50, noteOn (50, 100));
    h.play (60, noteOff (50));
    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @30", "on 38 100 @50", "off 38 @60" }));
}

// Controller 123 is All Notes Off. It ends every key's note, and the bass is not handed to key 52
// even though 52 was pressed 10 ms after it.
TEST (MidiOutRouter, AllNotesOffReleasesEveryKeyAndHandsTheBassToNoOne)
{
    RouterHarness h;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (52, 90)); // within the window of a hand-over
    h.play (15, noteOn (60, 80));
    // The other output receives offs for 52 and 60, not the controller itself, as its expected
    // list shows.
    h.play (20, controller (123, 0));

    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @20" }));
    EXPECT_EQ (h.other, (Lines { "on 52 90 @10", "on 60 80 @15", "off 52 @20", "off 60 @20" }));

    // With the pedal down the bass still sounds until the pedal goes up.
    RouterHarness pedalled;
    pedalled.play (0, noteOn (48, 100));
    pedalled.play (1, pedal (true));
    // With the pedal down, All Notes Off leaves the bass sounding. The later pedal-up ends it at
    // 3.
    pedalled.play (2, controller (123, 0));
    EXPECT_EQ (pedalled.bass, (Lines { "on 36 100 @0" }));
    pedalled.play (3, pedal (false));
    EXPECT_EQ (pedalled.bass, (Lines { "on 36 100 @0", "off 36 @3" }));
}

TEST (MidiOutRouter, SettingsChangeInTheMiddleOfAHeldChordSilencesBothOutputs)
{
    RouterHarness h;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (52, 90));
    h.play (20, noteOn (55, 80));

    // The new transpose is in place before the removal call. The next key, 60, then starts bass 36
    // rather than the 48 it gave under transpose 0.
    h.octaveTranspose = 1;
    // No play call sets the clock here, so it is set directly to stamp the removal's lines at 100.
    h.clock.ms = 100;
    h.router.removeAllNotesMidiProc();
    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @100" }));
    EXPECT_EQ (h.other, (Lines { "on 52 90 @10", "on 55 80 @20", "off 52 @100", "off 55 @100" }));

    // The released chord sends nothing to the bass output; the next key starts
    // a fresh bass line under the new settings, even above the old bass.
    h.bass.clear();
    h.other.clear();
    // Keys that were down before the removal produce nothing when released. Key 52, still down,
    // does not stop 60 from becoming the new bass.
    h.play (200, noteOff (48));
    h.play (201, noteOff (55));
    h.play (300, noteOn (60, 70));
    h.play (400, noteOff (52));
    h.play (500, noteOff (60));
    EXPECT_EQ (h.bass, (Lines { "on 36 70 @300", "off 36 @500" }));
}

TEST (MidiOutRouter, SettingsChangeEndsBassesKeptByDoNotReleaseOrThePedal)
{
    RouterHarness kept;
    // With do not release, the bass outlives its key until the removal call ends it at 50.
    kept.doNotRelease = true;
    kept.play (0, noteOn (48, 100));
    kept.play (10, noteOff (48));
    kept.clock.ms = 50;
    kept.router.removeAllNotesMidiProc();
    kept.play (60, noteOn (60, 90)); // nothing left to switch off first
    EXPECT_EQ (kept.bass, (Lines { "on 36 100 @0", "off 36 @50", "on 48 90 @60" }));

    RouterHarness held;
    held.play (0, noteOn (48, 100));
    held.play (1, pedal (true));
    held.play (2, noteOff (48));
    held.clock.ms = 50;
    held.router.removeAllNotesMidiProc();
    held.play (60, pedal (false)); // the pedal state stays; nothing more to end
    EXPECT_EQ (held.bass, (Lines { "on 36 100 @0", "off 36 @50" }));
    // Only the pedal messages reach the other output, and the pedal-up at 60 still passes through
    // after the removal.
    EXPECT_EQ (held.other, (Lines { "cc 64 127 @1", "cc 64 0 @60" }));
}

// Channels change while a note and the pedal are held. Each note's off follows the channel it
// started on, not the current setting.
TEST (MidiOutRouter, ANoteEndsOnTheChannelItStartedOnWhateverTheChannelIsByThen)
{
    RouterHarness h;
    h.otherNotesChannel = 3;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (55, 90));
    h.play (20, pedal (true));

    // From here on only new notes use channels 5 and 6. Bass 36 still ends on channel 1 at 50.
    h.bassChannel = 5;
    h.otherNotesChannel = 6;
    h.play (30, noteOff (55));
    h.play (40, noteOff (48)); // held by the pedal
    h.play (50, pedal (false));
    h.play (60, noteOn (50, 80));

    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @50", "on 38 80 ch5 @60" }));
    // On pedal-up the other output gets a pedal-up on the current channel 6 and on channel 3,
    // where the pedal went down.
    EXPECT_EQ (h.other, (Lines { "on 55 90 ch3 @10", "cc 64 127 ch3 @20", "off 55 ch3 @30", "cc 64 0 ch6 @50",
                                 "cc 64 0 ch3 @50" }));
}

// takeDevice first ends that output's sounding notes, lifts the pedal and sends All Notes Off on
// the channel used. It then returns the device and leaves the slot empty.
TEST (MidiOutRouter, ADeviceTakenOutIsLetGoOfAndNothingOfItsNotesReachesTheNextDevice)
{
    RouterHarness h;
    h.otherNotesChannel = 3;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (55, 90));
    h.play (20, pedal (true));

    h.clock.ms = 30;
    // The returned pointer is not kept, so the taken device is destroyed at the end of this
    // statement.
    EXPECT_NE (h.router.takeDevice (h.outputs.otherNotes), nullptr);
    EXPECT_EQ (h.outputs.otherNotes, nullptr);
    EXPECT_EQ (h.other, (Lines { "on 55 90 ch3 @10", "cc 64 127 ch3 @20", "off 55 ch3 @30", "cc 64 0 ch3 @30",
                                 "cc 123 0 ch3 @30" }));

    Lines nextOther;
    // The fresh recorder never heard 55, so releasing 55 must send it nothing.
    h.outputs.otherNotes = h.record (nextOther);
    h.play (40, noteOff (55));
    h.play (50, noteOn (60, 70));
    EXPECT_EQ (nextOther, (Lines { "on 60 70 ch3 @50" })) << "55 never sounded there";

    // The bass device: its bass is forgotten, and the next key starts a new one.
    h.clock.ms = 60;
    // The bass device gets the same ending on channel 1: note-off, pedal up and All Notes Off.
    h.router.takeDevice (h.outputs.bass).reset();
    EXPECT_EQ (h.bass, (Lines { "on 36 100 @0", "off 36 @60", "cc 64 0 @60", "cc 123 0 @60" }));
    Lines nextBass;
    h.outputs.bass = h.record (nextBass);
    // The old bass key and the pedal produce nothing. Key 62 then starts bass 50 on the new
    // device.
    h.play (70, noteOff (48));
    h.play (80, pedal (false));
    h.play (90, noteOn (62, 60));
    EXPECT_EQ (nextBass, (Lines { "on 50 60 @90" }));

    // An empty slot is let go of without a device.
    h.router.takeDevice (h.outputs.otherNotes).reset();
    // Taking from a slot that is already empty returns null.
    EXPECT_EQ (h.router.takeDevice (h.outputs.otherNotes), nullptr);
}

// Notes and the pedal are spread over channels 2 and 3, then 4 and 5, before endEveryNote.
TEST (MidiOutRouter, EndEveryNoteEndsEachNoteWhereItStartedAndLetsGoOfEveryChannelUsed)
{
    RouterHarness h;
    h.bassChannel = 2;
    h.otherNotesChannel = 3;
    h.play (0, noteOn (48, 100));
    h.play (10, noteOn (55, 90));
    h.play (20, pedal (true));
    h.otherNotesChannel = 4;
    h.play (30, noteOn (60, 80));
    h.bassChannel = 5;

    h.clock.ms = 40;
    // endEveryNote ends each note on the channel it started on. Every channel that was used or is
    // now set gets a pedal-up and All Notes Off, as the two lists below show.
    h.router.endEveryNote();
    EXPECT_EQ (h.bass, (Lines { "on 36 100 ch2 @0", "off 36 ch2 @40", "cc 64 0 ch5 @40", "cc 123 0 ch2 @40",
                                "cc 123 0 ch5 @40" }));
    EXPECT_EQ (h.other,
               (Lines { "on 55 90 ch3 @10", "cc 64 127 ch3 @20", "on 60 80 ch4 @30", "off 55 ch3 @40", "off 60 ch4 @40",
                        "cc 64 0 ch3 @40", "cc 64 0 ch4 @40", "cc 123 0 ch3 @40", "cc 123 0 ch4 @40" }));

    // The keys it forgot send nothing when they go up; the next key starts a
    // new bass line, with the pedal known to be up.
    h.bass.clear();
    h.other.clear();
    // These keys were forgotten by endEveryNote, so their releases reach no output.
    h.play (50, noteOff (55));
    h.play (60, noteOff (48));
    h.play (70, noteOff (60));
    // Key 62 becomes a new bass, 50, on the current bass channel 5. The pedal is treated as up, so
    // the release at 90 ends it.
    h.play (80, noteOn (62, 70));
    h.play (90, noteOff (62));
    EXPECT_EQ (h.bass, (Lines { "on 50 70 ch5 @80", "off 50 ch5 @90" }));
    EXPECT_TRUE (h.other.empty());
}
