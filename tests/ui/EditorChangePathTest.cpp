// Whatever the application's editor changes goes through the engine's
// pending-change protocol and ends what the change stops feeding (the hosted
// instrument's note, a bass kept by "do not release"); the editor shows the
// tone the engine holds, whoever changed it; a cancelled instrument choice
// leaves the tone that played.
#include "EditorTestSupport.h"

#include "app/StandaloneBassProcessor.h"
#include "tests/support/CountingInstrument.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/synth/PatchTestSupport.h"

using namespace fondline;

using namespace MidiEvents;

namespace
{
using Processor = StandaloneBassProcessor;

// Item IDs of the tone box, as the editor's selectId takes them; selecting heavyBassGuitarId must
// leave the built-in synthesizer playing the patch whose programName is "Heavy Bass Guitar".
constexpr int bassGuitarId = 35;
constexpr int heavyBassGuitarId = 66;

/** The application's processor playing at 44.1 kHz with the counting
    instrument loaded, and its editor. */
struct PlayingEditor
{
    // The counting instrument is handed to the processor through a unique_ptr, so the processor
    // owns it and this struct only keeps the raw pointer to read its ledger; the editor is created
    // after the instrument is installed.
    explicit PlayingEditor (Tone tone) : harness (44100.0, true, true, juce::String(), tone, 0, 40, nullptr, false)
    {
        harness.processor.installExternalInstrument (std::unique_ptr<juce::AudioPluginInstance> (instrument),
                                                     "counting instrument");
        editor.reset (dynamic_cast<BassEditor*> (harness.processor.createEditor()));
    }

    Processor& processor() { return harness.processor; }

    // Declared first, so it is constructed before the harness's processor and destroyed after it.
    ScopedUserDataFolder userData;
    ProcessorHarness<Processor> harness;
    CountingInstrument* instrument = new CountingInstrument;
    // Declared last, so the editor is destroyed before the harness and the processor it was
    // created from.
    std::unique_ptr<BassEditor> editor;
};
} // namespace

TEST (EditorChangePath, TheHostedInstrumentHearsTheEndOfItsNoteWhicheverToneComesNext)
{
    // The note must end both when the tone becomes MIDI output and when it becomes a built-in
    // patch.
    for (const int otherTone : { BassEditor::midiOutputId, bassGuitarId })
    {
        SCOPED_TRACE (otherTone);
        PlayingEditor playing (Tone::externalInstrument);
        auto& ledger = playing.instrument->ledger;

        playing.harness.block ({ { 0, noteOn (60, 100) } });
        ASSERT_EQ (ledger.soundingNotes(), 1);

        // With sendNotificationSync the editor's handler runs now, but the instrument's note count
        // is only checked after the next block.
        playing.editor->toneBox->setSelectedId (otherTone, juce::sendNotificationSync);
        playing.harness.block();
        EXPECT_EQ (ledger.soundingNotes(), 0) << "ended as the tone changed: " << ledger.describeSounding();

        // The note-off for 60 arrives while another tone plays; once the hosted instrument is
        // back, it must have received neither a second end of that note nor any note-off for a
        // note it was not sounding.
        playing.harness.block ({ { 0, noteOff (60) } });
        playing.editor->toneBox->setSelectedId (BassEditor::externalPluginId, juce::sendNotificationSync);
        playing.harness.idle (2);
        EXPECT_EQ (playing.processor().currentTone(), Tone::externalInstrument);
        EXPECT_EQ (ledger.soundingNotes(), 0) << ledger.describeSounding();
        EXPECT_EQ (ledger.strayNoteOffs, 0);
    }
}

TEST (EditorChangePath, SwitchingDoNotReleaseOffEndsTheBassItKeeps)
{
    for (const Tone tone : { Tone::midiOutput, Tone::builtInSynthesizer })
    {
        SCOPED_TRACE (toInt (tone));
        PlayingEditor playing (tone);
        auto& harness = playing.harness;

        // The setting counts as taken only after a block, so the assertion follows
        // harness.block().
        playing.editor->doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
        harness.block();
        ASSERT_TRUE (playing.processor().currentSettings().doNotRelease);

        harness.block ({ { 0, noteOn (60, 100) } });
        harness.block ({ { 0, noteOff (60) } });
        // After the note-off, the voice stays Held because do-not-release is on.
        EXPECT_EQ (playing.processor().currentVoice.state, voiceState::Held) << "kept by \"do not release\"";

        playing.editor->doNotReleaseButton->setToggleState (false, juce::sendNotificationSync);
        // The block that applies "off" returns the MIDI it sent; with MIDI output that is the
        // note-off for the kept bass, key 60 coming out as 48, twelve semitones lower, at sample
        // 0.
        const auto ended = harness.block();
        EXPECT_FALSE (playing.processor().currentSettings().doNotRelease);
        EXPECT_EQ (playing.processor().currentVoice.state, voiceState::Released);
        if (tone == Tone::midiOutput)
        {
            EXPECT_EQ (ended, (Lines { "off 48 @0" }));
        }
    }
}

