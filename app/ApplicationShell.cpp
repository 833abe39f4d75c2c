/*
 * Runs the standalone application's lifetime. initialise reads the settings, opens the device
 * manager from its saved state, registers the player and the held-keys tracker, and then has the
 * product create its processor and window before the device watchers start. Device MIDI reaches
 * the held-keys tracker, and then either the main component's callback or the player;
 * handleAsDeviceMessage sends synthetic messages down the same path. shutdown saves the filter and
 * the device state, then releases the watchers, the window and the device manager before it clears
 * the JACK listener and the player.
 */
#include "ApplicationShell.h"

#include "ApplicationDeviceManager.h"
#include "KeyboardMainComponent.h"
#include "StaleTemporaryFiles.h"

#include "engine/MidiInFilter.h"

namespace fondline
{
ApplicationShell::ApplicationShell() = default;

ApplicationShell::~ApplicationShell() = default;

juce::PropertiesFile::Options ApplicationShell::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Fondline";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Preferences";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A change schedules a save 3000 ms later; shutdown also calls saveIfNeeded, so a pending
    // change is not lost on exit.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// Usable only while appProperties exists, from initialise until shutdown resets it.
juce::PropertiesFile& ApplicationShell::getSettings()
{
    return *appProperties->getUserSettings();
}

//==============================================================================
void ApplicationShell::initialise (const juce::String& commandLine)
{
    // The command line is split on whitespace with quoted strings kept whole, and only an exact
    // "--keyboard" token counts, so "--keyboard=1" does not.
    onScreenKeyboard = juce::StringArray::fromTokens (commandLine, true).contains ("--keyboard");

    appProperties = std::make_unique<juce::ApplicationProperties>();
    appProperties->setStorageParameters (getSettingsOptions());
    auto& settings = getSettings();
    removeStaleTemporaryFilesOf (settings.getFile());

    // The JACK type holds jackMidiPorts by reference, so the ports must outlive this manager;
    // shutdown resets the manager first.
    deviceManager = std::make_unique<ApplicationDeviceManager> (getApplicationName(), jackMidiPorts);
    const int numOutputs = GetNumOutputs();

    // Malformed text parses to nothing, and the device manager starts from
    // its defaults; a device that fails to open leaves the program silent.
    const auto savedState = juce::parseXML (settings.getValue (audioDeviceStateRef));
    // The request is no inputs and numOutputs outputs, and true makes it fall back to a default
    // device when the saved one cannot be opened.
    deviceManager->initialise (0, numOutputs, savedState.get(), true, {}, nullptr);

    // The player is registered before it has a processor; the product's createMainWindow attaches
    // one.
    player = std::make_unique<FilteringPlayer>();
    deviceManager->addAudioCallback (player.get());

    // Watches what every input holds, before anyone else hears it.
    deviceManager->addMidiInputDeviceCallback ({}, &heldKeys);

    // Every input present now is enabled, whatever the saved state says.
    for (const auto& input : availableMidiInputs())
        deviceManager->setMidiInputDeviceEnabled (input.identifier, true);

    // The processor exists first, and the filter is then loaded and handed to both MIDI paths
    // before the window can add callbacks that feed them.
    createProcessor();
    loadMidiInFilter();
    player->setMidiInFilter (&midiInFilter());
    jackMidiInput.setMidiInFilter (&midiInFilter());

    createMainWindow();

    auto* content = mainWindow->getMainComponent();
    if (content != nullptr)
        content->SetMidiInChanelForKeyboardCompIfAny (midiInFilter().midiChannel);

    // Either the main component's callback or the player is registered here, never both, and this
    // is the same choice handleAsDeviceMessage makes.
    if (auto* callback = content != nullptr ? content->GetMidiInputCallbackIfAny() : nullptr)
        deviceManager->addMidiInputDeviceCallback ({}, callback);
    else
        deviceManager->addMidiInputDeviceCallback ({}, player.get());

    // The product has given "midi_in" its recipients.
    jackMidiPorts.listener.store (&jackMidiInput, std::memory_order_release);

    mainWindow->setApplicationCommandManagerToWatch (this);
    registerAllCommandsForTarget (mainWindow.get());
    getKeyMappings()->resetToDefaultMappings();

    // The watchers start last because their messages go to mainWindow, which now exists.
    watchDevices (savedState.get());
}

void ApplicationShell::watchDevices (const juce::XmlElement* savedState)
{
    audioDeviceWatcher = std::make_unique<AudioDeviceWatcher> (*deviceManager, [this] (const juce::String& message)
                                                               { mainWindow->showAudioMessage (message); });
    // The saved device is remembered only when start-up opened nothing; an open device becomes the
    // wanted one inside checkNow.
    if (deviceManager->getCurrentAudioDevice() == nullptr && savedState != nullptr)
        audioDeviceWatcher->setWantedDevice (savedState->getStringAttribute ("deviceType"),
                                             savedState->getStringAttribute ("audioOutputDeviceName"));
    // An immediate check shows a start-up failure without waiting for the first timer tick.
    audioDeviceWatcher->checkNow();

    // A device plugged in is heard at once; one pulled out is closed, and
    // what it held down is let go, as if it had let go itself.
    midiInputWatcher =
        std::make_unique<MidiInputWatcher> ([this] (const juce::MidiDeviceInfo& device)
                                            { deviceManager->setMidiInputDeviceEnabled (device.identifier, true); },
                                            [this] (const juce::MidiDeviceInfo& device)
                                            {
                                                // The device is disabled before its held keys get
                                                // synthetic releases, which then take the same route
                                                // as real input.
                                                deviceManager->setMidiInputDeviceEnabled (device.identifier, false);
                                                for (const auto& release : heldKeys.release (device.identifier))
                                                    handleAsDeviceMessage (release);
                                            },
                                            [this] { return availableMidiInputs(); });
}

void ApplicationShell::handleAsDeviceMessage (const juce::MidiMessage& message)
{
    auto stamped = message;
    // The current high-resolution counter is used in seconds, the clock queueEndOfEveryKey also
    // uses; for example 12345.6 ms becomes 12.3456 s.
    stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    auto* content = mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr;
    if (auto* callback = content != nullptr ? content->GetMidiInputCallbackIfAny() : nullptr)
        callback->handleIncomingMidiMessage (nullptr, stamped);
    else
        player->handleIncomingMidiMessage (nullptr, stamped);
}

void ApplicationShell::shutdown()
{
    auto& settings = getSettings();
    saveMidiInFilter();

    // The device state is stored as single-line XML without a header; a null state clears the key,
    // so the next start uses the defaults.
    if (const auto state = deviceManager->createStateXml())
        settings.setValue (audioDeviceStateRef,
                           state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    else
        settings.setValue (audioDeviceStateRef, juce::var());

    // Written to a temporary file beside it and renamed over it, so a crash
    // mid-save never leaves half a file; an unwritable folder is no failure.
    settings.saveIfNeeded();

    // The watchers go first, because their callbacks use mainWindow and deviceManager.
    midiInputWatcher = nullptr;
    audioDeviceWatcher = nullptr;
    mainWindow = nullptr;
    deviceManager = nullptr;

    // No device runs any more: nothing calls the listener.
    jackMidiPorts.listener = nullptr;
    // The player outlives the device manager, which can call into it until the manager is
    // destroyed.
    player = nullptr;
    appProperties = nullptr;
}

// This only stops the loop; JUCE then calls shutdown, which does the saving.
void ApplicationShell::systemRequestedQuit()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

juce::ApplicationCommandTarget* ApplicationShell::getNextCommandTarget()
{
    return mainWindow.get();
}

//==============================================================================
void ApplicationShell::loadMidiInFilter()
{
    auto& settings = getSettings();
    auto& filter = midiInFilter();

    // Stored as read: the filter tests whatever values it holds.
    filter.filterMidiChannel = settings.getBoolValue (filterMidiChannelRef, false);
    // Missing keys give the defaults: no filtering, channel 1 and a range of 0 to 127.
    filter.midiChannel = settings.getIntValue (midiChannelRef, 1);
    filter.filterMidiRange = settings.getBoolValue (filterMidiRangeRef, false);
    filter.rangeHighestNote = settings.getIntValue (highestNoteRef, 127);
    filter.rangeLowestNote = settings.getIntValue (lowestNoteRef, 0);
}

void ApplicationShell::saveMidiInFilter()
{
    auto& settings = getSettings();
    const auto& filter = midiInFilter();

    settings.setValue (filterMidiChannelRef, filter.filterMidiChannel.load());
    settings.setValue (midiChannelRef, filter.midiChannel.load());
    settings.setValue (filterMidiRangeRef, filter.filterMidiRange.load());
    settings.setValue (highestNoteRef, filter.rangeHighestNote.load());
    settings.setValue (lowestNoteRef, filter.rangeLowestNote.load());
}

std::unique_ptr<MainComponent> ApplicationShell::createMainComponent (juce::AudioProcessor& processor)
{
    // onScreenKeyboard was set from the command line before the product's createMainWindow calls
    // this.
    if (onScreenKeyboard)
        return std::make_unique<KeyboardMainComponent> (*player, processor);

    return std::make_unique<MainComponent> (*player, processor);
}
} // namespace fondline
