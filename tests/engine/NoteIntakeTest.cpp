/*
 * Tests NoteIntake's dispatch through a subclass that records each note operation as text. A
 * note-on with velocity above zero inserts, while a note-on with velocity zero or a note-off
 * removes. CC 64 only moves the sustain pedal state, CC 123 removes all 128 notes, and anything
 * else is passed on. Note operations carry the event time and passed messages the pass time.
 * Further tests check how setVoiceState fills a voice record and how removeOneVoice queues holds
 * and releases.
 */
#include "engine/NoteIntake.h"

#include "tests/support/MidiEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fondline;

namespace
{
/** Records which note operation each message reached. */
struct RecordingInput : NoteIntake
{
    std::vector<std::string> calls;

    // Recorded only on a pedal-up change, at the event time.
    void releaseSustainedNotes (int time) override { calls.push_back ("pedal-release @" + std::to_string (time)); }
    void insertNote (int note, int velocity, int time) override
    {
        calls.push_back ("insert " + std::to_string (note) + " " + std::to_string (velocity) + " @"
                         + std::to_string (time));
    }
    // Left unrecorded: no message here reaches the octave-transposing insert.
    void insertNoteWithOctaveTranspose (int, int, int, int) override {}
    void removeNote (int note, int time) override
    {
        calls.push_back ("remove " + std::to_string (note) + " @" + std::to_string (time));
    }
    void byPassMidiMessage (const uint8_t* data, int numBytes, int time) override
    {
        calls.push_back ("pass " + MidiEvents::describe (juce::MidiMessage (data, numBytes)) + " @"
                         + std::to_string (time));
    }

    // Event time 7 and pass time 3 differ, so each recorded time shows which path a message took.
    void send (const juce::MidiMessage& m, int eventTime = 7, int passTime = 3)
    {
        processNoteOnNoteOffPedalAndByPassAnyOtherMidiMessage (m.getRawData(), m.getRawDataSize(), eventTime, passTime);
    }
};
} // namespace

TEST (NoteIntake, DispatchesEachKindOfMessage)
{
    using namespace MidiEvents;
    struct Case
    {
        juce::MidiMessage message;
        std::vector<std::string> expected;
    };
    // CC 120 is passed on like any controller. CC 64 at 63 counts as up with the pedal already up,
    // so it records nothing.
    const std::vector<Case> cases {
        { noteOn (60, 100, 5), { "insert 60 100 @7" } },
        { noteOn (60, 0), { "remove 60 @7" } },
        { juce::MidiMessage::noteOff (1, 61, static_cast<juce::uint8> (90)), { "remove 61 @7" } },
        { controller (120, 0), { "pass cc 120 0 @3" } },
        { controller (7, 100, 2), { "pass cc 7 100 ch2 @3" } },
        { juce::MidiMessage::pitchWheel (1, 9000), { "pass bend 9000 @3" } },
        { juce::MidiMessage::midiClock(), { "pass raw f8 @3" } },
        { controller (64, 63), {} },
    };

    for (const auto& c : cases)
    {
        RecordingInput input;
        input.send (c.message);
        EXPECT_EQ (input.calls, c.expected) << MidiEvents::describe (c.message);
    }
}

TEST (NoteIntake, AllNotesOffRemovesEveryNoteAndIsNotPassedOn)
{
    RecordingInput input;
    input.send (MidiEvents::controller (123, 0));

    ASSERT_EQ (input.calls.size(), 128u);
    EXPECT_EQ (input.calls.front(), "remove 0 @7");
    // Notes are removed in ascending order from 0 to 127, each at the event time, and nothing is
    // passed on.
    EXPECT_EQ (input.calls.back(), "remove 127 @7");
}

