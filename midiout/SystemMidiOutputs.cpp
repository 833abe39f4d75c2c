/*
 * Adapts juce::MidiOutput to the application's device interfaces. Listing and opening go straight
 * to JUCE, and each output JUCE opens is wrapped in a device that owns it and forwards each
 * message to it.
 */
#include "SystemMidiOutputs.h"

namespace fondline
{
namespace
{
class SystemMidiOutputDevice final : public MidiOutputDevice
{
public:
    explicit SystemMidiOutputDevice (std::unique_ptr<juce::MidiOutput> device) : output (std::move (device)) {}

    // output is never null, because openDevice wraps only an output that JUCE opened.
    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiOutputs::getAvailableDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiOutputDevice> SystemMidiOutputs::openDevice (const juce::String& identifier)
{
    auto output = juce::MidiOutput::openDevice (identifier);
    // A failed open gives null rather than a wrapper with no output.
    if (output == nullptr)
        return nullptr;
    return std::make_unique<SystemMidiOutputDevice> (std::move (output));
}
} // namespace fondline
