/*
 * Runs the command-line `route` command through runCli and checks how it splits one MIDI input
 * into a bass file and an other file. The RouteCommand fixture writes a one-track input with a
 * tempo event into a scratch folder. It runs the command with both output paths and any options,
 * then reads each output back through MidiPerformance as text lines timed in whole milliseconds.
 * Tests compare those lines, check raw header bytes, and check that usage and file failures print
 * one error line and write neither output. SetUp creates the folder and TearDown deletes it with
 * everything in it, so each test starts empty.
 */
#include "CliRunner.h"

#include "tests/support/MidiEvents.h"
#include "tools/MidiPerformance.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fondline;

using namespace MidiEvents;
using Lines = std::vector<std::string>;

namespace
{
// One event for the input track, at a tick counted in the division that input() is given.
struct Timed
{
    int tick;
    juce::MidiMessage message;
};

/** A scratch folder for the input and the two output files. */
struct RouteCommand : ::testing::Test
{
    // TemporaryFile only supplies a unique path; SetUp turns that path into a directory.
    juce::TemporaryFile folder;
    juce::File dir = folder.getFile();

    void SetUp() override { dir.createDirectory(); }
    void TearDown() override { dir.deleteRecursively(); }

    // Quoted so that a folder path with spaces still reaches the command line as one argument.
    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName().quoted(); }

    /** Writes an input file; with the defaults one tick is one millisecond. */
    juce::String input (const std::vector<Timed>& events, int division = 500, int tempo = 500000) const
    {
        // The tempo event goes in at tick 0, before every test event, so the output's millisecond
        // times depend on the tempo and division arguments.
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (tempo));
        for (const auto& e : events)
            track.addEvent (juce::MidiMessage (e.message, e.tick));

        juce::MidiFile file;
        file.setTicksPerQuarterNote (division);
        file.addTrack (track);
        const auto target = dir.getChildFile ("in.mid");
        // A JUCE FileOutputStream on an existing file writes at its end, so the old input is
        // removed first; tests that route twice would otherwise append a second file to the first.
        target.deleteFile();
        juce::FileOutputStream stream (target);
        // Writes a type 0 file; the expectation fails the test but does not stop it.
        EXPECT_TRUE (file.writeTo (stream, 0));
        return target.getFullPathName().quoted();
    }

    /** Routes events with options; expects success. */
    void route (const std::vector<Timed>& events, const juce::String& options = {}, int division = 500,
                int tempo = 500000)
    {
        // Options go after the three paths; with no options the command line ends in a space.
        const auto result = runCli ("route " + input (events, division, tempo) + " " + path ("bass.mid") + " "
                                    + path ("other.mid") + " " + options);
        ASSERT_EQ (result.status, 0) << result.err;
    }

    /** An output file as "on 36 100 @ms" lines, in file order. */
    Lines read (const char* name) const
    {
        juce::String error;
        // On failure read() leaves the optional empty and puts the reason in error, which the
        // expectation prints.
        const auto written = MidiPerformance::read (dir.getChildFile (name), error);
        EXPECT_TRUE (written.has_value()) << error;
        Lines lines;
        if (written)
            for (const auto& event : written->events)
                lines.push_back (describe (event.message) + " @"
                                 + std::to_string (std::llround (event.seconds * 1000.0)));
        return lines;
    }
};
} // namespace

