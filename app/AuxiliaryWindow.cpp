#include "AuxiliaryWindow.h"

AuxiliaryWindow::AuxiliaryWindow (juce::Colour background, bool closesOnEscape)
    : juce::DocumentWindow ({}, background, maximiseButton | closeButton, false), escapeCloses (closesOnEscape)
{
    setUsingNativeTitleBar (true);
    centreWithSize (getWidth(), getHeight());
    addToDesktop();
}

void AuxiliaryWindow::closeButtonPressed()
{
    setVisible (false);
}

bool AuxiliaryWindow::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                           | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

    if (escapeCloses && key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().testFlags (modifiers))
    {
        closeButtonPressed();
        return true;
    }

    return false;
}

void AuxiliaryWindow::showAndBringToFront()
{
    setVisible (true);
    toFront (true);
}
