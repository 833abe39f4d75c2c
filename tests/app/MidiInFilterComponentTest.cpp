// The MIDI-in filter window's controls write straight into the processor's
// filter fields and show them.

#include "app/MidiInFilterComponent.h"

#include "engine/MidiInFilter.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{

struct MidiInFilterComponentTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    MidiInFilter filter;
};
} // namespace

TEST_F (MidiInFilterComponentTest, ShowsTheFilterAndEnablesOnlyWhatIsSwitchedOn)
{
    filter.midiChannel = 7;
    filter.rangeLowestNote = 36;
    filter.rangeHighestNote = 60;
    MidiInFilterComponent component (&filter);

    EXPECT_EQ (component.getWidth(), 400);
    EXPECT_EQ (component.getHeight(), 250);
    // With neither filter switched on, the channel box and all range controls start disabled but
    // already show the filter's values.
    EXPECT_FALSE (component.channelBox.isEnabled());
    EXPECT_EQ (component.channelBox.getSelectedId(), 7);
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &component.rangeSlider, &component.lowestNoteLabel, &component.highestNoteLabel, &component.fromLabel,
             &component.toLabel })
        EXPECT_FALSE (control->isEnabled());
    // Note 36 shows as C1 and note 60 as C3, the naming in which note 60 is C3.
    EXPECT_EQ (component.lowestNoteLabel.getText(), "C1");
    EXPECT_EQ (component.highestNoteLabel.getText(), "C3");

    // Switching the channel filter on enables the box and keeps the channel.
    component.channelButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (filter.filterMidiChannel);
    EXPECT_TRUE (component.channelBox.isEnabled());
    EXPECT_EQ (filter.midiChannel, 7);

    component.rangeButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (filter.filterMidiRange);
    EXPECT_TRUE (component.rangeSlider.isEnabled());
    EXPECT_TRUE (component.toLabel.isEnabled());
}

TEST_F (MidiInFilterComponentTest, TheControlsWriteTheFilterFields)
{
    MidiInFilterComponent component (&filter);
    int reported = 0;
    // onChannelChange reports the chosen channel in addition to writing it into the filter.
    component.onChannelChange = [&] (int channel) { reported = channel; };

    // Synchronous notifications make the slider write the filter fields and refresh both labels
    // before the checks read them.
    component.rangeSlider.setMinValue (36, juce::sendNotificationSync);
    component.rangeSlider.setMaxValue (60, juce::sendNotificationSync);
    EXPECT_EQ (filter.rangeLowestNote, 36);
    EXPECT_EQ (filter.rangeHighestNote, 60);
    EXPECT_EQ (component.lowestNoteLabel.getText(), "C1");
    EXPECT_EQ (component.highestNoteLabel.getText(), "C3");

    component.channelBox.setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (filter.midiChannel, 16);
    EXPECT_EQ (reported, 16);
}

TEST_F (MidiInFilterComponentTest, AChannelNoItemHasShowsNoSelectionAndStaysUntilTheUserPicksOne)
{
    // Channel 0 matches no item in the box. The box shows id 0 with empty text, and building the
    // component leaves the field at 0.
    filter.midiChannel = 0;
    MidiInFilterComponent component (&filter);
    EXPECT_EQ (component.channelBox.getSelectedId(), 0);
    EXPECT_EQ (component.channelBox.getText(), "");
    EXPECT_EQ (filter.midiChannel, 0);
}

TEST (MidiInFilterNoteNames, SharpsForCAndFBlackKeysFlatsForTheOthersNote60IsC3)
{
    // Sharps are used after C and F and flats elsewhere. The ends 0 and 127 give C-2 and G8, and
    // -1 or 128 give an empty name.
    const std::pair<int, const char*> names[] = { { 0, "C-2" },  { 60, "C3" },  { 61, "C#3" }, { 63, "Eb3" },
                                                  { 66, "F#3" }, { 68, "Ab3" }, { 70, "Bb3" }, { 127, "G8" },
                                                  { -1, "" },    { 128, "" } };
    for (const auto& [note, name] : names)
        EXPECT_EQ (MidiInFilterComponent::noteName (note), name) << note;
}
