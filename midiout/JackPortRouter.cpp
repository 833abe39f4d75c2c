/*
 * Builds the JACK router. The slots base is built first and puts a JackMidiOutputDevice for the
 * bass port and one for the keys port in place, so MidiOutRouter can bind its outputs to those
 * filled slots.
 */
#include "JackPortRouter.h"

#include "JackMidiOutputDevice.h"

namespace fondline
{
JackPortRouterSlots::JackPortRouterSlots (JackMidiPorts& ports)
{
    slots.bass = std::make_unique<JackMidiOutputDevice> (ports.bassOutput);
    slots.otherNotes = std::make_unique<JackMidiOutputDevice> (ports.keysOutput);
}

JackPortRouter::JackPortRouter (JackMidiPorts& ports, const std::atomic<int>& bassChannel,
                                const std::atomic<int>& keysChannel, SettingsSource settingsSource,
                                const MidiInFilter* filter)
    : JackPortRouterSlots (ports), MidiOutRouter (slots, bassChannel, keysChannel, std::move (settingsSource), filter),
      jackPorts (ports)
{
}

JackPortRouter::~JackPortRouter() = default;
} // namespace fondline
