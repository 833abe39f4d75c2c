#pragma once

#include "MidiOutputDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace fondline
{
/** The MIDI output devices the system offers: their names in the order the
    system lists them, and a way to open one. The application's list is the
    system's (SystemMidiOutputs.h); tests supply their own. */
class MidiOutputDeviceList
{
public:
    virtual ~MidiOutputDeviceList() = default;

    /** The devices available now. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens the device with this identifier; null when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputDevice> openDevice (const juce::String& identifier) = 0;

    /** Opens the first available device whose name equals name exactly; null
        when none matches or it cannot be opened. */
    std::unique_ptr<MidiOutputDevice> openDeviceNamed (const juce::String& name);
};

class MidiOutputSlots;

/** Opens one output at start-up from the settings: name becomes the value
    stored under key (empty when missing); the first device of that name is
    opened into slot, replacing what it held. When no device matches, or it
    does not open, the slot is left as it was and name is kept, so that it is
    saved back unchanged. Returns true when a device was opened. */
bool openMIDIoutDeviceFromName (juce::String& name, const juce::PropertySet& settings, const juce::String& key,
                                MidiOutputDeviceList& devices, MidiOutputSlots& slots,
                                std::unique_ptr<MidiOutputDevice>& slot);
} // namespace fondline
