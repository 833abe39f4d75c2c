// The application's editor: its controls, the tone box, and every handler
// reaching the processor (at the end of the next block while audio runs, at
// once while it does not).
#include "EditorTestSupport.h"

#include "app/StandaloneBassProcessor.h"
#include "tests/synth/PatchTestSupport.h"

#include <functional>

using namespace fondline;

namespace
{
using Processor = StandaloneBassProcessor;

/** A processor with the application's defaults, in a home folder of its own
    (so that only the user patches a test writes are listed). */
struct EditorTest : ::testing::Test
{
    std::unique_ptr<Processor> makeProcessor (Tone tone = Tone::builtInSynthesizer, const juce::String& patch = {})
    {
        // Only the tone and the patch name vary between tests; every other constructor argument is
        // fixed here.
        return std::make_unique<Processor> (true, true, patch, tone, 0, 40, nullptr, false);
    }

    static std::unique_ptr<BassEditor> editorOf (Processor& processor)
    {
        // createEditor hands ownership to the caller, and the unique_ptr takes it. The cast yields
        // null if the editor is not a BassEditor, which the first test checks.
        return std::unique_ptr<BassEditor> (dynamic_cast<BassEditor*> (processor.createEditor()));
    }

    // Built with the fixture, so the home folder is in place before any test constructs a
    // processor and lists patches.
    ScopedUserDataFolder userData;
};

// Items read "id text". Ids follow the factory patch numbers, so the gaps are factory patches the
// box does not list.
const std::vector<std::string> factoryTones = { "1 Growl Bass FM",  "35 Bass Guitar",      "36 Long Warm Bass",
                                                "37 Big Blue Bass", "38 Fat Smooth Bass",  "39 Growl Bass",
                                                "40 FM superboost", "66 Heavy Bass Guitar" };

// The two choices that are not synthesizer tones come after every tone and have negative ids.
std::vector<std::string> withChoices (std::vector<std::string> tones)
{
    tones.push_back ("-1 MIDI Output");
    tones.push_back ("-2 External Plugin");
    return tones;
}
} // namespace

TEST_F (EditorTest, ControlsHaveTheirNamesPlacesAndItems)
{
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->hasEditor());
    auto editor = editorOf (*processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 750);
    EXPECT_EQ (editor->getHeight(), 155);

    struct Control
    {
        const char* name;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    const Control controls[] = {
        { "VOL", { 688, 8, 40, 112 }, true },
        { "tone box", { 432, 8, 216, 24 }, true },
        { "octave transpose box", { 588, 48, 60, 24 }, true },
        { "lowest note box", { 522, 88, 126, 24 }, true },
        { "EDIT", { 650, 21, 32, 16 }, false },
        { "new label", { 48, 8, 56, 24 }, false },
        { "do not release", { 343, 131, 150, 24 }, true },
        { "instrument message", { 12, 128, 325, 22 }, false },
    };
    // Children are matched by position, so their count and order must equal the table exactly.
    ASSERT_EQ (editor->getNumChildComponents(), (int)std::size (controls));
    for (int i = 0; i < (int)std::size (controls); ++i)
    {
        SCOPED_TRACE (controls[i].name);
        auto* child = editor->getChildComponent (i);
        EXPECT_EQ (child->getName(), controls[i].name);
        EXPECT_EQ (child->getBounds(), controls[i].bounds);
        EXPECT_EQ (child->isVisible(), controls[i].visible);
    }

    EXPECT_EQ (editor->pluginEditorButton->getButtonText(), "PLUGIN EDITOR");
    EXPECT_EQ (editor->doNotReleaseButton->getButtonText(), "do not release");
    EXPECT_EQ (itemsOf (*editor->octaveTransposeBox),
               (std::vector<std::string> { "1 -1", "2 -2", "3 -3", "4 -4", "5 -5" }));
    const auto lowest = itemsOf (*editor->lowestNoteBox);
    // 19 lowest-note items from B-1 to F1; the stored note is the id plus 34, for example id 6
    // (E0) is 40 and id 19 (F1) is 53.
    ASSERT_EQ (lowest.size(), 19u);
    EXPECT_EQ (lowest.front(), "1 B-1");
    EXPECT_EQ (lowest[5], "6 E0");
    EXPECT_EQ (lowest.back(), "19 F1");
    EXPECT_EQ (itemsOf (*editor->toneBox), withChoices (factoryTones));
    EXPECT_EQ (editor->numFactoryTones, 66);
    for (auto* box : { editor->toneBox.get(), editor->octaveTransposeBox.get(), editor->lowestNoteBox.get() })
        EXPECT_EQ (box->findColour (juce::ComboBox::buttonColourId), juce::Colour (0xff5050ff));

    // The processor's state, shown.
    EXPECT_EQ (editor->toneBox->getText(), "Heavy Bass Guitar");
    // The octave box shows the processor's value plus one as a negative number, for example stored
    // 0 shows "-1" and stored 2 shows "-3".
    EXPECT_EQ (editor->octaveTransposeBox->getText(), "-1");
    EXPECT_EQ (editor->lowestNoteBox->getText(), "E0");
    EXPECT_FALSE (editor->doNotReleaseButton->getToggleState());
    EXPECT_DOUBLE_EQ (editor->volumeSlider->getValue(), 1.0);
}