TEST (EditorChangePath, TheToneBoxShowsTheToneTheEngineHoldsWhoeverChangedIt)
{
    PlayingEditor playing (Tone::builtInSynthesizer);
    auto& editor = *playing.editor;
    ASSERT_EQ (editor.toneBox->getText(), "Heavy Bass Guitar");

    // As the menu's "MIDI Out..." does: the box follows on its own.
    playing.processor().requestTone (Tone::midiOutput);
    playing.harness.block();
    // The box is updated through posted messages; each deliverMessages runs the loop for up to 20
    // ms, so this waits at most about five seconds.
    for (int i = 0; i < 250 && editor.toneBox->getSelectedId() != BassEditor::midiOutputId; ++i)
        deliverMessages();
    EXPECT_EQ (editor.toneBox->getText(), "MIDI Output");
    EXPECT_FALSE (editor.volumeSlider->isEnabled());

    // Picking the patch that played before brings its sound back.
    editor.toneBox->setSelectedId (heavyBassGuitarId, juce::sendNotificationSync);
    playing.harness.block();
    EXPECT_EQ (playing.processor().currentTone(), Tone::builtInSynthesizer);
    EXPECT_EQ (playing.processor().patch.programName, "Heavy Bass Guitar");
    EXPECT_TRUE (editor.volumeSlider->isEnabled());

    // A restored state, too.
    juce::MemoryBlock state;
    // The state is saved while the built-in patch plays; showEngineState is called directly so the
    // box reads the engine's tone without waiting for messages.
    playing.processor().getStateInformation (state);
    playing.processor().requestTone (Tone::externalInstrument);
    playing.harness.block();
    editor.showEngineState();
    EXPECT_EQ (editor.toneBox->getText(), "External Plugin: counting instrument");
    EXPECT_TRUE (editor.pluginEditorButton->isVisible());
    playing.processor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    editor.showEngineState();
    EXPECT_EQ (editor.toneBox->getText(), "Heavy Bass Guitar");
    EXPECT_FALSE (editor.pluginEditorButton->isVisible());
}

TEST (EditorChangePath, ACancelledInstrumentChoiceLeavesTheToneThatPlayedAndTheChooserOpensEveryTime)
{
    ScopedUserDataFolder userData;
    Processor processor (true, true, {}, Tone::builtInSynthesizer, 0, 40, nullptr, false);
    std::unique_ptr<BassEditor> editor (dynamic_cast<BassEditor*> (processor.createEditor()));

    int opened = 0;
    // Replaces the chooser with one that cancels at once, so no window opens and every opening is
    // counted.
    editor->openInstrumentChooser = [&opened] (BassEditor& chooser)
    {
        ++opened;
        chooser.cancelInstrumentChoice();
    };

    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        editor->toneBox->setSelectedId (BassEditor::externalPluginId, juce::sendNotificationSync);
        // The opening count and the restored tone are checked only after deliverMessages has run.
        EXPECT_EQ (editor->toneBox->getText(), "External Plugin") << "while the chooser is open";
        deliverMessages();
        EXPECT_EQ (opened, attempt);
        EXPECT_EQ (processor.currentTone(), Tone::builtInSynthesizer);
        EXPECT_EQ (editor->toneBox->getText(), "Heavy Bass Guitar");
    }
}

TEST (EditorChangePath, WhenTheLastRunsInstrumentDidNotLoadACancelledChoicePlaysTheBuiltInTone)
{
    ScopedUserDataFolder userData;
    // External instrument as the starting tone, with no instrument installed.
    Processor processor (true, true, {}, Tone::externalInstrument, 0, 40, nullptr, false);
    std::unique_ptr<BassEditor> editor (dynamic_cast<BassEditor*> (processor.createEditor()));
    editor->openInstrumentChooser = [] (BassEditor& chooser) { chooser.cancelInstrumentChoice(); };

    // With nothing loaded, the cancelled chooser must fall back to the built-in synthesizer and
    // its Heavy Bass Guitar patch.
    deliverMessages();
    EXPECT_EQ (processor.currentTone(), Tone::builtInSynthesizer);
    EXPECT_EQ (processor.patch.programName, "Heavy Bass Guitar");
    EXPECT_EQ (editor->toneBox->getText(), "Heavy Bass Guitar");
}
