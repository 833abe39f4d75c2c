// Hostile and unusual MIDI input files, through fx end to end.

#include "CliRunner.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
struct MidiInput : ::testing::Test
{
    // Each test gets its own folder. createTempFile gives a fresh name, SetUp makes a folder under
    // that name, and TearDown removes it with everything the runs wrote into it.
    juce::File dir = juce::File::createTempFile ("midiin");

    void SetUp() override { dir.createDirectory(); }
    void TearDown() override { dir.deleteRecursively(); }

    // The full path is quoted so that it can go into a command line as one argument, even if the
    // temporary folder's path holds spaces.
    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName().quoted(); }

    /** A type-0 file whose one track holds these event bytes (each with its delta time). */
    juce::File writeTrack (const juce::String& name, const juce::MemoryBlock& events) const
    {
        // The whole file is built in memory and then written in one call, so the file on disk is
        // always complete.
        juce::MemoryOutputStream file;
        file.write ("MThd", 4);
        // Header chunk: a length of 6, then format 0, one track, and a division of 480 ticks per
        // quarter note.
        file.writeIntBigEndian (6);
        file.writeShortBigEndian (0);
        file.writeShortBigEndian (1);
        file.writeShortBigEndian (480);
        file.write ("MTrk", 4);
        // The track length counts the given events plus the 4 closing bytes written below. If
        // those bytes changed in size, the length would have to change with them, or the reader
        // would find the track cut short or overlong.
        file.writeIntBigEndian (static_cast<int> (events.getSize()) + 4);
        file << events;
        file.write ("\0\xff\x2f\0", 4);
        const auto target = dir.getChildFile (name);
        target.replaceWithData (file.getData(), file.getDataSize());
        return target;
    }
};
} // namespace

// Each case feeds fx a damaged data file. It expects status 1, an error that names the fault, and
// nothing written.
TEST_F (MidiInput, MalformedFilesAreRefused)
{
    struct Case
    {
        const char* file;
        const char* mentions;
    };
    const Case cases[] = {
        { "midi/header-short.mid", "header is shorter than 6 bytes" },
        { "midi/tempo-zero.mid", "tempo of 0" },
        { "midi/tempo-short.mid", "tempo event of 2 bytes" },
        { "midi/smpte-23.mid", "invalid division" },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli ("fx " + dataFile (c.file) + " " + path ("out.mid"));
        EXPECT_EQ (result.status, 1) << c.file;
        EXPECT_TRUE (result.err.contains (c.mentions)) << c.file << ": " << result.err;
        // After trailing white space is trimmed, no newline may remain, so the error is exactly
        // one line.
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << c.file << ": " << result.err;
        // The refusal must come before the output is opened, so out.mid must not even exist empty.
        EXPECT_FALSE (dir.getChildFile ("out.mid").exists()) << c.file;
    }
}

TEST_F (MidiInput, LegalVariantsReadLikeThePlainFile)
{
    // The plain one-key file gives the reference output that the legal variant below must match
    // byte for byte.
    ASSERT_EQ (runCli ("fx " + dataFile ("midi/one-key-60.mid") + " " + path ("plain.mid")).status, 0);

    // A header longer than 6 bytes: the extra bytes are passed over.
    const auto longer = runCli ("fx " + dataFile ("midi/header-long.mid") + " " + path ("long.mid"));
    ASSERT_EQ (longer.status, 0) << longer.err;
    EXPECT_TRUE (dir.getChildFile ("long.mid").hasIdenticalContentTo (dir.getChildFile ("plain.mid")));

    const auto smpte = runCli ("fx " + dataFile ("midi/smpte-25.mid") + " " + path ("smpte.mid"));
    ASSERT_EQ (smpte.status, 0) << smpte.err;
    // The SMPTE-timed file is accepted, and fx's summary on stdout reports its event count.
    EXPECT_TRUE (smpte.out.contains ("2 events")) << smpte.out;
}

TEST_F (MidiInput, WhatIsNoRegularFileOrTooLargeIsRefusedUnread)
{
    dir.getChildFile ("folder.mid").createDirectory();
    juce::File huge = dir.getChildFile ("huge.mid");
    {
        juce::FileOutputStream out (huge);
        out.write ("MThd", 4);
        // The position is 17 × 1024 × 1024 bytes, so the file ends one byte past 17 MiB. That is
        // above the 16 MB limit, yet it takes almost no disk.
        out.setPosition (17 * 1024 * 1024); // sparse: nothing is written in between
        out.writeByte (0);
    }

    struct Case
    {
        juce::String input;
        const char* mentions;
    };
    // /dev/zero never ends, so a reader that tried to load it would never finish. It has to be
    // refused by its kind alone, the folder by its kind, and huge.mid by its size.
    const Case cases[] = {
        { "/dev/zero", "not a regular file" },
        { path ("folder.mid"), "folder" },
        { path ("huge.mid"), "larger than 16 MB" },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli ("fx " + c.input + " " + path ("out.mid"));
        EXPECT_EQ (result.status, 1) << c.input;
        EXPECT_TRUE (result.err.contains (c.mentions)) << c.input << ": " << result.err;
        EXPECT_FALSE (dir.getChildFile ("out.mid").exists()) << c.input;
    }
}

TEST_F (MidiInput, RunningOutOfMemoryIsOneLine)
{
    // A million and a half keys, one tick apart: more than 100 MB of address
    // space holds, while a small file plays within it.
    juce::MemoryOutputStream events;
    // The first event is 4 bytes: a zero delta, a status byte and two data bytes. Each repeat
    // below is 3 bytes: a delta of one tick and two data bytes that reuse that status. The track
    // is about 4.5 MB.
    events.write ("\x00\x90\x3c\x64", 4);
    for (int i = 0; i < 1500000; ++i)
        events.write ("\x01\x3c\x64", 3); // running status
    writeTrack ("many.mid", events.getMemoryBlock());

    // ulimit -v counts kilobytes, so the cap is about 100 MB of virtual memory for the run.
    const juce::String limit = "ulimit -v 100000; ";
    // Under the same cap the small file must still convert. This shows that a failure of the big
    // run comes from its size, not from the cap itself.
    ASSERT_EQ (runCli ("fx " + dataFile ("midi/one-key-60.mid") + " " + path ("small.mid"), limit).status, 0);

    const auto result = runCli ("fx " + path ("many.mid") + " " + path ("out.mid"), limit);
    EXPECT_EQ (result.status, 1) << result.err;
    EXPECT_TRUE (result.err.contains ("out of memory")) << result.err;
    // Running out of memory must still end as a single line of error, not a crash or a trace.
    EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << result.err;
    EXPECT_FALSE (dir.getChildFile ("out.mid").exists());
}

// All 50,000 note events have a zero delta, so every one falls at tick 0 and into one processing
// block. The keys cycle through 30..89.
TEST_F (MidiInput, ManyEventsAtOneTimeFailFast)
{
    juce::MemoryBlock events;
    for (int i = 0; i < 50000; ++i)
    {
        const char bytes[] = { 0, '\x90', static_cast<char> (30 + i % 60), 100 };
        events.append (bytes, 4);
    }
    writeTrack ("crowd.mid", events);

    const auto result = runCli ("fx " + path ("crowd.mid") + " " + path ("out.mid"));
    EXPECT_EQ (result.status, 1) << result.err;
    EXPECT_TRUE (result.err.contains ("events in one block")) << result.err;
    EXPECT_FALSE (dir.getChildFile ("out.mid").exists());
}