TEST_F (RouteCommand, TheDemoChordsSplitIntoTwoFilesTimedInMilliseconds)
{
    const auto result = runCli ("route " + dataFile ("../../examples/demo-chords.mid") + " " + path ("bass.mid") + " "
                                + path ("other.mid"));
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (result.out.contains ("bass.mid")) << result.out;

    for (const char* name : { "bass.mid", "other.mid" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (dir.getChildFile (name).loadFileAsData (bytes));
        // Byte pointer into the loaded file, used only to format slices of it as hex.
        const auto* b = static_cast<const uint8_t*> (bytes.getData());
        ASSERT_GT (bytes.getSize(), 30u);
        EXPECT_EQ (juce::String::toHexString (b, 14),
                   "4d 54 68 64 00 00 00 06 00 00 00 01 01 f4");                           // type 0, 1 track, 500
        EXPECT_EQ (juce::String::toHexString (b + 22, 7), "00 ff 51 03 07 a1 20");         // 500000 us at 0
        // The last four bytes are an end-of-track event with zero delta, so the track ends on the
        // time of its last message.
        EXPECT_EQ (juce::String::toHexString (b + bytes.getSize() - 4, 4), "00 ff 2f 00"); // at the last message
    }

    const auto bass = read ("bass.mid");
    const auto other = read ("other.mid");
    ASSERT_FALSE (bass.empty());
    ASSERT_FALSE (other.empty());
    EXPECT_EQ (bass.front(), "on 36 90 @0"); // C major, lowest key 48, as fx plays it
}

TEST_F (RouteCommand, TheChordWindowComparesWholeMilliseconds)
{
    // A tick is 0.129 ms: tick 499 is 64.37 ms (64, inside the window), and
    // 10501 is 65 ms after 10000 once both are rounded (outside).
    route ({ { 0, noteOn (52, 100) },
             { 499, noteOn (48, 90) },
             { 5000, noteOff (48) },
             { 5001, noteOff (52) },
             { 10000, noteOn (64, 80) },
             { 10501, noteOn (60, 70) } },
           {}, 1000, 129000);
    // Key 52 starts alone as bass 40 at 0. Key 48 at 64 ms is lower and inside the window, so bass
    // switches to 36 and 52 moves to the other file. At 1290 ms key 64 is bass 52. Key 60 arrives
    // 65 ms later, outside the window, and still takes over the bass. Nothing releases it, so it
    // ends at 1355, the file's last time.
    EXPECT_EQ (read ("bass.mid"), (Lines { "on 40 100 @0", "off 40 @64", "on 36 90 @64", "off 36 @645",
                                           "on 52 80 @1290", "off 52 @1355", "on 48 70 @1355", "off 48 @1355" }));
    EXPECT_EQ (read ("other.mid"), (Lines { "on 52 100 @64", "off 52 @645" }));
}

TEST_F (RouteCommand, ChannelsAreClampedOnEveryMessageAndThePedalGoesToTheOtherFileOnly)
{
    const uint8_t sysexBytes[] = { 0xF0, 0x7D, 0x01, 0xF7 };
    route ({ { 0, noteOn (48, 100, 5) },
             { 10, noteOn (60, 90, 5) },
             { 20, pedal (true, 5) },
             { 30, juce::MidiMessage::pitchWheel (5, 1000) },
             { 40, juce::MidiMessage (sysexBytes, 4) },
             { 50, noteOff (48, 5) },
             { 200, pedal (false, 5) } },
           "--octave 2 --lowest C0 --bass-channel -3 --other-channel 99999999999999");
    // Octave 2 moves 48 down to 24, and channel -3 is clamped to 1, which the lines do not print.
    // The bass file gets no pedal controller, but its key released at 50 still sounds until the
    // pedal is lifted at 200. The bend and the SysEx go to both files.
    EXPECT_EQ (read ("bass.mid"), (Lines { "on 24 100 @0", "bend 1000 @30", "raw f0 7d 01 f7 @40", "off 24 @200" }));
    // The oversized channel number is clamped to 16.
    EXPECT_EQ (read ("other.mid"), (Lines { "on 60 90 ch16 @10", "cc 64 127 ch16 @20", "bend 1000 ch16 @30",
                                            "raw f0 7d 01 f7 @40", "cc 64 0 ch16 @200", "off 60 ch16 @200" }))
        << "the key never released ends with the file";
}

TEST_F (RouteCommand, AllNotesOffEndsEveryNoteOfBothFiles)
{
    route ({ { 0, noteOn (48, 100) }, { 10, noteOn (52, 90) }, { 20, controller (123, 0) } });
    // Controller 123 at 20 ends the held note in each file at that time.
    EXPECT_EQ (read ("bass.mid"), (Lines { "on 36 100 @0", "off 36 @20" }));
    EXPECT_EQ (read ("other.mid"), (Lines { "on 52 90 @10", "off 52 @20" }));
}

TEST_F (RouteCommand, FiltersApplyToEachMessageWithItsOwnChannel)
{
    const uint8_t sysexBytes[] = { 0xF0, 0x7D, 0x01, 0xF7 };
    const std::vector<Timed> events = { { 0, noteOn (30, 100, 2) },   { 10, noteOn (48, 100, 1) },
                                        { 20, noteOn (50, 100, 2) },  { 30, juce::MidiMessage (sysexBytes, 4) },
                                        { 40, controller (7, 9, 2) }, { 50, noteOff (50, 2) } };

    // Key 30 is outside 40-60 and key 48 is on channel 1, so both are dropped. Key 50 on channel 2
    // becomes bass 38. The SysEx has no channel and reaches neither file, while the volume
    // controller on channel 2 reaches both.
    route (events, "--filter-channel 2 --range 40-60");
    EXPECT_EQ (read ("bass.mid"), (Lines { "on 38 100 @20", "cc 7 9 @40", "off 38 @50" }));
    EXPECT_EQ (read ("other.mid"), (Lines { "cc 7 9 @40" }));

    // Nothing reaches the router: both files are written, empty.
    route (events, "--filter-channel 9");
    EXPECT_TRUE (read ("bass.mid").empty());
    EXPECT_TRUE (read ("other.mid").empty());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (dir.getChildFile ("bass.mid").loadFileAsData (bytes));
    // 14 + 8 + 7 + 4 = 33 bytes: a file with no events after the tempo.
    EXPECT_EQ (bytes.getSize(), 14u + 8u + 7u + 4u); // header, track header, tempo, end of track at 0
}

TEST_F (RouteCommand, DoNotReleaseKeepsTheLastBassUntilTheFileEnds)
{
    route ({ { 0, noteOn (48, 100) }, { 100, noteOff (48) }, { 200, noteOn (50, 90) }, { 300, noteOff (50) } },
           "--do-not-release");
    // The bass from key 48 is not ended by its release at 100; it lasts until the next bass starts
    // at 200. The final off at 300 comes from the end of the file, not from the release.
    EXPECT_EQ (read ("bass.mid"), (Lines { "on 36 100 @0", "off 36 @200", "on 38 90 @200", "off 38 @300" }));

    // A key held by the pedal at the end ends there too.
    route ({ { 0, noteOn (48, 100) }, { 10, pedal (true) }, { 20, noteOff (48) }, { 30, controller (7, 1) } });
    // The key released at 20 under the pedal is still held at 30, the last message, so the file
    // ends it there.
    EXPECT_EQ (read ("bass.mid"), (Lines { "on 36 100 @0", "cc 7 1 @30", "off 36 @30" }));
}

TEST_F (RouteCommand, FailuresWriteNeitherFile)
{
    // One valid input is written once and reused by every case.
    const auto good = input ({ { 0, noteOn (48, 100) } });
    dir.getChildFile ("bad.mid").replaceWithText ("MThd nonsense");
    const auto bad = dir.getChildFile ("bad.mid").getFullPathName().quoted();
    const auto bass = path ("bass.mid"), other = path ("other.mid");

    // Status 1 marks input or output file problems and status 2 marks bad arguments; message is a
    // fragment the error text must contain.
    const struct
    {
        juce::String arguments;
        int status;
        const char* message;
    } cases[] = {
        { path ("missing.mid") + " " + bass + " " + other, 1, "missing.mid" },
        { bad + " " + bass + " " + other, 1, "bad.mid" },
        { good + " " + bass + " " + path ("no-folder/other.mid"), 1, "other.mid" },
        { good + " " + bass + " " + bass, 2, "two different files" },
        { good + " " + bass, 2, "missing" },
        { good + " " + bass + " " + other + " --bass-channel 1.5", 2, "--bass-channel" },
        { good + " " + bass + " " + other + " --other-channel x", 2, "--other-channel" },
        { good + " " + bass + " " + other + " --filter-channel 17", 2, "--filter-channel" },
        { good + " " + bass + " " + other + " --range 60-40", 2, "--range" },
        { good + " " + bass + " " + other + " --range 0-128", 2, "--range" },
        { good + " " + bass + " " + other + " --range 40", 2, "--range" },
        { good + " " + bass + " " + other + " --octave 6", 2, "--octave" },
        { good + " " + bass + " " + other + " --rate 44100", 2, "--rate" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        const auto result = runCli ("route " + c.arguments);
        EXPECT_EQ (result.status, c.status);
        EXPECT_TRUE (result.err.contains (c.message)) << result.err;
        // The whole error, less trailing whitespace, must be a single line.
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "one line";
        // No case may leave either output behind, even when only the other path is unwritable and
        // the bass path is fine.
        EXPECT_FALSE (dir.getChildFile ("bass.mid").exists());
        EXPECT_FALSE (dir.getChildFile ("other.mid").exists());
    }
}
