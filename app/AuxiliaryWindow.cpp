/*
 * A helper window that is built hidden and added to the desktop at construction. Closing it only
 * hides it, and showAndBringToFront places it beside the main window whenever it reappears.
 */
#include "AuxiliaryWindow.h"

#include "ui/WindowPlacement.h"

namespace fondline
{
AuxiliaryWindow::AuxiliaryWindow (const juce::String& title, juce::Colour background, const juce::Component& main)
    : juce::DocumentWindow (title, background, maximiseButton | closeButton, false), besideWindow (main)
{
    // The destructor clears this again, so the shared look-and-feel is not left referenced by a
    // deleted window.
    setLookAndFeel (&look.getObject());
    setUsingNativeTitleBar (true);
    centreWithSize (getWidth(), getHeight());
    addToDesktop();
}

AuxiliaryWindow::~AuxiliaryWindow()
{
    setLookAndFeel (nullptr);
}

void AuxiliaryWindow::closeButtonPressed()
{
    setVisible (false);
}

bool AuxiliaryWindow::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                           | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

    // Escape with shift, ctrl, alt or command held is left unhandled and returns false.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().testFlags (modifiers))
    {
        closeButtonPressed();
        return true;
    }

    return false;
}

void AuxiliaryWindow::showAndBringToFront()
{
    // It is placed only when hidden, so a visible window the user has moved keeps its position.
    if (! isVisible())
        placeBeside (*this, besideWindow);
    setVisible (true);
    toFront (true);
}
} // namespace fondline
