/*
 * Implements the application's main editor around a BassProcessor. It fills the tone box with
 * factory patches, user patches and the MIDI Output and External Plugin entries, and turns a
 * choice in that box into a tone request or a patch load. showTone keeps the box, the volume
 * slider and the editor toggle in step with the processor. Choosing an external instrument is
 * asynchronous: CreateExternalProcessor sets choosingInstrument and defers to
 * openInstrumentChooser, whose menu or file chooser ends in chooseExternalInstrument or
 * cancelInstrumentChoice, each of which clears the flag. The hosted instrument's own editor lives
 * in externalPluginWindow, and closeInstrumentEditor closes it before the instrument goes.
 */
#include "BassEditor.h"
#include "WindowPlacement.h"

#include "hosting/ExternalInstrumentLoader.h"
#include "hosting/InstalledInstruments.h"

#include <cmath>
#include <iostream>
#include <map>

namespace fondline
{
// The base class is built first, so pluginEditorButton and volumeSlider already exist when
// ExternalPluginWindowOwner and levelWarning receive them.
BassEditor::BassEditor (BassProcessor& audioProcessor)
    : BassLineEditorBase (audioProcessor, audioProcessor),
      ExternalPluginWindowOwner (pluginEditorButton.get(), &audioProcessor),
      levelWarning (audioProcessor.outputOverLevel, *volumeSlider), bassProcessor (audioProcessor)
{
    // These are the caption places for this layout; paint draws each caption image in its
    // rectangle and skips an empty one.
    toneCaptionArea = { 343, 8, 73, 19 };
    octaveTransposeCaptionArea = { 343, 48, 229, 25 };
    lowestNoteCaptionArea = { 343, 85, 163, 25 };

    for (auto* box : { toneBox.get(), octaveTransposeBox.get(), lowestNoteBox.get() })
        box->setColour (juce::ComboBox::buttonColourId, juce::Colour (boxButtonColour));

    // The box is filled before showTone runs, because showTone selects by item ID and looks
    // patches up by item text.
    fillToneBox();
    showTone();

    // The instrument of the last run could not be restored: the user chooses one.
    if (bassProcessor.currentTone() == Tone::externalInstrument && bassProcessor.externalInstance == nullptr)
        CreateExternalProcessor();

    // This is the inverse of the squaring in sliderValueChanged: a stored volume of 0.81 puts the
    // slider at 0.9.
    volumeSlider->setValue (std::sqrt (bassProcessor.patch.volume), juce::dontSendNotification);
    showBassLineSettings();

    instrumentMessage.setName ("instrument message");
    instrumentMessage.setFont (juce::Font (13.0f));
    // A red dark enough to read at 4.5:1 on the brushed metal.
    instrumentMessage.setColour (juce::Label::textColourId, juce::Colour (0xFF400000));
    instrumentMessage.setJustificationType (juce::Justification::centredLeft);
    instrumentMessage.setMinimumHorizontalScale (1.0f);
    instrumentMessage.setBounds (12, 128, 325, 22);
    // addChildComponent leaves the label hidden until showInstrumentMessage gives it a non-empty
    // text.
    addChildComponent (instrumentMessage);
}

BassEditor::~BassEditor()
{
    // The chooser's menu and the instrument's window go before the controls.
    juce::PopupMenu::dismissAllActiveMenus();
    fileChooser.reset();
    closeInstrumentEditor();
}

void BassEditor::fillToneBox()
{
    juce::String name;
    int category = 0;

    // Factory item IDs are index + 1, so numFactoryTones ends as the highest factory ID used. For
    // example, with factory entries 0, 1 and 3 kept and entry 2 skipped, the IDs are 1, 2 and 4,
    // numFactoryTones is 4, and user patch 0 gets ID 5.
    numFactoryTones = 0;
    // getNameAndCategory returns false past the last patch, which ends the loop.
    for (int index = 0; PatchLibrary::getNameAndCategory (true, index, name, category); ++index)
    {
        if (category == 0 && name.isNotEmpty())
        {
            toneBox->addItem (name, index + 1);
            numFactoryTones = index + 1;
        }
    }

    for (int index = 0; PatchLibrary::getNameAndCategory (false, index, name, category); ++index)
        if (category == 0 && name.isNotEmpty())
            toneBox->addItem (name, numFactoryTones + index + 1);

    if (bassProcessor.wrapperType != juce::AudioProcessor::wrapperType_AudioUnit)
    {
        toneBox->addSeparator();
        toneBox->addItem (TRANS ("MIDI Output"), midiOutputId);
    }
    toneBox->addSeparator();
    // The text carries the loaded instrument's name; chooseExternalInstrument rewrites it after
    // each swap.
    toneBox->addItem (externalPluginItemText(), externalPluginId);
}

juce::String BassEditor::externalPluginItemText() const
{
    const auto* instrument = bassProcessor.externalInstance.get();
    return TRANS ("External Plugin") + (instrument != nullptr ? ": " + instrument->getName() : juce::String());
}

// Matches exact item text, so the first equal item wins. Returns 0 when nothing matches;
// setSelectedId(0) then shows the empty nothing-selected text.
int BassEditor::idOfPatch (const juce::String& name) const
{
    for (int index = 0; index < toneBox->getNumItems(); ++index)
        if (toneBox->getItemText (index) == name)
            return toneBox->getItemId (index);
    return 0;
}

void BassEditor::showEngineState()
{
    showBassLineSettings();
    showTone();
}

void BassEditor::showTone()
{
    // While the instrument chooser is open the box shows the choice being made.
    if (choosingInstrument)
        return;

    // The requested tone is used rather than the one sounding now, so a pending change shows at
    // once.
    const Tone tone = bassProcessor.requestedSettings().tone;
    const int id = tone == Tone::midiOutput           ? midiOutputId
                   : tone == Tone::externalInstrument ? externalPluginId
                                                      : idOfPatch (bassProcessor.patch.programName);
    // Reselecting only on a difference, and without notification, keeps the 20 Hz refresh from
    // calling chooseTone.
    if (toneBox->getSelectedId() != id)
        toneBox->setSelectedId (id, juce::dontSendNotification);

    volumeSlider->setEnabled (tone != Tone::midiOutput);

    // Without a loaded instrument the toggle would have nothing to open, so it is hidden even when
    // the tone is external.
    const bool instrumentPlays = tone == Tone::externalInstrument && bassProcessor.externalInstance != nullptr;
    if (! instrumentPlays && pluginEditorButton->isVisible())
    {
        // Another tone plays: the instrument's window closes; the instrument stays loaded.
        pluginEditorButton->setToggleState (false, juce::sendNotificationSync);
        pluginEditorButton->setVisible (false);
    }
    else if (instrumentPlays)
    {
        pluginEditorButton->setVisible (true);
    }
}

//==============================================================================
void BassEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == toneBox.get())
        chooseTone (box->getSelectedId());
    else
        BassLineEditorBase::comboBoxChanged (box);
}

