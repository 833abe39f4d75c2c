/*
 * Polls the device manager on a timer and keeps the last working setup as the one to reopen.
 * checkNow records the running device while one is open. Otherwise it closes a dead device, tries
 * reopenWantedDevice, and reports the outcome as one line, which show passes on only when it
 * differs from the last.
 */
#include "AudioDeviceWatcher.h"

namespace fondline
{
AudioDeviceWatcher::AudioDeviceWatcher (juce::AudioDeviceManager& manager, MessageLine lineToShow, int intervalMs)
    : deviceManager (manager), showMessage (std::move (lineToShow))
{
    // The first timed check comes one interval after construction, unless checkNow is called
    // directly, as the shell does.
    startTimer (intervalMs);
}

AudioDeviceWatcher::~AudioDeviceWatcher()
{
    stopTimer();
}

void AudioDeviceWatcher::setWantedDevice (const juce::String& typeName, const juce::String& outputDeviceName)
{
    wantedType = typeName;
    // Only the type and the output name are known from saved state, so every other setup field
    // starts from its default.
    wantedSetup = {};
    wantedSetup.outputDeviceName = outputDeviceName;
}

void AudioDeviceWatcher::checkNow()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->isOpen())
    {
        wantedType = deviceManager.getCurrentAudioDeviceType();
        wantedSetup = deviceManager.getAudioDeviceSetup();
        show ({});
        return;
    }

    // A device the server left behind is let go: it can never play again.
    juce::String why;
    if (device != nullptr)
    {
        why = device->getLastError();
        deviceManager.closeAudioDevice();
    }

    // A device closed just above can be reopened at once if its type still lists it.
    if (reopenWantedDevice())
    {
        show ({});
        return;
    }

    if (why.isNotEmpty())
        show (juce::translate ("No sound: ") + why + juce::translate (". Fondline reconnects when it can."));
    else if (wantedType.isNotEmpty())
        show (juce::translate ("No sound: ") + wantedType + " \"" + wantedSetup.outputDeviceName + "\""
              + juce::translate (" is not there. Fondline reconnects when it can."));
    else
        show (juce::translate ("No sound: no audio device could be opened. Choose one in Audio & MIDI Settings..."));
}

bool AudioDeviceWatcher::reopenWantedDevice()
{
    // Without both a type and an output name there is nothing to look for.
    if (wantedType.isEmpty() || wantedSetup.outputDeviceName.isEmpty())
        return false;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != wantedType)
            continue;

        type->scanForDevices();
        // The first type with the wanted name decides the outcome: if it does not list the device,
        // no other type is tried.
        if (! type->getDeviceNames (false).contains (wantedSetup.outputDeviceName))
            return false;

        if (deviceManager.getCurrentAudioDeviceType() != wantedType)
            deviceManager.setCurrentAudioDeviceType (wantedType, false);
        auto setup = wantedSetup;
        // The device's default output channels are requested instead of the remembered ones.
        setup.useDefaultOutputChannels = true;
        deviceManager.setAudioDeviceSetup (setup, false);

        auto* device = deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen();
    }
    return false;
}

void AudioDeviceWatcher::show (const juce::String& message)
{
    // firstLook lets the first message through even when it is empty, so the receiver always gets
    // an initial line.
    if (message == shown && ! firstLook)
        return;
    firstLook = false;
    shown = message;
    showMessage (message);
}
} // namespace fondline
