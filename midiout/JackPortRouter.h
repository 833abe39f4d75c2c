#pragma once

#include "MidiOutRouter.h"

#include "devices/JackMidiPorts.h"

namespace fondline
{
/** The two output slots of a JackPortRouter, each holding its port for good;
    a base of the router, so that they exist before the router takes them. */
struct JackPortRouterSlots
{
    explicit JackPortRouterSlots (JackMidiPorts& ports);
    MidiOutputSlots slots;
};

/** The router of the JACK MIDI output ports: the split of the MIDI output
    devices' router (the bass line on "bass_out", the other keys on
    "keys_out", on the channels chosen in "MIDI Out...", every note ended on
    each change), with a state of its own, acting whenever a JACK device has
    the ports open, whatever the tone: under the synthesizer or an instrument
    the ports carry the bass line beside the sound, so that it can drive
    another synthesizer too.

    It hears "midi_in" on the process thread, so that its answers keep their
    frames, and the MIDI input devices on their thread, whose answers go out
    at the start of the next cycle. */
class JackPortRouter : private JackPortRouterSlots, public MidiOutRouter
{
public:
    JackPortRouter (JackMidiPorts& ports, const std::atomic<int>& bassChannel, const std::atomic<int>& keysChannel,
                    SettingsSource settingsSource, const MidiInFilter* filter);
    ~JackPortRouter() override;

    bool HasToHandleIncomingMessage() override { return jackPorts.open.load(); }

private:
    JackMidiPorts& jackPorts;
};
} // namespace fondline
