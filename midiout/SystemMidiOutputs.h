#pragma once

#include "MidiOutputDeviceList.h"

namespace fondline
{
/** The system's MIDI output devices through juce::MidiOutput: the
    application's device list. Each device it opens sends at once
    (juce::MidiOutput::sendMessageNow, which never blocks; a device that has
    disappeared drops the message). */
class SystemMidiOutputs final : public MidiOutputDeviceList
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    std::unique_ptr<MidiOutputDevice> openDevice (const juce::String& identifier) override;
};
} // namespace fondline
