#pragma once

#include "MidiMessageQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

#include <pthread.h>

namespace fondline
{
/** What the program sends to one JACK MIDI output port.

    A message sent from the JACK process thread while the port's cycle runs is
    written into the port's buffer at once, at the frame of the input event
    being handled, so that an answer to a MIDI event keeps its frame. A message
    sent from any other thread (a MIDI device's input, the message thread) is
    queued and written at the start of the next cycle, at frame 0.

    The object belongs to the application and outlives the JACK devices that
    open and close around it. One sender at a time: the router that feeds it
    holds its lock around every send. Nothing here allocates or locks. */
class JackMidiOutput
{
public:
    JackMidiOutput() = default;

    /** Sends one complete MIDI message (any length up to maxMessageSize);
        a message that finds no room, or is too long, is dropped. */
    void send (const uint8_t* data, int size) noexcept;

    /** True while messages wait for the next cycle. */
    bool hasQueued() const noexcept { return queue.hasMessages(); }

    //==============================================================================
    // The device's side, on the JACK process thread.

    /** Starts a cycle on the port's buffer: clears it and writes what was
        queued since the last cycle at frame 0. */
    void beginCycle (void* portBuffer) noexcept;

    /** The frame that messages sent from this thread are written at, until
        the next call; frames must not decrease within a cycle. */
    void setFrame (uint32_t frame) noexcept { currentFrame = frame; }

    /** Ends the cycle: later messages are queued again. */
    void endCycle() noexcept;

    /** Forgets what is queued; for a port that opens anew. Process thread,
        or while no cycle runs. */
    void discardQueued() noexcept;

    static constexpr int maxMessageSize = 1024;

private:
    void writeNow (const uint8_t* data, int size) noexcept;

    void* buffer = nullptr;
    uint32_t currentFrame = 0;
    pthread_t processThread {};
    std::atomic<bool> cycleRunning { false };

    MidiMessageQueue queue { 16384 };

    JUCE_DECLARE_NON_COPYABLE (JackMidiOutput)
};
} // namespace fondline
