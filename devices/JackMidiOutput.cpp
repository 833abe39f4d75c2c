/*
 * Routes outgoing MIDI either straight into the JACK port buffer, when sent from the process
 * thread during a cycle, or through a lock-free queue that is drained at frame 0 when the next
 * cycle begins. beginCycle must run before setFrame and sends, endCycle after them.
 */
#include "JackMidiOutput.h"

#include <jack/midiport.h>

#include <array>

namespace fondline
{
void JackMidiOutput::send (const uint8_t* data, int size) noexcept
{
    if (size <= 0 || size > maxMessageSize)
        return;

    // Both tests are needed: the flag alone would let another thread write into the buffer the
    // process thread owns.
    if (cycleRunning.load (std::memory_order_acquire) && pthread_equal (pthread_self(), processThread))
    {
        writeNow (data, size);
        return;
    }

    queue.push (data, size);
}

void JackMidiOutput::beginCycle (void* portBuffer) noexcept
{
    buffer = portBuffer;
    currentFrame = 0;
    processThread = pthread_self();
    jack_midi_clear_buffer (buffer);

    std::array<uint8_t, maxMessageSize> message;
    // pop returns 0 on an empty queue, ending the loop; currentFrame was just reset, so queued
    // messages land at frame 0.
    while (const int size = queue.pop (message.data(), maxMessageSize))
        writeNow (message.data(), size);

    cycleRunning.store (true, std::memory_order_release);
}

void JackMidiOutput::endCycle() noexcept
{
    cycleRunning.store (false, std::memory_order_release);
    buffer = nullptr;
}

void JackMidiOutput::discardQueued() noexcept
{
    queue.clear();
}

void JackMidiOutput::writeNow (const uint8_t* data, int size) noexcept
{
    // A full port buffer drops the message: the cycle cannot wait.
    if (buffer != nullptr)
        jack_midi_event_write (buffer, currentFrame, data, static_cast<size_t> (size));
}
} // namespace fondline
