/*
 * Connects the main editor's tone choice, volume and instrument-editor toggle to the bass
 * processor. The constructor fills the tone box from the factory and user patch lists, then shows
 * the processor's current tone and volume. After that, comboBoxChanged, sliderValueChanged and
 * buttonClicked turn the user's actions into processor calls, with chooseTone switching between
 * built-in patches, MIDI output and a hosted instrument. The instrument's own editor lives in a
 * window this object owns, opened and closed by showInstrumentEditor.
 */
#include "FondlineEditor.h"

#include <cmath>

FondlineEditor::FondlineEditor (FondlineAudioProcessor& audioProcessor)
    : FondlineEditorBase (audioProcessor, audioProcessor),
      ExternalPluginWindowOwner (pluginEditorButton.get(), &audioProcessor),
      levelWarning (audioProcessor.outputOverLevel, *volumeSlider), bassProcessor (audioProcessor)
{
    toneCaptionArea = { 343, 8, 73, 19 };
    octaveTransposeCaptionArea = { 343, 48, 229, 25 };
    lowestNoteCaptionArea = { 343, 85, 163, 25 };

    for (auto* box : { toneBox.get(), octaveTransposeBox.get(), lowestNoteBox.get() })
        box->setColour (juce::ComboBox::buttonColourId, juce::Colour (boxButtonColour));

    fillToneBox();
    showTone();

    // The slider holds the square root of the stored gain, so a volume of 0.25 shows as 0.5;
    // dontSendNotification keeps this from writing the value back.
    volumeSlider->setValue (std::sqrt (bassProcessor.volume), juce::dontSendNotification);
    showBassLineSettings();
}

FondlineEditor::~FondlineEditor() = default;

void FondlineEditor::fillToneBox()
{
    juce::String name;
    int category = 0;

    numFactoryTones = 0;
    // Factory patches get ID index + 1 even when some are skipped, and numFactoryTones ends as the
    // highest ID given; user IDs follow it. With factory indices 0 to 2 kept, the user patch at
    // index 0 gets ID 4.
    for (int index = 0; EquasynAudioProcessor::getNameAndCategory (true, index, name, category); ++index)
    {
        if (category == 0 && name.isNotEmpty())
        {
            toneBox->addItem (name, index + 1);
            numFactoryTones = index + 1;
        }
    }

    for (int index = 0; EquasynAudioProcessor::getNameAndCategory (false, index, name, category); ++index)
        if (category == 0 && name.isNotEmpty())
            toneBox->addItem (name, numFactoryTones + index + 1);

    // Left out when hosted as an Audio Unit.
    if (bassProcessor.wrapperType != juce::AudioProcessor::wrapperType_AudioUnit)
    {
        toneBox->addSeparator();
        toneBox->addItem (TRANS ("MIDI Output"), midiOutputId);
    }
    toneBox->addSeparator();
    toneBox->addItem (TRANS ("External Plugin"), externalPluginId);
}

void FondlineEditor::showTone()
{
    // MIDI output notifies asynchronously, so chooseTone runs later from the message loop; the
    // external instrument notifies synchronously, so chooseTone has run before showTone returns.
    switch (bassProcessor.tone.load())
    {
        case Tone::midiOutput:
            toneBox->setSelectedId (midiOutputId, juce::sendNotificationAsync);
            break;
        case Tone::externalInstrument:
            toneBox->setSelectedId (externalPluginId, juce::sendNotificationSync);
            break;
        case Tone::builtInSynthesizer:
            // Built-in patches are matched by text against the program name and selected silently,
            // so nothing reloads; with no match the selection stays as it was.
            for (int index = 0; index < toneBox->getNumItems(); ++index)
            {
                if (toneBox->getItemText (index) == bassProcessor.programName)
                {
                    toneBox->setSelectedItemIndex (index, juce::dontSendNotification);
                    break;
                }
            }
            break;
    }
}

