/*
 * Runs the fondline-cli fx command end to end on small MIDI files and checks the bass track it
 * writes. The track is read back with MidiPerformance, and each event's time is turned into the
 * nearest tick. A fixture gives every test a scratch folder, created before and deleted after it,
 * so the failure cases can check that nothing was written. The tests also cover options, tempo
 * changes, events sharing a tick, one-line errors with status 1 or 2, the piano-roll picture, and
 * the help and version text. A last test feeds random and mutated bytes to MidiPerformance::parse.
 */
#include "CliRunner.h"

#include "tools/MidiPerformance.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <random>

using namespace fondline;

namespace
{
/** A scratch folder removed after each test. */
struct FxCommand : ::testing::Test
{
    juce::TemporaryFile folder;
    // dir is initialised from folder, which works because members are built in declaration order
    // and folder is declared first.
    juce::File dir = folder.getFile();

    void SetUp() override { dir.createDirectory(); }
    void TearDown() override { dir.deleteRecursively(); }

    // Paths are quoted because they are pasted into a shell command.
    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName().quoted(); }

    /** The output file's bass track as "tick on|off note [velocity]" lines,
        read in file order (JUCE's reader would put note-offs first on a tick). */
    std::vector<std::string> bassTrack (const char* name, juce::MidiFile* whole = nullptr) const
    {
        const auto file = dir.getChildFile (name);
        // When asked, the file is also parsed by juce::MidiFile, so the caller can check its
        // header and tracks.
        if (whole != nullptr)
        {
            juce::FileInputStream stream (file);
            EXPECT_TRUE (whole->readFrom (stream, false));
        }

        juce::String error;
        const auto written = MidiPerformance::read (file, error);
        EXPECT_TRUE (written.has_value()) << error;
        std::vector<std::string> lines;
        // The failed read was already reported. An empty list makes the caller's comparison fail
        // as well.
        if (! written)
            return lines;

        for (const auto& event : written->events)
        {
            const auto& m = event.message;
            juce::String line;
            // Seconds go back to ticks through the written file's own tempo map, rounded to the
            // nearest tick.
            line << static_cast<int> (written->tempoMap.nearestTick (event.seconds))
                 << (m.isNoteOn() ? " on " : " off ") << m.getNoteNumber();
            if (m.isNoteOn())
                line << " " << m.getVelocity();
            lines.push_back (line.toStdString());
        }
        return lines;
    }
};

using Lines = std::vector<std::string>;
} // namespace

TEST_F (FxCommand, DemoChordsBecomeABassLine)
{
    // With default settings each chord's lowest key sounds one octave lower; for example, 48
    // becomes 36.
    const auto result = runCli ("fx " + dataFile ("../../examples/demo-chords.mid") + " " + path ("bass.mid"));
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (result.out.contains ("bass.mid"));

    juce::MidiFile file;
    EXPECT_EQ (bassTrack ("bass.mid", &file),
               (Lines { "0 on 36 90", "1860 off 36",    // C major, lowest key 48
                        "1920 on 41 90", "3780 off 41", // F major rolled from 53
                        "3840 on 43 90", "4770 off 43", // G7
                        "4800 on 31 90", "5730 off 31", // G7 over 43: 43 - 12
                        "5760 on 33 90", "7670 off 33", // A minor, held by the pedal until it lifts
                        "7680 on 36 100", "11520 off 36" }));
    EXPECT_EQ (file.getTimeFormat(), 480);
    ASSERT_EQ (file.getNumTracks(), 2);
    int tempoAndSignature = 0;
    for (const auto* holder : *file.getTrack (0))
        tempoAndSignature += holder->message.isTempoMetaEvent() || holder->message.isTimeSignatureMetaEvent();
    EXPECT_EQ (tempoAndSignature, 2);
}

TEST_F (FxCommand, SettingsFromTheCommandLine)
{
    // 60 with "-3" and lowest "C0": 60 - 24 = 36 may sound, so the MIDI bass is 24.
    const auto result = runCli ("fx " + dataFile ("midi/one-key-60.mid") + " " + path ("a.mid")
                                + " --octave 3 --lowest C0 --rate 48000 --block 64");
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (bassTrack ("a.mid"), (Lines { "0 on 24 100", "480 off 24" }));

    // With the default octave of 1, key 60 gives 60 - 12 = 48.
    ASSERT_EQ (runCli ("fx " + dataFile ("midi/one-key-60.mid") + " " + path ("b.mid") + " --do-not-release").status,
               0);
    EXPECT_EQ (bassTrack ("b.mid"), (Lines { "0 on 48 100", "480 off 48" }))
        << "do not release keeps it sounding to the end of the file, where it ends";
}

