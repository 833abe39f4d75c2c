#pragma once

#include "AudioDeviceWatcher.h"
#include "FilteringPlayer.h"
#include "HeldKeysPerInput.h"
#include "JackMidiInput.h"
#include "MainWindow.h"

#include "devices/JackMidiPorts.h"
#include "devices/MidiInputWatcher.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace fondline
{
class MidiInFilter;
class MainComponent;

/** The standalone application's shell: the settings file, the audio device
    and MIDI inputs (with JACK's MIDI ports and the devices plugged in while it
    runs), the player that drives the processor and the main window, with the
    start-up and shutdown sequences. It knows nothing of the product:
    the processor, the main window and the product's settings come from the
    hooks a product class fills.

    It is its own command manager: the main window is the command target and
    its key mappings the main window's key listener. */
class ApplicationShell : public juce::JUCEApplication,
                         public juce::ApplicationCommandManager,
                         public MainWindow::Actions
{
public:
    ApplicationShell();
    ~ApplicationShell() override;

    //==============================================================================
    // The product's hooks.

    /** Creates the processor and keeps it. */
    virtual void createProcessor() = 0;

    /** Creates the main window and stores it in mainWindow, attaches the
        processor to the player, and may add MIDI input callbacks of its own
        (they then receive each message before the player). */
    virtual void createMainWindow() = 0;

    /** Audio output channels requested from the device. */
    virtual int GetNumOutputs() { return 2; }

    /** The MIDI-in filter the shell loads, saves and applies to every input. */
    virtual MidiInFilter& midiInFilter() = 0;

    /** The user changed the MIDI-in filter: keys it now hides will send no
        note-off, so whatever they started must end. */
    void midiInFilterChanged() override {}

    /** Panic: ends every note the product has sounding, wherever it sounds. */
    void endEveryNote() override {}

    /** The MIDI input devices present now. */
    virtual juce::Array<juce::MidiDeviceInfo> availableMidiInputs() { return juce::MidiInput::getAvailableDevices(); }

    /** Hands a message on as the device manager hands on a MIDI input
        device's: the product's own callbacks first (the routers), then the
        player (or the on-screen keyboard). The shell calls it for the
        releases of a device that went away. */
    virtual void handleAsDeviceMessage (const juce::MidiMessage& message);

    //==============================================================================
    const juce::String getApplicationName() override { return "Fondline"; }
    const juce::String getApplicationVersion() override { return FONDLINE_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    /** The start-up sequence. The command line is ignored, except for
        "--keyboard", which puts an on-screen keyboard below the editor. */
    void initialise (const juce::String& commandLine) override;

    /** Saves the MIDI-in filter and the audio device state, writes the
        settings file and releases the window, the devices, the player and the
        settings, in that order. A product runs its own saving first. */
    void shutdown() override;

    void anotherInstanceStarted (const juce::String&) override {}

    /** Stops the message loop, after which JUCE calls shutdown. The "Exit"
        menu item and the main window's close button come here too. */
    void systemRequestedQuit() override;

    /** Commands the application itself does not handle go to the main window,
        also when no component has the keyboard focus. */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    //==============================================================================
    /** The settings file's options: "Fondline.settings", XML, in ~/.Fondline. */
    static juce::PropertiesFile::Options getSettingsOptions();

    /** The user settings; all settings live there. */
    juce::PropertiesFile& getSettings();

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    FilteringPlayer& getPlayer() noexcept { return *player; }
    JackMidiPorts& getJackMidiPorts() noexcept { return jackMidiPorts; }
    JackMidiInput& getJackMidiInput() noexcept { return jackMidiInput; }
    /** Null before initialise and after shutdown. */
    AudioDeviceWatcher* getAudioDeviceWatcher() noexcept { return audioDeviceWatcher.get(); }
    MidiInputWatcher* getMidiInputWatcher() noexcept { return midiInputWatcher.get(); }
    HeldKeysPerInput& getHeldKeys() noexcept { return heldKeys; }

    /** Settings keys of the shell. */
    static constexpr const char* audioDeviceStateRef = "audioDeviceState";
    static constexpr const char* filterMidiChannelRef = "filter_midi_chanel";
    static constexpr const char* midiChannelRef = "midi_chanel";
    static constexpr const char* filterMidiRangeRef = "filter_midi_range";
    static constexpr const char* highestNoteRef = "highest_note";
    static constexpr const char* lowestNoteRef = "lowest_note";

protected:
    /** The main window's content for the processor: with the on-screen
        keyboard when the command line asked for it. */
    std::unique_ptr<MainComponent> createMainComponent (juce::AudioProcessor& processor);

    /** The JACK client's MIDI side and what feeds "midi_in" into the
        program; they outlive every device. */
    JackMidiPorts jackMidiPorts;
    JackMidiInput jackMidiInput;

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<FilteringPlayer> player;
    std::unique_ptr<juce::ApplicationProperties> appProperties;

private:
    void watchDevices (const juce::XmlElement* savedState);
    void loadMidiInFilter();
    void saveMidiInFilter();

    /** What each MIDI input holds down, for when it goes away. */
    HeldKeysPerInput heldKeys;
    std::unique_ptr<AudioDeviceWatcher> audioDeviceWatcher;
    std::unique_ptr<MidiInputWatcher> midiInputWatcher;
    bool onScreenKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE (ApplicationShell)
};
} // namespace fondline
