// The settings file across a start and a shutdown of the application: the
// defaults of a first start, every key written back and read again, and
// settings files that are malformed, hostile or cannot be written.

#include "AppTestSupport.h"

#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace fondline;

namespace
{
// Every run in a test reads and writes the same settings file in home, because the fixture's
// members live for the whole test while each run makes its own application.
struct ApplicationSettingsTest : ::testing::Test
{
    /** One run of the application: started, then shut down. */
    template <typename Change> void run (Change&& change)
    {
        // A fresh application each run, so a later run sees only what an earlier one wrote to the
        // settings file and nothing left over in memory.
        TestApplication app;
        app.initialise ({});
        // Whatever change sets here, after initialise has loaded the settings, is what shutdown
        // then writes back.
        change (app);
        app.shutdown();
    }

    void run()
    {
        // A start and shutdown with nothing changed, for tests where only the file before and
        // after matters.
        run ([] (TestApplication&) {});
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryHome home;
};

// The fifteen keys a shutdown writes; "lowest_note" and "lowestNote" are two different keys, and
// the spelling "chanel" is the key as stored.
const juce::StringArray allKeys {
    "audioDeviceState", "filter_midi_chanel", "midi_chanel",    "filter_midi_range", "highest_note", "lowest_note",
    "channelFondline",  "channelNoFondline",  "moFondlineName", "moNoFondlineName",  "tone",         "toneIsMidiOut",
    "octaveTranspose",  "lowestNote",         "doNotRelease"
};
} // namespace

TEST_F (ApplicationSettingsTest, FirstStartHasTheDefaultsAndShutdownWritesEveryKey)
{
    // No settings file exists yet, so every value checked here is a default.
    run (
        [] (TestApplication& app)
        {
            auto& processor = *app.getProcessor();
            EXPECT_FALSE (processor.midiInFilter.filterMidiChannel);
            EXPECT_EQ (processor.midiInFilter.midiChannel, 1);
            EXPECT_FALSE (processor.midiInFilter.filterMidiRange);
            EXPECT_EQ (processor.midiInFilter.rangeLowestNote, 0);
            EXPECT_EQ (processor.midiInFilter.rangeHighestNote, 127);
            EXPECT_EQ (app.channelFondline.load(), 1);
            EXPECT_EQ (app.channelNoFondline.load(), 1);
            EXPECT_EQ (app.midiOut.bass, nullptr);
            EXPECT_EQ (app.midiOut.otherNotes, nullptr);
            EXPECT_EQ (processor.currentTone(), Tone::builtInSynthesizer);
            EXPECT_EQ (processor.patch.programName, "Heavy Bass Guitar");
            EXPECT_EQ (processor.currentSettings().octaveTranspose, 0);
            EXPECT_EQ (processor.currentSettings().lowestNote, 40);
            EXPECT_FALSE (processor.currentSettings().doNotRelease);
        });

    const auto written = home.readSettings();
    auto keys = written.getAllKeys();
    // Both lists are sorted before they are compared, so the test does not depend on the order in
    // which the file lists its keys.
    keys.sort (false);
    auto expected = allKeys;
    expected.sort (false);
    EXPECT_EQ (keys, expected);
    // Values are written as text: channel 1 becomes "1", and the false of toneIsMidiOut becomes
    // "0".
    EXPECT_EQ (written["midi_chanel"], "1");
    EXPECT_EQ (written["highest_note"], "127");
    EXPECT_EQ (written["tone"], "Heavy Bass Guitar");
    EXPECT_EQ (written["lowestNote"], "40");
    EXPECT_EQ (written["toneIsMidiOut"], "0");
}

TEST_F (ApplicationSettingsTest, EveryKeyRoundTripsThroughAShutdownAndANewStart)
{
    run (
        [] (TestApplication& app)
        {
            auto& processor = *app.getProcessor();
            processor.midiInFilter.filterMidiChannel = true;
            processor.midiInFilter.midiChannel = 5;
            processor.midiInFilter.filterMidiRange = true;
            processor.midiInFilter.rangeLowestNote = 36;
            processor.midiInFilter.rangeHighestNote = 60;
            app.channelFondline = 3;
            app.channelNoFondline = 16;
            app.moFondlineName = "Bass Synth Port";
            app.moNoFondlineName = "Piano Port";
            // The built-in tone is loaded before the switch to MIDI output, so that the file can
            // later be checked for still naming it.
            processor.load ("Violin");
            processor.requestTone (Tone::midiOutput);
            processor.requestOctaveTranspose (2);
            // 18 is asked for, but 53 is read back at the next start: the test pins the value the
            // processor settles on, not the one requested.
            processor.requestLowestNote (18);
            processor.requestDoNotRelease (true);
        });

    // A second, separate application reading the file the first one's shutdown wrote.
    run (
        [] (TestApplication& app)
        {
            auto& processor = *app.getProcessor();
            EXPECT_TRUE (processor.midiInFilter.filterMidiChannel);
            EXPECT_EQ (processor.midiInFilter.midiChannel, 5);
            EXPECT_TRUE (processor.midiInFilter.filterMidiRange);
            EXPECT_EQ (processor.midiInFilter.rangeLowestNote, 36);
            EXPECT_EQ (processor.midiInFilter.rangeHighestNote, 60);
            EXPECT_EQ (app.channelFondline.load(), 3);
            EXPECT_EQ (app.channelNoFondline.load(), 16);
            // The devices are absent here: the names are kept all the same.
            EXPECT_EQ (app.moFondlineName, "Bass Synth Port");
            EXPECT_EQ (app.moNoFondlineName, "Piano Port");
            EXPECT_EQ (processor.currentTone(), Tone::midiOutput);
            EXPECT_EQ (processor.currentSettings().octaveTranspose, 2);
            EXPECT_EQ (processor.currentSettings().lowestNote, 53);
            EXPECT_TRUE (processor.currentSettings().doNotRelease);
        });

    // The run in MIDI output loaded no built-in tone: the one chosen before stays.
    EXPECT_EQ (home.readSettings()["tone"], "Violin");
    // "1" for MIDI output, against the "0" the first start writes.
    EXPECT_EQ (home.readSettings()["toneIsMidiOut"], "1");
}

TEST_F (ApplicationSettingsTest, OutOfRangeValuesAreMendedOrKeptAsTheFilterNeedsThem)
{
    struct Case
    {
        const char* key;
        const char* stored;
        // The value read after shutdown shows how the loaded value was treated: mended to a
        // default, or kept as stored.
        const char* loaded; // as the next shutdown writes it back
    };
    // For example, channelFondline "17" and "x" both come back as "1", lowestNote "-4" and "abc"
    // both come back as "40", while midi_chanel "0" and "99" and highest_note "200" are kept
    // unchanged.
    const Case cases[] = {
        { "channelFondline", "17", "1" }, { "channelNoFondline", "-3", "1" }, { "midi_chanel", "0", "0" },
        { "highest_note", "200", "200" }, { "toneIsMidiOut", "9", "0" },      { "octaveTranspose", "77", "0" },
        { "lowestNote", "-4", "40" },     { "lowestNote", "abc", "40" },      { "channelFondline", "x", "1" },
        { "midi_chanel", "99", "99" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.stored);
        // Each case stores only its one key; every other key starts from its default.
        juce::StringPairArray values;
        values.set (c.key, c.stored);
        home.writeSettings (values);

        // The value is loaded at start and written back at shutdown, so reading it afterwards
        // shows what was loaded.
        run();
        EXPECT_EQ (home.readSettings()[c.key], c.loaded);
    }
}

TEST_F (ApplicationSettingsTest, AFileThatIsNotXmlOrAGarbageDeviceStateStartsWithDefaultsAndIsReplacedWhole)
{
    // Three bad files: bytes that are not XML; a device state with nonsense values together with a
    // lowest_note that is no number; and a PROPERTIES element that is never closed.
    const juce::String garbage[] = { "\x01\x02 this is not a settings file <<<",
                                     "<PROPERTIES><VALUE name=\"audioDeviceState\" val=\"&lt;DEVICESETUP "
                                     "deviceType=&quot;nonsense&quot; audioDeviceBufferSize=&quot;-5&quot; "
                                     "audioDeviceRate=&quot;1e99&quot;/&gt;\"/><VALUE name=\"lowest_note\" "
                                     "val=\"&lt;&lt;\"/></PROPERTIES>",
                                     "<PROPERTIES><VALUE name=\"audioDeviceState\"><DEVICESETUP><MIDIINPUT/>"
                                     "</DEVICESETUP></VALUE>" };

    for (const auto& text : garbage)
    {
        SCOPED_TRACE (text);
        home.settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (home.settingsFile().replaceWithText (text));
        // The file's inode before the run, compared with the one after to tell whether the file
        // was replaced or rewritten in place.
        struct stat before
        {
        };
        ::stat (home.settingsFile().getFullPathName().toRawUTF8(), &before);

        // A ASSERT or EXPECT inside this lambda ends only the lambda, never the loop.
        run ([] (TestApplication& app) { EXPECT_EQ (app.getProcessor()->patch.programName, "Heavy Bass Guitar"); });

        // A clean file, written beside the old one and renamed over it: a new
        // file, not the old one rewritten in place, and no temporary left.
        EXPECT_EQ (home.readSettings().size(), allKeys.size());
        struct stat after
        {
        };
        ::stat (home.settingsFile().getFullPathName().toRawUTF8(), &after);
        // Different inodes mean that a new file took the old one's name.
        EXPECT_NE (before.st_ino, after.st_ino);
        // findFiles counts only files, so a count of one means no temporary was left beside the
        // settings file.
        EXPECT_EQ (home.settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    }
}

TEST_F (ApplicationSettingsTest, ASettingsFileThatCannotBeWrittenIsNotFatal)
{
    // The settings folder's name is taken by a file, so it cannot be created.
    ASSERT_TRUE (home.folder.getChildFile (".Fondline").replaceWithText ("in the way"));

    // The first run's save fails; the second run must still start, and with the default of 40.
    run();
    run ([] (TestApplication& app) { EXPECT_EQ (app.getProcessor()->currentSettings().lowestNote, 40); });

    // The file that is in the way is neither removed nor overwritten.
    EXPECT_EQ (home.folder.getChildFile (".Fondline").loadFileAsString(), "in the way");
}

TEST_F (ApplicationSettingsTest, AToneThatNamesNoPatchStartsWithTheDefaultToneAndSavesIt)
{
    // "0" is the built-in tone and "1" is MIDI output; in both cases the unknown patch name is
    // replaced by the default in the file.
    for (const char* toneType : { "0", "1" })
    {
        SCOPED_TRACE (toneType);
        home.writeSettings (juce::StringPairArray (
            [&]
            {
                juce::StringPairArray values;
                values.set ("tone", "No Such Patch");
                values.set ("toneIsMidiOut", toneType);
                return values;
            }()));

        run (
            [toneType] (TestApplication& app)
            {
                // Only a built-in tone has a patch and an editor box to check.
                if (juce::String (toneType) == "0")
                {
                    EXPECT_EQ (app.getProcessor()->patch.programName, "Heavy Bass Guitar");
                    // If the active editor is not a BassEditor, dynamic_cast yields null, and
                    // ASSERT_NE then leaves only the lambda.
                    auto* editor = dynamic_cast<BassEditor*> (app.getProcessor()->getActiveEditor());
                    ASSERT_NE (editor, nullptr);
                    EXPECT_EQ (editor->toneBox->getText(), "Heavy Bass Guitar");
                }
            });
        EXPECT_EQ (home.readSettings()["tone"], "Heavy Bass Guitar");
    }
}

TEST_F (ApplicationSettingsTest, TemporaryFilesLeftByAKilledSaveAreRemovedAtTheNextStart)
{
    // The first run creates the settings folder, so the leftovers can be placed in it.
    run();
    const auto folder = home.settingsFile().getParentDirectory();
    // One hour old: old enough to count as abandoned, unlike the file whose time is left as it is.
    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    struct Leftover
    {
        const char* name;
        bool isOld;
        bool removed;
    };
    // Each row gives the file's name, whether it is made old, and whether the next start must
    // remove it.
    const Leftover leftovers[] = {
        { "Fondline_temp1a2b3c4d.settings", true, true },
        { "Fondline_tempffffffff.settings", true, true },
        { ".Fondline_external_plugin_state_information_temp0badf00d", true, true },
        { "Fondline_temp12345678.settings", false, false }, // another instance may be saving it now
        { "Fondline_temp_notes.settings", true, false },    // not a name a save makes
        { "Fondline.settings.bak", true, false },
    };
    for (const auto& leftover : leftovers)
    {
        const auto file = folder.getChildFile (leftover.name);
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES/>"));
        if (leftover.isOld)
            file.setLastModificationTime (old);
    }

    // The removal happens during this start; the loop then checks each name against its row.
    run();
    for (const auto& leftover : leftovers)
        EXPECT_EQ (folder.getChildFile (leftover.name).exists(), ! leftover.removed) << leftover.name;
}
