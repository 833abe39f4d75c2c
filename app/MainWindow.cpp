/*
 * A document window that serves as its own menu-bar model and command target. It holds two
 * auxiliary windows: the audio settings and the MIDI-in filter. It shows a short audio message on
 * the menu bar's right part. Panic and MIDI-in filter changes are handed to the Actions object.
 * showContent installs the content and the menu bar. fillAuxiliaryWindows then needs the device
 * manager and filter to fill the auxiliary windows. Subclasses add menu items through
 * addSpecificsItems and handle them in menuItemSelected.
 */
#include "MainWindow.h"

#include "ApplicationIcon.h"
#include "MainComponent.h"
#include "MidiInFilterComponent.h"

namespace fondline
{
MainWindow::MainWindow (const juce::String& title, juce::ApplicationCommandManager& commands, Actions& actionsToAsk)
    : juce::DocumentWindow (title, juce::Colours::lightgrey, allButtons, true), audioSettingsWindow (*this),
      midiInFilterWindow (*this), commandManager (commands), actions (actionsToAsk)
{
    // The menu bar and its menu in the editor's colours.
    setLookAndFeel (&look.getObject());
    setBackgroundColour (juce::Colour (WindowLookAndFeel::windowColour));
    addKeyListener (commandManager.getKeyMappings());
    setUsingNativeTitleBar (true);
    // There is no peer while the window is off the desktop, and then no icon is set.
    if (auto* peer = getPeer())
        peer->setIcon (applicationIcon (64));

    audioMessage.setName ("audio message");
    audioMessage.setFont (juce::Font (13.0f));
    audioMessage.setColour (juce::Label::textColourId, juce::Colour (0xFF400000));
    audioMessage.setJustificationType (juce::Justification::centredRight);
    audioMessage.setMinimumHorizontalScale (1.0f);
    // Clicks pass through to the menu bar beneath the label.
    audioMessage.setInterceptsMouseClicks (false, false);
    // A plain child of the window beside its content, hidden until showAudioMessage gets text.
    Component::addChildComponent (audioMessage);
}

MainWindow::~MainWindow()
{
    // The window is its own menu-bar model, so the bar is removed before the window goes.
    setMenuBar (nullptr);
    removeKeyListener (commandManager.getKeyMappings());
    setLookAndFeel (nullptr);
}

void MainWindow::showContent (std::unique_ptr<MainComponent> content)
{
    // The window takes ownership and resizes to fit the content, whose height already includes
    // room for the menu bar.
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    setMenuBar (this);
}

void MainWindow::fillAuxiliaryWindows (juce::AudioDeviceManager& deviceManager, MidiInFilter& filter)
{
    // No audio inputs and exactly one output channel, paired as stereo. The MIDI input list is
    // shown but no MIDI output selector, and advanced options are not hidden behind a button.
    audioSettingsWindow.setContentOwned (
        new juce::AudioDeviceSelectorComponent (deviceManager, 0, 0, 1, 1, true, false, true, false), false);
    audioSettingsWindow.setSize (500, 450);

    auto filterComponent = std::make_unique<MidiInFilterComponent> (&filter);
    // Only a content with an on-screen keyboard acts on the channel; the base MainComponent
    // ignores it.
    filterComponent->onChannelChange = [this] (int channel)
    {
        if (auto* content = getMainComponent())
            content->SetMidiInChanelForKeyboardCompIfAny (channel);
    };
    // The application answers by ending every note, keys the new filter hides included.
    filterComponent->onFilterChange = [this] { actions.midiInFilterChanged(); };
    midiInFilterWindow.setContentOwned (filterComponent.release(), true);
}

MainComponent* MainWindow::getMainComponent() const
{
    // Null when there is no content or it is not a MainComponent.
    return dynamic_cast<MainComponent*> (getContentComponent());
}

void MainWindow::showAudioMessage (const juce::String& message)
{
    audioMessage.setText (message, juce::dontSendNotification);
    audioMessage.setTooltip (message);
    // Empty text hides the label; resized() then places it over the menu bar.
    audioMessage.setVisible (message.isNotEmpty());
    resized();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    if (auto* bar = getMenuBarComponent())
    {
        // The label covers the menu bar except its left 80 pixels and an 8-pixel right margin.
        audioMessage.setBounds (bar->getBounds().withTrimmedLeft (80).withTrimmedRight (8));
        // Brought above the bar without taking keyboard focus.
        audioMessage.toFront (false);
    }
}

void MainWindow::closeButtonPressed()
{
    // Closing the window quits the application, the same as Exit.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContentComponent();
    return content != nullptr && content->keyPressed (key);
}

//==============================================================================
juce::StringArray MainWindow::getMenuBarNames()
{
    return { juce::translate ("Menu") };
}

juce::PopupMenu MainWindow::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    // There is a single menu, index 0, named by getMenuBarNames.
    if (menuIndex == 0)
    {
        menu.addCommandItem (&commandManager, audioSettingsCommand);
        menu.addCommandItem (&commandManager, midiInFilterCommand);
        // Subclass hook, which sits between the filter item and Panic.
        addSpecificsItems (menu);
        menu.addSeparator();
        menu.addCommandItem (&commandManager, panicCommand);
        menu.addSeparator();
        menu.addCommandItem (&commandManager, quitCommand);
    }

    return menu;
}

// Command items go through perform, so only a subclass's own items arrive here.
void MainWindow::menuItemSelected (int, int) {}

//==============================================================================
void MainWindow::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (audioSettingsCommand, midiInFilterCommand, panicCommand, quitCommand);
}

void MainWindow::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& info)
{
    if (command == audioSettingsCommand)
    {
        info.setInfo (juce::translate ("Audio & MIDI Settings..."), juce::translate ("Audio & MIDI Settings..."),
                      "param", 0);
        info.addDefaultKeypress (',', juce::ModifierKeys::commandModifier);
    }
    else if (command == midiInFilterCommand)
    {
        info.setInfo (juce::translate ("Midi In Filter..."), juce::translate ("Select Midi In chanel and pitch range"),
                      "param", 0);
        info.addDefaultKeypress ('M', juce::ModifierKeys::commandModifier);
    }
    else if (command == panicCommand)
    {
        info.setInfo (juce::translate ("Panic"), juce::translate ("End every sounding note at once"), "param", 0);
        info.addDefaultKeypress ('.', juce::ModifierKeys::commandModifier);
    }
    else if (command == quitCommand)
    {
        info.setInfo (juce::translate ("Exit"), juce::translate ("Quit Fondline"), "param", 0);
        info.addDefaultKeypress ('Q', juce::ModifierKeys::commandModifier);
    }
}

// Returns false for any other command, so the command manager can look for another target.
bool MainWindow::perform (const InvocationInfo& info)
{
    if (info.commandID == audioSettingsCommand)
        audioSettingsWindow.showAndBringToFront();
    else if (info.commandID == midiInFilterCommand)
        midiInFilterWindow.showAndBringToFront();
    else if (info.commandID == panicCommand)
        actions.endEveryNote();
    else if (info.commandID == quitCommand)
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    else
        return false;

    return true;
}
} // namespace fondline
