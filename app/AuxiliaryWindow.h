#pragma once

#include "ui/WindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace fondline
{
/** A window the main window opens from its menu (audio settings, MIDI-in
    filter, MIDI output): titled, maximise and close buttons, native title
    bar, its content drawn in the editor's colours (WindowLookAndFeel). It is
    built once, hidden, and its close button, or Escape without modifiers,
    only hides it, so its content lives as long as the main window. Each time
    it is shown it opens beside the main window, fully on screen. */
class AuxiliaryWindow : public juce::DocumentWindow
{
public:
    /** mainWindow is the window it opens beside, not owned. */
    AuxiliaryWindow (const juce::String& title, juce::Colour background, const juce::Component& mainWindow);
    ~AuxiliaryWindow() override;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Shows the window (beside the main window when it was hidden) and
        brings it to the front with the focus. */
    void showAndBringToFront();

private:
    const juce::Component& besideWindow;
    juce::SharedResourcePointer<WindowLookAndFeel> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxiliaryWindow)
};
} // namespace fondline
