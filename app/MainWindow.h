#pragma once

#include "AuxiliaryWindow.h"

#include "ui/WindowLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace fondline
{
class MainComponent;
class MidiInFilter;

/** The application's one main window: it shows the processor's editor, carries
    the menu bar with the one menu "Menu", owns the windows the menu opens
    (audio and MIDI settings, MIDI-in filter) and is the target of its
    commands (the two windows, Panic, Exit) with their default keys. Products add their menu items through
    addSpecificsItems and handle them in menuItemSelected. */
class MainWindow : public juce::DocumentWindow, public juce::MenuBarModel, public juce::ApplicationCommandTarget
{
public:
    /** What the window asks of the application it belongs to. */
    class Actions
    {
    public:
        virtual ~Actions() = default;

        /** The user changed the MIDI-in filter in its window. */
        virtual void midiInFilterChanged() = 0;

        /** Panic: every sounding note ends, wherever it sounds. */
        virtual void endEveryNote() = 0;
    };

    enum ItemIds
    {
        audioSettingsCommand = 1,
        midiInFilterCommand = 2,
        quitCommand = 3,
        choosePluginItem = 4,
        midiOutItem = 5,
        panicCommand = 6
    };

    struct AudioDeviceSelectorComponentWindow : AuxiliaryWindow
    {
        explicit AudioDeviceSelectorComponentWindow (const juce::Component& mainWindow)
            : AuxiliaryWindow (juce::translate ("Audio & MIDI Settings"), juce::Colour (0xFFA0A0FF), mainWindow)
        {
        }
    };

    struct MidiInFilterDocumentWindow : AuxiliaryWindow
    {
        explicit MidiInFilterDocumentWindow (const juce::Component& mainWindow)
            : AuxiliaryWindow (juce::translate ("Midi In Filter"), juce::Colours::white, mainWindow)
        {
        }
    };

    /** Titled with the application's name; builds the two auxiliary windows,
        hidden, and listens to the application's default keys (Ctrl+, the
        audio settings, Ctrl+M the MIDI-in filter, Ctrl+. Panic, Ctrl+Q
        "Exit"). */
    MainWindow (const juce::String& title, juce::ApplicationCommandManager& commands, Actions& actions);
    ~MainWindow() override;

    /** Shows the content (resizing the window to it), centred, with the menu
        bar inside the window. */
    void showContent (std::unique_ptr<MainComponent> content);

    /** Gives the audio settings window its device selector (500 x 450) and
        the MIDI-in filter window its component on the filter. */
    void fillAuxiliaryWindows (juce::AudioDeviceManager& deviceManager, MidiInFilter& filter);

    /** Shows a line about the sound in the menu bar, right of "Menu"
        (why there is none, for instance); empty hides it. */
    void showAudioMessage (const juce::String& message);

    /** The line showAudioMessage shows. */
    juce::Label audioMessage;

    /** The content as the shell created it. */
    MainComponent* getMainComponent() const;

    /** Adds the product's items to the menu, between the commands and "Exit". */
    virtual void addSpecificsItems (juce::PopupMenu&) {}

    void closeButtonPressed() override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    juce::SharedResourcePointer<WindowLookAndFeel> look;

public:
    AudioDeviceSelectorComponentWindow audioSettingsWindow;
    MidiInFilterDocumentWindow midiInFilterWindow;

private:
    juce::ApplicationCommandManager& commandManager;
    Actions& actions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace fondline
