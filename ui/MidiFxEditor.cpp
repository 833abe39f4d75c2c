#include "MidiFxEditor.h"

namespace fondline
{
MidiFxEditor::MidiFxEditor (MidiFxProcessor& audioProcessor)
    : BassLineEditorBase (audioProcessor, audioProcessor), fx (audioProcessor)
{
    octaveTransposeCaptionArea = { 393, 36, 229, 25 };
    lowestNoteCaptionArea = { 393, 73, 163, 25 };

    octaveTransposeBox->setColour (juce::ComboBox::buttonColourId, juce::Colour (boxButtonColour));
    lowestNoteBox->setColour (juce::ComboBox::buttonColourId, juce::Colour (boxButtonColour));

    for (juce::Component* unused : std::initializer_list<juce::Component*> { toneBox.get(), volumeSlider.get() })
    {
        unused->setEnabled (false);
        unused->setVisible (false);
    }

    showBassLineSettings();

    // The size was set while only the shared part existed.
    resized();
}

void MidiFxEditor::resized()
{
    // Taken once, from the places the boxes were created at.
    static const auto octaveTransposeBoxRectangle = octaveTransposeBox->getBounds().translated (50, -20);
    static const auto lowestNoteRectangle = lowestNoteBox->getBounds().translated (50, -20);

    octaveTransposeBox->setBounds (octaveTransposeBoxRectangle);
    lowestNoteBox->setBounds (lowestNoteRectangle);
}
} // namespace fondline
