#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace fondline
{
/** Notices MIDI input devices plugged in or removed while the program runs.
    It asks for the list of devices every interval on the message thread
    (JUCE 7.0.5 reports no change by itself on Linux) and tells the owner of
    each device that came or went, by identifier. */
class MidiInputWatcher : private juce::Timer
{
public:
    using DeviceList = std::function<juce::Array<juce::MidiDeviceInfo>()>;
    using DeviceChange = std::function<void (const juce::MidiDeviceInfo&)>;

    /** Takes the devices present now as known, and starts watching. */
    MidiInputWatcher (DeviceChange added, DeviceChange removed, DeviceList list = juce::MidiInput::getAvailableDevices,
                      int intervalMs = 1000);
    ~MidiInputWatcher() override;

    /** Compares the list with the last one and reports each difference:
        removals first, then additions. The timer calls it. */
    void checkNow();

private:
    void timerCallback() override { checkNow(); }

    DeviceChange deviceAdded, deviceRemoved;
    DeviceList listDevices;
    juce::Array<juce::MidiDeviceInfo> known;

    JUCE_DECLARE_NON_COPYABLE (MidiInputWatcher)
};
} // namespace fondline