void BassEditor::chooseTone (int id)
{
    if (id == externalPluginId)
    {
        // The tone changes once an instrument is there: until one is chosen
        // the tone that plays stays.
        if (bassProcessor.externalInstance == nullptr)
        {
            CreateExternalProcessor();
            return;
        }
        // The toggle starts off after each choice; the window opens only when the user clicks it.
        bassProcessor.requestTone (Tone::externalInstrument);
        volumeSlider->setEnabled (true);
        pluginEditorButton->setToggleState (false, juce::sendNotificationSync);
        pluginEditorButton->setVisible (true);
        return;
    }

    // Any other choice closes the instrument's editor; the instrument stays loaded.
    pluginEditorButton->setToggleState (false, juce::sendNotificationSync);
    pluginEditorButton->setVisible (false);

    if (id == midiOutputId)
    {
        volumeSlider->setEnabled (false);
        bassProcessor.requestTone (Tone::midiOutput);
    }
    else if (id > 0)
    {
        // Requesting only on a change avoids a pending tone change when the synthesizer already
        // plays.
        if (bassProcessor.requestedSettings().tone != Tone::builtInSynthesizer)
            bassProcessor.requestTone (Tone::builtInSynthesizer);
        volumeSlider->setEnabled (true);
        if (id <= numFactoryTones)
            bassProcessor.load (true, id - 1);
        else
            bassProcessor.load (false, id - numFactoryTones - 1);
    }
}

