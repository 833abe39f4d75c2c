// The MIDI effect's editor: the same panel without tone box, volume and
// instrument editor button; its two boxes moved up where every later editor
// puts them too; its settings through the host parameters and from there
// through the pending-change protocol; the host's changes shown.
#include "EditorTestSupport.h"

#include "plugin/MidiFxPlugin.h"
#include "tests/support/ProcessorHarness.h"

using namespace fondline;

namespace
{
using Processor = MidiFxPlugin;

std::unique_ptr<MidiFxEditor> editorOf (Processor& processor)
{
    // dynamic_cast yields null when the editor is not a MidiFxEditor; callers check it.
    return std::unique_ptr<MidiFxEditor> (dynamic_cast<MidiFxEditor*> (processor.createEditor()));
}
} // namespace

TEST (MidiFxEditor, ShowsOctaveLowestNoteAndDoNotReleaseOnly)
{
    Processor processor;
    ASSERT_TRUE (processor.hasEditor());
    auto editor = editorOf (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 750);
    EXPECT_EQ (editor->getHeight(), 155);

    // The hidden children are found by component name; they exist but are invisible, and the tone
    // box also has no items.
    for (const char* hidden : { "tone box", "VOL", "EDIT", "new label" })
    {
        SCOPED_TRACE (hidden);
        auto* child = childNamed (*editor, hidden);
        ASSERT_NE (child, nullptr);
        EXPECT_FALSE (child->isVisible());
    }
    EXPECT_FALSE (editor->toneBox->isEnabled());
    EXPECT_FALSE (editor->volumeSlider->isEnabled());
    EXPECT_EQ (editor->toneBox->getNumItems(), 0);

    // Exact bounds: the octave and lowest-note boxes sit at the moved-up place, the do-not-release
    // button near the bottom.
    EXPECT_EQ (editor->octaveTransposeBox->getBounds(), juce::Rectangle<int> (638, 28, 60, 24));
    EXPECT_EQ (editor->lowestNoteBox->getBounds(), juce::Rectangle<int> (572, 68, 126, 24));
    EXPECT_EQ (editor->doNotReleaseButton->getBounds(), juce::Rectangle<int> (343, 131, 150, 24));
    EXPECT_TRUE (editor->doNotReleaseButton->isVisible());
    EXPECT_EQ (editor->octaveTransposeBox->findColour (juce::ComboBox::buttonColourId), juce::Colour (0xff5050ff));

    EXPECT_EQ (editor->octaveTransposeBox->getText(), "-1");
    EXPECT_EQ (editor->lowestNoteBox->getText(), "E0");
    EXPECT_FALSE (editor->doNotReleaseButton->getToggleState());
}

TEST (MidiFxEditor, EveryEditorPlacesTheBoxesWhereTheFirstDid)
{
    Processor processor;
    auto first = editorOf (processor);
    const auto octave = first->octaveTransposeBox->getBounds();
    const auto lowest = first->lowestNoteBox->getBounds();
    // The first editor is destroyed before reopening, so each later editor lays out on its own.
    first.reset();

    for (int reopened = 0; reopened < 2; ++reopened)
    {
        auto editor = editorOf (processor);
        // Sized to 750 x 155 explicitly, then expected at the first editor's box bounds.
        editor->setSize (750, 155);
        EXPECT_EQ (editor->octaveTransposeBox->getBounds(), octave);
        EXPECT_EQ (editor->lowestNoteBox->getBounds(), lowest);
    }
}

TEST (MidiFxEditor, SettingsReachTheProcessor)
{
    for (const bool hostPlays : { true, false })
    {
        SCOPED_TRACE (hostPlays ? "host playing" : "host stopped");
        Processor processor;
        if (hostPlays)
            prepare (processor);
        auto editor = editorOf (processor);

        editor->octaveTransposeBox->setSelectedId (2, juce::sendNotificationSync);
        editor->lowestNoteBox->setSelectedId (1, juce::sendNotificationSync);
        // A prepared processor applies editor changes at the next block: octave 0 and lowest note
        // 40 remain until runBlock; unprepared, octave ID 2 gives 1 and lowest-note ID 1 gives 35
        // at once.
        EXPECT_EQ (processor.currentSettings().octaveTranspose, hostPlays ? 0 : 1);
        EXPECT_EQ (processor.currentSettings().lowestNote, hostPlays ? 40 : 35);
        if (hostPlays)
            runBlock (processor);
        EXPECT_EQ (processor.currentSettings().octaveTranspose, 1);
        EXPECT_EQ (processor.currentSettings().lowestNote, 35);

        editor->doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (processor.currentSettings().doNotRelease, ! hostPlays);
        if (hostPlays)
            runBlock (processor);
        EXPECT_TRUE (processor.currentSettings().doNotRelease);

        // The hidden controls change nothing.
        editor->toneBox->addItem ("x", 5);
        editor->toneBox->setSelectedId (5, juce::sendNotificationSync);
        EXPECT_EQ (processor.currentTone(), Tone::midiOutput);
    }
}