TEST (NoteIntake, SustainPedalThresholdAndTransitions)
{
    RecordingInput input;

    // 64 is the lowest value that counts as down.
    input.send (MidiEvents::controller (64, 64));
    EXPECT_TRUE (input.sustainPedalDown);
    input.send (MidiEvents::controller (64, 127)); // already down
    input.send (MidiEvents::controller (64, 63));  // 63 counts as up
    EXPECT_FALSE (input.sustainPedalDown);
    input.send (MidiEvents::controller (64, 0)); // already up: no second release

    // Only the down-to-up change releases sustained notes; pressing the pedal or repeating a state
    // records nothing.
    EXPECT_EQ (input.calls, std::vector<std::string> { "pedal-release @7" });
}

TEST (NoteIntake, KeyPositionOnThe88KeyKeyboard)
{
    struct Case
    {
        int note, octave;
        double position;
    };
    // Position is (sounding note − 21) / 88, clamped to 0 … 87/88, where sounding note = note − 12
    // × octave. So 45 at octave 2 sounds 21 and gives 0, and 40 at octave −1 sounds 52 and gives
    // 31/88.
    const Case cases[] = {
        { 21, 0, 0.0 },          // A0, the lowest key
        { 120, 0, 87.0 / 88.0 }, // clamped to the top key
        { 10, 0, 0.0 },          // clamped to the bottom
        { 45, 2, 0.0 },          // sounds 21
        { 40, -1, 31.0 / 88.0 }, // sounds 52
    };

    for (const auto& c : cases)
    {
        RecordingInput input;
        voiceState record {};
        record.glide = 1;
        input.setVoiceState (record, c.note, 127, 9, c.octave);

        EXPECT_NEAR (record.keyPosition, c.position, 1e-12) << c.note << " " << c.octave;
        EXPECT_EQ (record.note, c.note);
        EXPECT_DOUBLE_EQ (record.velocity, 1.0);
        EXPECT_EQ (record.time, 9);
        EXPECT_EQ (record.state, voiceState::On);
        EXPECT_EQ (record.fresh, 1);
        EXPECT_EQ (record.frequency, 0.0);
        EXPECT_EQ (record.glide, 1) << "fields it does not own are left alone";
    }
}

TEST (NoteIntake, RemoveOneVoiceQueuesTheReleaseOfTheReferenceVoiceOnly)
{
    RecordingInput input;
    // The reference voice is note 48 sounding at velocity 0.5. Glide is set so that copying it
    // into queued events can be seen.
    input.currentVoice.state = voiceState::On;
    input.currentVoice.note = 48;
    input.currentVoice.velocity = 0.5;
    input.currentVoice.glide = 1;

    double velocity = -1.0;
    EXPECT_FALSE (input.removeOneVoice (50, 10, 0, &velocity)) << "another note";
    EXPECT_TRUE (input.voiceEvents.empty());

    input.sustainPedalDown = true;
    // With the pedal down, lifting 48 queues a Held event instead of a release and reports no
    // velocity.
    EXPECT_FALSE (input.removeOneVoice (48, 10, 0, &velocity));
    ASSERT_EQ (input.voiceEvents.size(), 1u);
    EXPECT_EQ (input.voiceEvents.back().state, voiceState::Held);
    EXPECT_EQ (velocity, -1.0) << "no velocity reported for a hold";

    input.sustainPedalDown = false;
    // The queued Held event is now the reference. The next lift of 48 queues a Released copy with
    // the new time and fresh set, keeps glide, and reports the voice's velocity.
    EXPECT_TRUE (input.removeOneVoice (48, 20, 0, &velocity)) << "the held record is now the reference";
    ASSERT_EQ (input.voiceEvents.size(), 2u);
    const auto& release = input.voiceEvents.back();
    EXPECT_EQ (release.state, voiceState::Released);
    EXPECT_EQ (release.time, 20);
    EXPECT_EQ (release.fresh, 1);
    EXPECT_EQ (release.glide, 1);
    EXPECT_EQ (velocity, 0.5);

    // A released voice is not released again, and a null velocity pointer is accepted.
    EXPECT_FALSE (input.removeOneVoice (48, 30, 0, nullptr)) << "already released";
}