TEST_F (FxCommand, TempoChangesMapSamplesBackToTicks)
{
    // 96 ticks per quarter; 120 bpm, then 60 bpm from tick 192 (1 s);
    // keys at ticks 0, 192 and 288 (2 s), each released 48 ticks later.
    const auto result = runCli ("fx " + dataFile ("midi/tempo-change.mid") + " " + path ("t.mid") + " --rate 44100");
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (bassTrack ("t.mid"),
               (Lines { "0 on 36 100", "48 off 36", "192 on 38 100", "240 off 38", "288 on 40 100", "336 off 40" }));
}

TEST_F (FxCommand, EventsOnOneTickKeepFileOrderAcrossTracks)
{
    // Track 1 strikes 48 and releases it on the same tick (a zero-length
    // note); track 2 strikes 55 on that tick too, and re-strikes it on the
    // tick where it releases it.
    const auto result = runCli ("fx " + dataFile ("midi/same-tick.mid") + " " + path ("s.mid"));
    // Within one tick the output keeps the order the events arrived in, so the zero-length note is
    // a note-on followed by its note-off.
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (bassTrack ("s.mid"),
               (Lines { "0 on 36 100", "0 off 36", "0 on 43 90", "480 off 43", "480 on 43 90", "960 off 43" }));
}

TEST_F (FxCommand, FailuresGiveOneLineTheirStatusAndNoOutputFile)
{
    struct Case
    {
        const char* what;
        juce::String arguments;
        int status;
        const char* mentions;
    };
    // Status 1 marks a failure reading or writing files; status 2 marks a bad command line.
    const auto good = dataFile ("midi/one-key-60.mid");
    const auto out = path ("out.mid");
    const std::vector<Case> cases {
        { "missing input", "fx " + path ("absent.mid") + " " + out, 1, "absent.mid" },
        { "not MIDI", "fx " + dataFile ("midi/not-midi.mid") + " " + out, 1, "not-midi.mid" },
        { "truncated track", "fx " + dataFile ("midi/truncated.mid") + " " + out, 1, "truncated.mid" },
        { "type 2", "fx " + dataFile ("midi/type2.mid") + " " + out, 1, "type 2" },
        { "header without tracks", "fx " + dataFile ("midi/no-tracks.mid") + " " + out, 1, "no tracks" },
        { "unwritable output", "fx " + good + " " + path ("missing-folder/out.mid"), 1, "out.mid" },
        { "unknown option", "fx " + good + " " + out + " --loud", 2, "--loud" },
        { "octave out of range", "fx " + good + " " + out + " --octave 6", 2, "--octave" },
        { "octave not a number", "fx " + good + " " + out + " --octave two", 2, "--octave" },
        { "unknown lowest note", "fx " + good + " " + out + " --lowest G1", 2, "--lowest" },
        { "rate out of range", "fx " + good + " " + out + " --rate 0", 2, "--rate" },
        { "block out of range", "fx " + good + " " + out + " --block 0", 2, "--block" },
        { "missing value", "fx " + good + " " + out + " --block", 2, "--block" },
        { "missing output", "fx " + good, 2, "OUT.mid" },
        { "unknown subcommand", "fix " + good + " " + out, 2, "fix" },
        { "picture in a missing folder", "fx " + good + " " + out + " --picture " + path ("missing-folder/roll.png"), 1,
          "roll.png" },
        { "picture over the output", "fx " + good + " " + out + " --picture " + out, 2, "out.mid" },
    };

    for (const auto& c : cases)
    {
        const auto result = runCli (c.arguments);
        EXPECT_EQ (result.status, c.status) << c.what;
        // Standard error must be a single line, after trimming, that names the offending file,
        // option or problem.
        EXPECT_EQ (juce::StringArray::fromLines (result.err.trimEnd()).size(), 1) << c.what << ": " << result.err;
        EXPECT_TRUE (result.err.contains (c.mentions)) << c.what << ": " << result.err;
        // The scratch folder must still be empty: a failing command leaves behind neither the MIDI
        // file nor the picture.
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
    }
}