void BassEditor::sliderValueChanged (juce::Slider* slider)
{
    // The slider shows the square root of the gain: 0.5 is a gain of 0.25.
    if (slider == volumeSlider.get())
        bassProcessor.patch.volume = slider->getValue() * slider->getValue();
}

void BassEditor::buttonClicked (juce::Button* button)
{
    if (button == pluginEditorButton.get())
        showInstrumentEditor();
    else
        BassLineEditorBase::buttonClicked (button);
}

void BassEditor::showInstrumentEditor()
{
    // Runs on every toggle click; with no instrument loaded the toggle is reset and hidden.
    auto* instrument = bassProcessor.externalInstance.get();
    if (instrument == nullptr)
    {
        closeInstrumentEditor();
        pluginEditorButton->setToggleState (false, juce::dontSendNotification);
        pluginEditorButton->setVisible (false);
        return;
    }

    pluginEditorButton->setVisible (true);

    if (! pluginEditorButton->getToggleState())
    {
        closeInstrumentEditor();
        return;
    }

    // The old window is closed first, because createEditorIfNeeded would otherwise hand back the
    // editor that window still owns.
    closeInstrumentEditor();
    externalPluginWindow = std::make_unique<ExternalPluginWindow> (this);

    // An instrument without an editor of its own shows its parameters.
    juce::Component* content = instrument->createEditorIfNeeded();
    // createEditorIfNeeded gives null for an instrument without an editor of its own.
    if (content == nullptr)
        content = new juce::GenericAudioProcessorEditor (*instrument);
    // The window owns the content and deletes it; true makes the window follow the content's size.
    externalPluginWindow->setContentOwned (content, true);
    placeBeside (*externalPluginWindow, *getTopLevelComponent());
    externalPluginWindow->setVisible (true);
}

void BassEditor::closeInstrumentEditor()
{
    if (externalPluginWindow == nullptr)
        return;

    // The instrument the window shows is told, also when it has just been
    // swapped out and is about to be deleted.
    if (auto* content = dynamic_cast<juce::AudioProcessorEditor*> (externalPluginWindow->getContentComponent()))
        content->processor.editorBeingDeleted (content);
    externalPluginWindow.reset();
}

void BassEditor::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children so the warning can cover the volume slider.
    levelWarning.paintOver (g);
}

//==============================================================================
void BassEditor::SetToneIsExternalPlugin()
{
    CreateExternalProcessor();
}

void BassEditor::CreateExternalProcessor()
{
    // The flag is set before the deferred call, so the timer's showTone leaves the box on External
    // Plugin while the chooser opens.
    choosingInstrument = true;
    toneBox->setSelectedId (externalPluginId, juce::dontSendNotification);
    // The call is deferred to the message loop; the SafePointer drops it if the editor has been
    // deleted meanwhile.
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<BassEditor> (this)]
        {
            if (editor != nullptr && editor->openInstrumentChooser)
                editor->openInstrumentChooser (*editor);
        });
}

void BassEditor::showInstrumentChooser (BassEditor& editor)
{
    const auto installed = findInstalledInstruments();

    // std::map sorts the formats, but the menu below adds them in the fixed order LV2, VST3,
    // VST-2, so an instrument of any other format is not listed.
    std::map<juce::String, juce::PopupMenu> byFormat;
    for (size_t index = 0; index < installed.size(); ++index)
    {
        const auto& instrument = installed[index];
        const auto text =
            instrument.maker.isNotEmpty() ? instrument.name + " (" + instrument.maker + ")" : instrument.name;
        // Menu IDs are the index in installed plus 1, since a dismissed menu returns 0; the
        // callback subtracts the 1 again.
        byFormat[instrument.format].addItem (static_cast<int> (index) + 1, text);
    }

    juce::PopupMenu menu;
    for (const auto* format : { "LV2", "VST3", "VST-2" })
        if (byFormat.count (format) != 0)
            menu.addSubMenu (format, byFormat[format]);
    if (installed.empty())
        menu.addItem (-2, TRANS ("no instruments installed"), false);
    menu.addSeparator();
    constexpr int browseId = -1;
    menu.addItem (browseId, TRANS ("Browse..."));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (editor.toneBox.get()),
                        [safeEditor = juce::Component::SafePointer<BassEditor> (&editor), installed] (int result)
                        {
                            if (safeEditor == nullptr)
                                return;
                            // Any other result, including 0 for a dismissed menu, cancels the
                            // choice.
                            if (result == browseId)
                                safeEditor->browseForInstrument();
                            else if (result > 0 && static_cast<size_t> (result) <= installed.size())
                                safeEditor->chooseExternalInstrument (
                                    installed[static_cast<size_t> (result) - 1].identifier);
                            else
                                safeEditor->cancelInstrumentChoice();
                        });
}

