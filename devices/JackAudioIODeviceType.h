#pragma once

#include "JackMidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace fondline
{
/** The device type "JACK" as the program offers it in its audio settings:
    each device is a client (to play to) with audio input ports, "system"
    first, and opens as a JackAudioIODevice whose MIDI ports are connected to
    the application's JackMidiPorts. Audio inputs are not offered. */
class JackAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    /** clientName names the program's client; ports outlive the type. */
    JackAudioIODeviceType (const juce::String& clientName, JackMidiPorts& ports);

    /** Asks the server (never starting one) which clients have audio inputs;
        none without a server. */
    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames = false) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    const juce::String clientName;
    JackMidiPorts& midiPorts;
    juce::StringArray outputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODeviceType)
};
} // namespace fondline