TEST_F (EditorTest, SettingsReachTheProcessorAtTheEndOfTheNextBlockOrAtOnce)
{
    struct Case
    {
        const char* what;
        Tone startTone;
        std::function<void (BassEditor&)> choose;
        std::function<bool (Processor&)> applied;
    };
    const Case cases[] = {
        { "octave -3", Tone::builtInSynthesizer,
          [] (BassEditor& e) { e.octaveTransposeBox->setSelectedId (3, juce::sendNotificationSync); },
          [] (Processor& p) { return p.currentSettings().octaveTranspose == 2; } },
        { "lowest C#1", Tone::builtInSynthesizer,
          [] (BassEditor& e) { e.lowestNoteBox->setSelectedId (15, juce::sendNotificationSync); },
          [] (Processor& p) { return p.currentSettings().lowestNote == 49; } },
        { "a built-in tone after MIDI output", Tone::midiOutput,
          [] (BassEditor& e) { e.toneBox->setSelectedId (35, juce::sendNotificationSync); },
          [] (Processor& p) { return p.currentTone() == Tone::builtInSynthesizer; } },
        { "MIDI Output", Tone::builtInSynthesizer,
          [] (BassEditor& e) { e.toneBox->setSelectedId (BassEditor::midiOutputId, juce::sendNotificationSync); },
          [] (Processor& p) { return p.currentTone() == Tone::midiOutput; } },
        { "do not release", Tone::builtInSynthesizer,
          [] (BassEditor& e) { e.doNotReleaseButton->setToggleState (true, juce::sendNotificationSync); },
          [] (Processor& p) { return p.currentSettings().doNotRelease; } },
    };

    // Every case runs twice: with audio prepared the change waits for the next block, and without
    // it the change applies at once.
    for (const bool audioRuns : { true, false })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + (audioRuns ? ", audio running" : ", audio stopped"));
            auto processor = makeProcessor (c.startTone);
            if (audioRuns)
                prepare (*processor);
            auto editor = editorOf (*processor);

            c.choose (*editor);
            // Every one of these handlers requests a note-off burst, whether or not audio runs.
            EXPECT_TRUE (processor->noteOffBurstPending());
            // The change is visible immediately only when audio is stopped.
            EXPECT_EQ (c.applied (*processor), ! audioRuns);
            if (audioRuns)
            {
                runBlock (*processor);
                EXPECT_TRUE (c.applied (*processor));
                // The block that applies the change also sends the pending burst.
                EXPECT_FALSE (processor->noteOffBurstPending());
            }
        }
    }
}

TEST_F (EditorTest, OnlyTheVolumeIsWrittenDirectlyEveryOtherSettingWaitsForTheNextBlocksBurst)
{
    auto processor = makeProcessor();
    prepare (*processor);
    auto editor = editorOf (*processor);

    editor->volumeSlider->setValue (0.5, juce::sendNotificationSync);
    // The slider's 0.5 is stored in the patch as 0.25; the fixture in
    // ShowsTheProcessorsToneAndSettings relies on the same pairing the other way.
    EXPECT_DOUBLE_EQ (processor->patch.volume, 0.25);
    EXPECT_FALSE (processor->noteOffBurstPending());

    editor->doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
    editor->toneBox->setSelectedId (BassEditor::midiOutputId, juce::sendNotificationSync);
    // The slider is disabled as soon as MIDI Output is chosen, before the block applies the tone
    // itself.
    EXPECT_FALSE (editor->volumeSlider->isEnabled());
    EXPECT_TRUE (processor->noteOffBurstPending());
    EXPECT_FALSE (processor->currentSettings().doNotRelease);
    EXPECT_EQ (processor->currentTone(), Tone::builtInSynthesizer);
    runBlock (*processor);
    EXPECT_TRUE (processor->currentSettings().doNotRelease);
    EXPECT_EQ (processor->currentTone(), Tone::midiOutput);

    // A built-in tone loads its patch and enables the volume again.
    editor->toneBox->setSelectedId (35, juce::sendNotificationSync);
    // A built-in tone's patch loads at once, even though the switch of tone still waits for the
    // next block.
    EXPECT_EQ (processor->patch.programName, "Bass Guitar");
    EXPECT_TRUE (editor->volumeSlider->isEnabled());
    EXPECT_FALSE (editor->pluginEditorButton->isVisible());
    runBlock (*processor);
    EXPECT_EQ (processor->currentTone(), Tone::builtInSynthesizer);
}

