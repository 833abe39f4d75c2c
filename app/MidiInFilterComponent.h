#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace fondline
{
class MidiInFilter;

/** The MIDI-in filter window's content: restricts what reaches the bass line
    to one MIDI channel and to a range of notes. Every control writes straight
    into the filter's fields, keeping no copy of its own, and then
    reports the change, so that keys the new filter may hide get their ends. */
class MidiInFilterComponent : public juce::Component,
                              private juce::Button::Listener,
                              private juce::ComboBox::Listener,
                              private juce::Slider::Listener
{
public:
    /** Builds the controls (400 x 250) and shows the filter's state. */
    explicit MidiInFilterComponent (MidiInFilter* filter);
    ~MidiInFilterComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Shows the names of the range's lowest and highest notes. */
    void UpdateTextEditors();

    /** The note's name with its octave, note 60 being "C3": sharps for C# and
        F#, flats for the other black keys; empty outside 0..127. */
    static juce::String noteName (int note);

    /** Called with the new channel when the user picks one. */
    std::function<void (int)> onChannelChange;

    /** Called after any change of the filter. */
    std::function<void()> onFilterChange;

    juce::ToggleButton channelButton;
    juce::ToggleButton rangeButton;
    juce::ComboBox channelBox;
    juce::Slider rangeSlider;
    juce::Label lowestNoteLabel;
    juce::Label highestNoteLabel;
    juce::Label fromLabel;
    juce::Label toLabel;

private:
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void filterChanged();

    MidiInFilter* filter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInFilterComponent)
};
} // namespace fondline
