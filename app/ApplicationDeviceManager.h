#pragma once

#include "devices/JackMidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace fondline
{
/** The application's device manager: ALSA as JUCE offers it, and JACK through
    the program's own device type, whose client also carries the MIDI ports
    (JUCE's own JACK type hides its client and has no MIDI). */
class ApplicationDeviceManager : public juce::AudioDeviceManager
{
public:
    /** clientName names the JACK client; ports outlive the manager. */
    ApplicationDeviceManager (const juce::String& clientName, JackMidiPorts& ports);

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    const juce::String jackClientName;
    JackMidiPorts& jackMidiPorts;
};
} // namespace fondline
