#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A window the main window opens from its menu (audio settings, MIDI-in
    filter, MIDI output): untitled, maximise and close buttons, native title
    bar. It is built once, hidden, and its close button only hides it, so its
    content lives as long as the main window. */
class AuxiliaryWindow : public juce::DocumentWindow
{
public:
    /** With escapeCloses, Escape without modifiers acts as the close button. */
    AuxiliaryWindow (juce::Colour background, bool escapeCloses);

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Shows the window and brings it to the front with the focus. */
    void showAndBringToFront();

private:
    const bool escapeCloses;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxiliaryWindow)
};
