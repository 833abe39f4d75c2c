#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace fondline
{
/** Keeps the sound going and says when it cannot. Once a second, on the
    message thread, it looks at the device manager's device: while one runs,
    it is the device to come back to and there is nothing to say; when none is
    open (none could be opened, or the JACK server went away), it says so in
    one line and opens the device to come back to again as soon as its type
    lists it, without the user doing anything. */
class AudioDeviceWatcher : private juce::Timer
{
public:
    using MessageLine = std::function<void (const juce::String&)>;

    /** showMessage receives the line to show, empty when all is well. */
    AudioDeviceWatcher (juce::AudioDeviceManager& manager, MessageLine showMessage, int intervalMs = 1000);
    ~AudioDeviceWatcher() override;

    /** The device to come back to while none runs yet (the one saved from the
        last run, when it could not be opened at start-up). */
    void setWantedDevice (const juce::String& typeName, const juce::String& outputDeviceName);

    /** Looks once; the timer calls it. */
    void checkNow();

private:
    void timerCallback() override { checkNow(); }
    bool reopenWantedDevice();
    void show (const juce::String& message);

    juce::AudioDeviceManager& deviceManager;
    MessageLine showMessage;
    juce::String wantedType;
    juce::AudioDeviceManager::AudioDeviceSetup wantedSetup;
    juce::String shown;
    bool firstLook = true;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceWatcher)
};
} // namespace fondline