//==============================================================================
void FondlineEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == toneBox.get())
        chooseTone (box->getSelectedId());
    else
        FondlineEditorBase::comboBoxChanged (box);
}

void FondlineEditor::chooseTone (int id)
{
    if (id == externalPluginId)
    {
        volumeSlider->setEnabled (true);
        bassProcessor.requestTone (Tone::externalInstrument);
        // With no instrument loaded, CreateExternalProcessor is asked for one and the editor
        // toggle is left alone.
        if (bassProcessor.externalInstance == nullptr)
        {
            CreateExternalProcessor();
            return;
        }
        // Turning the toggle off with a synchronous notification reaches buttonClicked at once
        // when it was on, closing any open instrument window.
        pluginEditorButton->setToggleState (false, juce::sendNotificationSync);
        pluginEditorButton->setVisible (true);
        return;
    }

    // Any other choice closes the instrument's editor; the instrument stays loaded.
    pluginEditorButton->setToggleState (false, juce::sendNotificationSync);

    if (id == midiOutputId)
    {
        pluginEditorButton->setVisible (false);
        volumeSlider->setEnabled (false);
        // Written directly rather than through requestTone.
        bassProcessor.tone = Tone::midiOutput;
    }
    else if (id > 0)
    {
        pluginEditorButton->setVisible (false);
        // requestTone is sent only when the tone changes to the synthesizer; switching between
        // patches just loads.
        if (bassProcessor.tone != Tone::builtInSynthesizer)
            bassProcessor.requestTone (Tone::builtInSynthesizer);
        volumeSlider->setEnabled (true);
        // With 3 factory tones, ID 5 loads user patch 1; ID 0, meaning no selection, loads
        // nothing.
        if (id <= numFactoryTones)
            bassProcessor.load (true, id - 1);
        else
            bassProcessor.load (false, id - numFactoryTones - 1);
    }
}

void FondlineEditor::sliderValueChanged (juce::Slider* slider)
{
    // The slider shows the square root of the gain: 0.5 is a gain of 0.25.
    if (slider == volumeSlider.get())
        bassProcessor.volume = slider->getValue() * slider->getValue();
}

void FondlineEditor::buttonClicked (juce::Button* button)
{
    if (button == pluginEditorButton.get())
        showInstrumentEditor();
    else
        FondlineEditorBase::buttonClicked (button);
}

void FondlineEditor::showInstrumentEditor()
{
    auto* instrument = bassProcessor.externalInstance.get();
    // Without an instrument the toggle is reset silently and the button hidden.
    if (instrument == nullptr)
    {
        pluginEditorButton->setToggleState (false, juce::dontSendNotification);
        pluginEditorButton->setVisible (false);
        return;
    }

    pluginEditorButton->setVisible (true);

    if (pluginEditorButton->getToggleState())
    {
        externalPluginWindow = std::make_unique<ExternalPluginWindow> (this);
        // The window takes ownership of the instrument's editor as its content.
        externalPluginWindow->setContentOwned (instrument->createEditorIfNeeded(), true);
        externalPluginWindow->setVisible (true);
    }
    else if (externalPluginWindow != nullptr)
    {
        // The instrument is told its editor is going before the window deletes it.
        if (auto* content = dynamic_cast<juce::AudioProcessorEditor*> (externalPluginWindow->getContentComponent()))
            instrument->editorBeingDeleted (content);
        externalPluginWindow.reset();
    }
}

void FondlineEditor::paintOverChildren (juce::Graphics& g)
{
    // Painted after the children, so the warning lies over the volume slider.
    levelWarning.paintOver (g);
}

//==============================================================================
void FondlineEditor::SetToneIsExternalPlugin()
{
    // No notification, so chooseTone does not run; the instrument is asked for directly below.
    toneBox->setSelectedId (externalPluginId, juce::dontSendNotification);
    CreateExternalProcessor();
}

void FondlineEditor::CreateExternalProcessor() {}
