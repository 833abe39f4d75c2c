/*
 * Lists the audio device types the manager can open: ALSA when JUCE can create it, then the JACK
 * type, which shares the application's MIDI ports.
 */
#include "ApplicationDeviceManager.h"

#include "devices/JackAudioIODeviceType.h"

namespace fondline
{
ApplicationDeviceManager::ApplicationDeviceManager (const juce::String& clientName, JackMidiPorts& ports)
    : jackClientName (clientName), jackMidiPorts (ports)
{
}

void ApplicationDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // A null result means no ALSA type in this build; the list then holds JACK alone.
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
    types.add (new JackAudioIODeviceType (jackClientName, jackMidiPorts));
}
} // namespace fondline
