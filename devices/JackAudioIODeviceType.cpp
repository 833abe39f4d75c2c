/*
 * Offers the JACK clients that have audio input ports as output devices and builds a
 * JackAudioIODevice for the one chosen. scanForDevices opens a short-lived client, collects the
 * owners of those ports other than the program's own client, and closes it again. getDeviceNames,
 * the default index and createDevice all read the list this leaves, so a name missing from the
 * last scan creates nothing.
 */
#include "JackAudioIODeviceType.h"

#include "JackAudioIODevice.h"

#include <jack/jack.h>

namespace fondline
{
namespace
{
void ignoreJackMessage (const char*) {}
} // namespace

JackAudioIODeviceType::JackAudioIODeviceType (const juce::String& name, JackMidiPorts& ports)
    : juce::AudioIODeviceType ("JACK"), clientName (name), midiPorts (ports)
{
    // Without a server, every scan would print libjack's complaints; what
    // matters reaches the user through the device's errors instead.
    jack_set_error_function (ignoreJackMessage);
    // These handlers are global to libjack and affect every client the process opens.
    jack_set_info_function (ignoreJackMessage);
}

void JackAudioIODeviceType::scanForDevices()
{
    outputNames.clear();

    jack_status_t status {};
    // A separate name keeps the scan from clashing with the program's own client while a device is
    // open.
    auto* const scanner = jack_client_open ((clientName + "-scan").toRawUTF8(), JackNoStartServer, &status);
    if (scanner == nullptr)
        return;

    if (const char** ports = jack_get_ports (scanner, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto owner = juce::String (juce::CharPointer_UTF8 (*port)).upToFirstOccurrenceOf (":", false, false);
            // A client with several ports is listed once: "system:playback_1" and
            // "system:playback_2" both give "system".
            if (owner != clientName)
                outputNames.addIfNotAlreadyThere (owner);
        }
        jack_free (ports);
    }
    jack_client_close (scanner);

    // The sound card first: it is what a user means by default.
    if (const int system = outputNames.indexOf ("system"); system > 0)
        outputNames.move (system, 0);
}

juce::StringArray JackAudioIODeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : outputNames;
}

int JackAudioIODeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return forInput || outputNames.isEmpty() ? -1 : 0;
}

int JackAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackAudioIODevice*> (device); jackDevice != nullptr && ! asInput)
        return outputNames.indexOf (jackDevice->outputClientName);
    return -1;
}

juce::AudioIODevice* JackAudioIODeviceType::createDevice (const juce::String& outputDeviceName, const juce::String&)
{
    if (! outputNames.contains (outputDeviceName))
        return nullptr;
    return new JackAudioIODevice (clientName, outputDeviceName, midiPorts);
}
} // namespace fondline
