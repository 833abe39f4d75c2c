/*
 * Opens output devices by name. One function looks a name up among the devices available now; the
 * other reads a stored name at start-up and puts the opened device into a slot.
 */
#include "MidiOutputDeviceList.h"

#include "MidiOutputSlots.h"

namespace fondline
{
std::unique_ptr<MidiOutputDevice> MidiOutputDeviceList::openDeviceNamed (const juce::String& name)
{
    // The list is asked anew on each call. Only the first device with the name is opened, and no
    // later device of that name is tried.
    for (const auto& device : getAvailableDevices())
        if (device.name == name)
            return openDevice (device.identifier);
    return nullptr;
}

bool openMIDIoutDeviceFromName (juce::String& name, const juce::PropertySet& settings, const juce::String& key,
                                MidiOutputDeviceList& devices, MidiOutputSlots& slots,
                                std::unique_ptr<MidiOutputDevice>& slot)
{
    // name is overwritten before the open, so it holds the stored value whether or not a device
    // opens.
    name = settings.getValue (key);

    auto device = devices.openDeviceNamed (name);
    if (device == nullptr)
        return false;

    // The device the slot held is dropped here, after the lock is released.
    slots.exchange (slot, std::move (device));
    return true;
}
} // namespace fondline
