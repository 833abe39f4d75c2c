/*
 * Polls a device list on a timer and reports each device that appeared or vanished since the last
 * poll, matching by identifier only. The baseline is taken at construction, so devices present
 * then are never reported as added.
 */
#include "MidiInputWatcher.h"

namespace fondline
{
MidiInputWatcher::MidiInputWatcher (DeviceChange added, DeviceChange removed, DeviceList list, int intervalMs)
    : deviceAdded (std::move (added)), deviceRemoved (std::move (removed)), listDevices (std::move (list)),
      known (listDevices())
{
    startTimer (intervalMs);
}

MidiInputWatcher::~MidiInputWatcher()
{
    stopTimer();
}

void MidiInputWatcher::checkNow()
{
    const auto present = listDevices();
    const auto isIn = [] (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::MidiDeviceInfo& device)
    {
        return std::any_of (devices.begin(), devices.end(),
                            [&] (const auto& other) { return other.identifier == device.identifier; });
    };

    // Removals are reported before additions, so a device replaced by one with a new identifier is
    // announced as gone first.
    for (const auto& device : known)
        if (! isIn (present, device))
            deviceRemoved (device);
    for (const auto& device : present)
        if (! isIn (known, device))
            deviceAdded (device);

    known = present;
}
} // namespace fondline