TEST_F (FxCommand, PictureShowsTheBassLineUnderThePlayedKeys)
{
    const auto result = runCli ("fx " + dataFile ("../../examples/demo-chords.mid") + " " + path ("bass.mid")
                                + " --picture " + path ("roll.png"));
    ASSERT_EQ (result.status, 0) << result.err;
    EXPECT_TRUE (dir.getChildFile ("bass.mid").existsAsFile());

    const auto picture = juce::ImageFileFormat::loadFrom (dir.getChildFile ("roll.png"));
    ASSERT_TRUE (picture.isValid());
    // About 13 s of chords at 80 pixels a second, C0 up to the chords' top.
    EXPECT_GT (picture.getWidth(), 900);
    EXPECT_LT (picture.getWidth(), 1300);
    EXPECT_GT (picture.getHeight(), 100);

    // Below the legend: in every column the bass (orange) lies under the keys (blue).
    constexpr int legendHeight = 24;
    int bassColumns = 0;
    for (int x = 0; x < picture.getWidth(); ++x)
    {
        // Image y grows downward, so lowestKey ends as the bottom-most blue pixel and highestBass
        // as the top-most orange one. The values -1 and the image height mean none was found.
        int lowestKey = -1, highestBass = picture.getHeight();
        for (int y = legendHeight; y < picture.getHeight(); ++y)
        {
            const auto pixel = picture.getPixelAt (x, y);
            // Pixels that fit neither pair of channel limits, such as the background, are ignored.
            if (pixel.getBlue() > 150 && pixel.getRed() < 100)
                lowestKey = y;
            else if (pixel.getRed() > 150 && pixel.getBlue() < 60)
                highestBass = std::min (highestBass, y);
        }
        if (highestBass < picture.getHeight())
        {
            ++bassColumns;
            // In each column that has bass, the keys must sit higher on screen. A column with no
            // keys passes, since -1 is above every row.
            EXPECT_LT (lowestKey, highestBass) << "column " << x;
        }
    }
    // More than half the columns must show bass, so an empty or very short bass line fails.
    EXPECT_GT (bassColumns, picture.getWidth() / 2);
}

TEST_F (FxCommand, HelpListsEveryOptionWithItsDefault)
{
    const auto result = runCli ("fx --help");
    EXPECT_EQ (result.status, 0);
    for (const char* text : { "--octave", "(default 1)", "--lowest", "(default E0)", "--do-not-release", "--rate",
                              "(default 44100)", "--block", "(default 512)", "--picture" })
        EXPECT_TRUE (result.out.contains (text)) << text;

    EXPECT_EQ (runCli ("--help").status, 0);
    // No arguments at all is a usage error, status 2.
    EXPECT_EQ (runCli ("").status, 2);

    const auto version = runCli ("--version");
    EXPECT_EQ (version.status, 0);
    // String-literal concatenation joins the program name and the FONDLINE_VERSION macro.
    EXPECT_EQ (version.out.trim(), "fondline-cli " FONDLINE_VERSION);
}

TEST (MidiFileFuzz, RandomAndMutatedFilesNeverCrashTheReader)
{
    juce::MemoryBlock valid;
    juce::File (FONDLINE_TEST_DATA_DIR).getChildFile ("midi/tempo-change.mid").loadFileAsData (valid);
    // The fixed seed means any failing round can be replayed.
    std::mt19937 random (7);

    for (int round = 0; round < 20000; ++round)
    {
        juce::MemoryBlock bytes = valid;
        // Every fourth round is up to 199 random bytes; the other rounds start from the valid
        // file.
        if (round % 4 == 0)
        {
            bytes.setSize (random() % 200);
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = static_cast<char> (random());
        }
        else
        {
            // One to four random bytes are overwritten. In about one round in three the result is
            // then cut to a random length between 0 and its full size.
            for (int m = 0, n = 1 + static_cast<int> (random() % 4); m < n; ++m)
                bytes[random() % bytes.getSize()] = static_cast<char> (random());
            if (random() % 3 == 0)
                bytes.setSize (random() % (bytes.getSize() + 1));
        }

        juce::String error;
        const auto performance = MidiPerformance::parse (bytes.getData(), bytes.getSize(), error);
        if (! performance)
        {
            // A rejected file must come with a message.
            ASSERT_TRUE (error.isNotEmpty());
            continue;
        }

        for (const auto& event : performance->events)
            ASSERT_TRUE (event.seconds >= 0.0 && event.seconds <= MidiPerformance::maxSeconds);
    }
}