void BassEditor::browseForInstrument()
{
    // The chooser is held in a member because launchAsync needs it alive until the callback; the
    // destructor resets it.
    fileChooser = std::make_unique<juce::FileChooser> (TRANS ("open vst instrument plugin..."), juce::File(),
                                                       juce::String(), true, false, nullptr);

    // A VST3 instrument is a bundle, a folder: folders can be chosen too.
    constexpr int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::canSelectDirectories;
    fileChooser->launchAsync (
        chooserFlags,
        [editor = juce::Component::SafePointer<BassEditor> (this)] (const juce::FileChooser& chooser)
        {
            if (editor == nullptr)
                return;
            const auto chosen = chooser.getResult();
            // A default File means the dialog was closed without a choice.
            if (chosen == juce::File())
                editor->cancelInstrumentChoice();
            else
                editor->chooseExternalInstrument (chosen.getFullPathName());
        });
}

bool BassEditor::chooseExternalInstrument (const juce::String& identifier)
{
    juce::String error;
    // On failure the reason is left in error; it goes to stderr and to the message line.
    auto instrument = createExternalInstrument (identifier, error);
    if (instrument == nullptr)
    {
        std::cerr << "Fondline: " << error << std::endl;
        showInstrumentMessage (error);
        cancelInstrumentChoice();
        return false;
    }

    // The processor takes the new instrument and returns the old one, which is kept alive here
    // until its window has closed.
    auto previous = bassProcessor.installExternalInstrument (std::move (instrument), identifier);

    // Closes the previous instrument's window before the instrument goes.
    pluginEditorButton->setToggleState (false, juce::sendNotificationSync);
    pluginEditorButton->setVisible (true);
    previous.reset();

    // Clears any earlier error line.
    showInstrumentMessage ({});
    choosingInstrument = false;
    if (bassProcessor.requestedSettings().tone != Tone::externalInstrument)
        bassProcessor.requestTone (Tone::externalInstrument);
    // The item gets the new name, and showTone, now that choosingInstrument is false, selects it.
    toneBox->changeItemText (externalPluginId, externalPluginItemText());
    showTone();
    return true;
}

void BassEditor::cancelInstrumentChoice()
{
    choosingInstrument = false;

    // Nothing would sound (the instrument of the last run did not load): the
    // built-in synthesizer plays instead.
    if (bassProcessor.requestedSettings().tone == Tone::externalInstrument && bassProcessor.externalInstance == nullptr)
    {
        bassProcessor.requestTone (Tone::builtInSynthesizer);
        // A run that restored the external tone may have loaded no patch, so the default patch
        // gives the synthesizer a sound.
        if (bassProcessor.patch.programName.isEmpty())
            bassProcessor.load (BassProcessor::defaultPatchName);
    }

    // The box shows the tone that plays.
    showTone();
}

void BassEditor::showInstrumentMessage (const juce::String& message)
{
    // The tooltip repeats the text because the label is 325 pixels wide with a horizontal scale of
    // 1, so a long error is cut rather than squeezed.
    instrumentMessage.setText (message, juce::dontSendNotification);
    instrumentMessage.setTooltip (message);
    instrumentMessage.setVisible (message.isNotEmpty());
}
} // namespace fondline
