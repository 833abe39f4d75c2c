#include "MainWindow.h"

#include "ApplicationIcon.h"
#include "MainComponent.h"
#include "MidiInFilterComponent.h"

ApplicationShell::MainWindow::MainWindow (const juce::String& title, ApplicationShell* app)
    : juce::DocumentWindow (title, juce::Colours::lightgrey, allButtons, true), audioSettingsWindow (*this),
      midiInFilterWindow (*this), application (app)
{
    // The menu bar and its menu in the editor's colours.
    setLookAndFeel (&look.getObject());
    setBackgroundColour (juce::Colour (WindowLookAndFeel::windowColour));
    addKeyListener (application->getKeyMappings());
    setUsingNativeTitleBar (true);
    if (auto* peer = getPeer())
        peer->setIcon (applicationIcon (64));

    audioMessage.setName ("audio message");
    audioMessage.setFont (juce::Font (13.0f));
    audioMessage.setColour (juce::Label::textColourId, juce::Colour (0xFF400000));
    audioMessage.setJustificationType (juce::Justification::centredRight);
    audioMessage.setMinimumHorizontalScale (1.0f);
    audioMessage.setInterceptsMouseClicks (false, false);
    Component::addChildComponent (audioMessage);
}

ApplicationShell::MainWindow::~MainWindow()
{
    setMenuBar (nullptr);
    removeKeyListener (application->getKeyMappings());
    setLookAndFeel (nullptr);
}

void ApplicationShell::MainWindow::showContent (std::unique_ptr<MainComponent> content)
{
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    setMenuBar (this);
}

void ApplicationShell::MainWindow::fillAuxiliaryWindows (juce::AudioDeviceManager& deviceManager, MidiInFilter& filter)
{
    audioSettingsWindow.setContentOwned (
        new juce::AudioDeviceSelectorComponent (deviceManager, 0, 0, 1, 1, true, false, true, false), false);
    audioSettingsWindow.setSize (500, 450);

    auto filterComponent = std::make_unique<MidiInFilterComponent> (&filter);
    filterComponent->onChannelChange = [this] (int channel)
    {
        if (auto* content = getMainComponent())
            content->SetMidiInChanelForKeyboardCompIfAny (channel);
    };
    filterComponent->onFilterChange = [this] { application->midiInFilterChanged(); };
    midiInFilterWindow.setContentOwned (filterComponent.release(), true);
}

MainComponent* ApplicationShell::MainWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}

void ApplicationShell::MainWindow::showAudioMessage (const juce::String& message)
{
    audioMessage.setText (message, juce::dontSendNotification);
    audioMessage.setTooltip (message);
    audioMessage.setVisible (message.isNotEmpty());
    resized();
}

void ApplicationShell::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    if (auto* bar = getMenuBarComponent())
    {
        audioMessage.setBounds (bar->getBounds().withTrimmedLeft (80).withTrimmedRight (8));
        audioMessage.toFront (false);
    }
}

void ApplicationShell::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

bool ApplicationShell::MainWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContentComponent();
    return content != nullptr && content->keyPressed (key);
}

//==============================================================================
juce::StringArray ApplicationShell::MainWindow::getMenuBarNames()
{
    return { juce::translate ("Menu") };
}

juce::PopupMenu ApplicationShell::MainWindow::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    if (menuIndex == 0)
    {
        menu.addCommandItem (application, audioSettingsCommand);
        menu.addCommandItem (application, midiInFilterCommand);
        addSpecificsItems (menu);
        menu.addSeparator();
        menu.addCommandItem (application, panicCommand);
        menu.addSeparator();
        menu.addCommandItem (application, quitCommand);
    }

    return menu;
}

void ApplicationShell::MainWindow::menuItemSelected (int, int) {}

//==============================================================================
void ApplicationShell::MainWindow::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (audioSettingsCommand, midiInFilterCommand, panicCommand, quitCommand);
}

void ApplicationShell::MainWindow::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& info)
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

bool ApplicationShell::MainWindow::perform (const InvocationInfo& info)
{
    if (info.commandID == audioSettingsCommand)
        audioSettingsWindow.showAndBringToFront();
    else if (info.commandID == midiInFilterCommand)
        midiInFilterWindow.showAndBringToFront();
    else if (info.commandID == panicCommand)
        application->endEveryNote();
    else if (info.commandID == quitCommand)
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    else
        return false;

    return true;
}
