#pragma once

#include "JackMidiInputListener.h"
#include "JackMidiOutput.h"

#include <atomic>

namespace fondline
{
/** The MIDI side of the program's JACK client, as the program sees it: whom
    the input port "midi_in" feeds, and what the output ports "bass_out" and
    "keys_out" carry. It belongs to the application and outlives every JACK
    device, which connects its ports to it while it runs. */
class JackMidiPorts
{
public:
    static constexpr const char* inputName = "midi_in";
    static constexpr const char* bassOutputName = "bass_out";
    static constexpr const char* keysOutputName = "keys_out";

    /** Who hears "midi_in"; none drops what arrives. Set and cleared on the
        message thread, read by the process thread at each cycle. */
    std::atomic<JackMidiInputListener*> listener { nullptr };

    /** What "bass_out" and "keys_out" carry. */
    JackMidiOutput bassOutput, keysOutput;

    /** True while a JACK device has the ports open and running. */
    std::atomic<bool> open { false };
};
} // namespace fondline