TEST_F (EditorTest, ShowsTheProcessorsToneAndSettings)
{
    struct Case
    {
        const char* what;
        Tone tone;
        juce::String programName;
        juce::String shown;
        bool volumeEnabled;
    };
    // A program name that matches no tone leaves the box with no selection: id 0 and empty text.
    const Case cases[] = {
        { "a factory tone", Tone::builtInSynthesizer, "Bass Guitar", "Bass Guitar", true },
        { "a saved tone that matches nothing", Tone::builtInSynthesizer, "Renamed Patch", "", true },
        { "MIDI output, shortly after opening", Tone::midiOutput, {}, "MIDI Output", false },
        { "an external instrument (none loaded)", Tone::externalInstrument, {}, "External Plugin", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor (c.tone);
        processor->patch.programName = c.programName;
        // Octave value 3 should show as "-4" and lowest note 53 as "F1", both with do not release
        // on.
        processor->setSettingsAtOnce ({ 3, 53, c.tone, true });
        processor->patch.volume = 0.25;

        auto editor = editorOf (*processor);
        editor->openInstrumentChooser = {}; // the chooser stays closed: no menu on the test display
        // Delivers pending messages so that updates posted to the message thread reach the editor
        // before the checks.
        deliverMessages();
        EXPECT_EQ (editor->toneBox->getText(), c.shown);
        EXPECT_EQ (editor->toneBox->getSelectedId() == 0, c.shown.isEmpty());
        EXPECT_EQ (editor->volumeSlider->isEnabled(), c.volumeEnabled);
        EXPECT_FALSE (editor->pluginEditorButton->isVisible());
        EXPECT_EQ (processor->currentTone(), c.tone);

        EXPECT_EQ (editor->octaveTransposeBox->getText(), "-4");
        EXPECT_EQ (editor->lowestNoteBox->getText(), "F1");
        EXPECT_TRUE (editor->doNotReleaseButton->getToggleState());
        EXPECT_DOUBLE_EQ (editor->volumeSlider->getValue(), 0.5);
    }
}

TEST_F (EditorTest, UserBassPatchesFollowTheFactoryTonesAndBadFilesAreSkipped)
{
    // User patches are listed in file order after the factory tones, with id 67 plus the file
    // index; only category 0 is listed, so the category 2 file takes no id and id 68 is skipped.
    userData.writeUserPatch (0, "PGNM \"My Bass\"\nCATG 0\nWVFM \"0\"\n");
    userData.writeUserPatch (1, "PGNM \"My Pad\"\nCATG 2\nWVFM \"0\"\n");
    userData.writeUserPatch (2, "PGNM \"Second Bass\"\nCATG 0\nWVFM \"sin(VCO1)\"\n");
    // A name chunk claiming far more bytes than the file has, then garbage.
    const uint8_t hostile[] = { 'P', 'G', 'N', 'M', 0xff, 0xff, 0xff, 0x7f, 'x', 0, 'C', 'A', 'T', 'G' };
    userData.writeUserPatchBytes (3, juce::MemoryBlock (hostile, sizeof (hostile)));
    // Behind the unreadable file: not reached by the scan.
    userData.writeUserPatch (4, "PGNM \"Hidden Bass\"\nCATG 0\nWVFM \"0\"\n");

    auto processor = makeProcessor();
    auto editor = editorOf (*processor);

    auto expected = factoryTones;
    expected.push_back ("67 My Bass");
    expected.push_back ("69 Second Bass");
    // The scan stops at the unreadable file 3, so file 4 never appears.
    EXPECT_EQ (itemsOf (*editor->toneBox), withChoices (expected));

    // Choosing a user tone loads the whole patch file, including its waveform text.
    editor->toneBox->setSelectedId (69, juce::sendNotificationSync);
    EXPECT_EQ (processor->patch.programName, "Second Bass");
    EXPECT_EQ (processor->patch.waveForm.text, "sin(VCO1)");
}

TEST_F (EditorTest, AnEmptyUserFolderListsTheFactoryTonesOnly)
{
    PatchLibrary::userPatchFile (0).getParentDirectory().createDirectory();
    // An empty file as the first user patch adds no item and is not reported.
    PatchLibrary::userPatchFile (0).replaceWithText ({});
    auto processor = makeProcessor();
    EXPECT_EQ (itemsOf (*editorOf (*processor)->toneBox), withChoices (factoryTones));
}
