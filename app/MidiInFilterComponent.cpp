/*
 * Builds the editor for the MIDI-in filter: controls at fixed positions, each with one listener,
 * loaded from the filter's fields when the component is built. Each user change goes through a
 * handler that writes the filter and then calls onFilterChange; the channel box calls
 * onChannelChange first. UpdateTextEditors sets the two range captions from the filter's notes.
 */
#include "MidiInFilterComponent.h"

#include "engine/MidiInFilter.h"

namespace fondline
{
namespace
{
void setUpCaption (juce::Label& label, const juce::String& text, int x, int width)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // Row 176 lies just under the range row (152 + 24), so every caption sits below the slider.
    label.setBounds (x, 176, width, 24);
}
} // namespace

MidiInFilterComponent::MidiInFilterComponent (MidiInFilter* filterToEdit) : filter (filterToEdit)
{
    // Both toggles share this component as their listener, and buttonClicked tells them apart by
    // address.
    for (auto* button : { &channelButton, &rangeButton })
    {
        button->setName ("new toggle button");
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    channelButton.setButtonText (juce::translate ("chanel"));
    channelButton.setBounds (40, 48, 80, 24);
    rangeButton.setButtonText (juce::translate ("range"));
    rangeButton.setBounds (40, 152, 80, 24);

    channelBox.setName ("new combo box");
    channelBox.setEditableText (false);
    channelBox.setJustificationType (juce::Justification::centredLeft);
    channelBox.setTextWhenNothingSelected ({});
    channelBox.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    channelBox.addListener (this);
    channelBox.setBounds (136, 48, 80, 24);
    addAndMakeVisible (channelBox);

    rangeSlider.setName ("new slider");
    rangeSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    rangeSlider.setRange (0.0, 127.0, 1.0);
    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    rangeSlider.addListener (this);
    rangeSlider.setBounds (128, 152, 240, 24);
    addAndMakeVisible (rangeSlider);

    // The note captions' texts only hold the place until UpdateTextEditors, at the end of the
    // constructor, overwrites them.
    setUpCaption (lowestNoteLabel, "C#4", 200, 40);
    setUpCaption (highestNoteLabel, "C#5", 272, 40);
    setUpCaption (fromLabel, juce::translate ("from"), 160, 40);
    setUpCaption (toLabel, juce::translate ("to"), 240, 24);
    for (auto* label : { &lowestNoteLabel, &highestNoteLabel, &fromLabel, &toLabel })
    {
        label->setName ("new label");
        addAndMakeVisible (*label);
    }

    setSize (400, 250);

    // Item ids equal channel numbers, 1 to 16, so getSelectedId yields the channel directly; JUCE
    // reserves id 0 for no selection.
    for (int channel = 1; channel <= 16; ++channel)
        channelBox.addItem (juce::String (channel), channel);

    // The filter's state, shown without notifications; the two button
    // handlers then set which controls are enabled.
    channelButton.setToggleState (filter->filterMidiChannel, juce::dontSendNotification);
    channelBox.setSelectedId (filter->midiChannel, juce::dontSendNotification);
    rangeButton.setToggleState (filter->filterMidiRange, juce::dontSendNotification);
    rangeSlider.setMinAndMaxValues (filter->rangeLowestNote, filter->rangeHighestNote, juce::dontSendNotification);
    // Called directly to set which controls are enabled. The toggles were just set from the
    // filter, so each exchange returns the same value and no change is reported.
    buttonClicked (&channelButton);
    buttonClicked (&rangeButton);
    UpdateTextEditors();
}

MidiInFilterComponent::~MidiInFilterComponent() = default;

void MidiInFilterComponent::paint (juce::Graphics& g)
{
    // The window's colour in the application's look, under which the black
    // captions read.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void MidiInFilterComponent::buttonClicked (juce::Button* button)
{
    if (button == &channelButton)
    {
        channelBox.setEnabled (channelButton.getToggleState());
        // exchange stores the new state and returns the old one, so a click reports a change only
        // when the flag actually flips.
        if (filter->filterMidiChannel.exchange (channelButton.getToggleState()) != channelButton.getToggleState())
            filterChanged();
    }
    else if (button == &rangeButton)
    {
        const bool on = rangeButton.getToggleState();
        for (juce::Component* control : std::initializer_list<juce::Component*> { &lowestNoteLabel, &highestNoteLabel,
                                                                                  &rangeSlider, &toLabel, &fromLabel })
            control->setEnabled (on);
        if (filter->filterMidiRange.exchange (on) != on)
            filterChanged();
    }
}

void MidiInFilterComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &channelBox)
        return;

    // Unlike the toggles, this handler reports a change without comparing it with the old channel.
    filter->midiChannel = channelBox.getSelectedId();
    if (onChannelChange != nullptr)
        onChannelChange (filter->midiChannel);
    filterChanged();
}

void MidiInFilterComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &rangeSlider)
        return;

    // The slider's range of 0 to 127 in steps of 1 makes both thumbs whole MIDI notes, so the
    // casts lose nothing.
    filter->rangeHighestNote = static_cast<int> (rangeSlider.getMaxValue());
    filter->rangeLowestNote = static_cast<int> (rangeSlider.getMinValue());
    UpdateTextEditors();
    filterChanged();
}

void MidiInFilterComponent::filterChanged()
{
    if (onFilterChange != nullptr)
        onFilterChange();
}

void MidiInFilterComponent::UpdateTextEditors()
{
    // Reads the filter rather than the slider, so it also shows a range set from elsewhere.
    lowestNoteLabel.setText (noteName (filter->rangeLowestNote), juce::dontSendNotification);
    highestNoteLabel.setText (noteName (filter->rangeHighestNote), juce::dontSendNotification);
}

juce::String MidiInFilterComponent::noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

    if (note < 0 || note > 127)
        return {};

    // The octave is note / 12 - 2: note 60 gives "C" and 3, so "C3"; note 0 gives "C-2"; note 127
    // gives "G8".
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}
} // namespace fondline
