#pragma once

#include <cstdint>

namespace fondline
{
/** Receives what arrives at the JACK client's MIDI input port, on the JACK
    process thread, before the cycle's audio is rendered: first the start of
    the cycle, then each event with its frame, in order. An implementation
    must neither block nor allocate. */
class JackMidiInputListener
{
public:
    virtual ~JackMidiInputListener() = default;

    /** A cycle of numFrames frames begins; its events follow. */
    virtual void jackCycleStarts (int numFrames) noexcept = 0;

    /** One complete MIDI message at frame (0 .. numFrames - 1). */
    virtual void handleJackMidiInput (const uint8_t* data, int size, int frame) noexcept = 0;
};
} // namespace fondline