TEST (MidiFxEditor, ShowsARestoredState)
{
    Processor processor;
    // Octave 4 must show as "-5" and lowest note 49 as "C#1".
    processor.setSettingsAtOnce ({ 4, 49, Tone::midiOutput, true });
    auto editor = editorOf (processor);
    EXPECT_EQ (editor->octaveTransposeBox->getText(), "-5");
    EXPECT_EQ (editor->lowestNoteBox->getText(), "C#1");
    EXPECT_TRUE (editor->doNotReleaseButton->getToggleState());
}

/** What a host hears of a plug-in's parameters: values and gestures. */
struct HostListener : juce::AudioProcessorParameter::Listener
{
    // Records each parameter change as index and normalised value, and each gesture as "[" when it
    // begins and "]" when it ends.
    void parameterValueChanged (int index, float value) override { changes.emplace_back (index, value); }
    void parameterGestureChanged (int, bool starting) override { gestures += starting ? "[" : "]"; }
    std::vector<std::pair<int, float>> changes;
    std::string gestures;
};

TEST (MidiFxEditor, ItsChangesAreHostParameterGesturesAndTheHostsChangesMoveItsControls)
{
    Processor processor;
    prepare (processor);
    HostListener host;
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&host);
    auto editor = editorOf (processor);

    editor->octaveTransposeBox->setSelectedId (3, juce::sendNotificationSync);
    editor->doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
    // Each editor change is one begin-end gesture: octave ID 3 reaches parameter 0 as 0.5 and
    // becomes octave transpose 2 after a block; do-not-release reaches parameter 2 as 1.0.
    EXPECT_EQ (host.gestures, "[][]");
    EXPECT_EQ (host.changes, (std::vector<std::pair<int, float>> { { 0, 0.5f }, { 2, 1.0f } }));
    runBlock (processor);
    EXPECT_EQ (processor.currentSettings().octaveTranspose, 2);
    EXPECT_TRUE (processor.currentSettings().doNotRelease);

    // The host re-sends what it recorded: nothing reverts.
    processor.getOctaveParameter().setValue (0.5f);
    runBlock (processor);
    EXPECT_EQ (processor.currentSettings().octaveTranspose, 2);

    // Automation the host plays shows in the editor.
    auto& lowest = processor.getLowestNoteParameter();
    lowest.setValue (lowest.getValueForText ("C1"));
    processor.getDoNotReleaseParameter().setValue (0.0f);
    // The editor follows the host's values through posted messages, so this waits up to 250
    // dispatch loops; octave transpose 2 still shows as "-3".
    for (int i = 0; i < 250 && editor->lowestNoteBox->getText() != "C1"; ++i)
        deliverMessages();
    EXPECT_EQ (editor->lowestNoteBox->getText(), "C1");
    EXPECT_FALSE (editor->doNotReleaseButton->getToggleState());
    EXPECT_EQ (editor->octaveTransposeBox->getText(), "-3");

    // host is declared after the processor and is destroyed first, so its listener registrations
    // are removed here.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&host);
}

TEST (MidiFxEditor, SwitchingDoNotReleaseOffEndsTheBassItKeeps)
{
    ProcessorHarness<Processor> fx (44100.0);
    auto editor = editorOf (fx.processor);

    editor->doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
    fx.block();
    // Key 60 comes out as 48; with do-not-release on, its note-off sends nothing.
    EXPECT_EQ (fx.block ({ { 0, MidiEvents::noteOn (60, 100) } }), (Lines { "on 48 100 @0" }));
    EXPECT_EQ (fx.block ({ { 0, MidiEvents::noteOff (60) } }), Lines {}) << "kept by \"do not release\"";

    editor->doNotReleaseButton->setToggleState (false, juce::sendNotificationSync);
    // Switching do-not-release off ends the kept bass at sample 0 of the next block.
    EXPECT_EQ (fx.block(), (Lines { "off 48 @0" }));
    EXPECT_FALSE (fx.processor.currentSettings().doNotRelease);
}
