#include "JackMidiOutput.h"

#include <jack/midiport.h>

namespace
{
/** Copies size bytes between the queue's ring and a flat buffer, through the
    one or two runs the fifo hands out. */
template <typename Scope> void copyIntoRing (const Scope& scope, uint8_t* ring, const uint8_t* source) noexcept
{
    scope.forEach ([&] (int index) { ring[index] = *source++; });
}

template <typename Scope> void copyOutOfRing (const Scope& scope, const uint8_t* ring, uint8_t* destination) noexcept
{
    scope.forEach ([&] (int index) { *destination++ = ring[index]; });
}
} // namespace

void JackMidiOutput::send (const uint8_t* data, int size) noexcept
{
    if (size <= 0 || size > maxMessageSize)
        return;

    if (cycleRunning.load (std::memory_order_acquire) && pthread_equal (pthread_self(), processThread))
    {
        writeNow (data, size);
        return;
    }

    if (queue.getFreeSpace() < size + 2)
        return;

    const uint8_t length[2] = { static_cast<uint8_t> (size & 0xFF), static_cast<uint8_t> (size >> 8) };
    copyIntoRing (queue.write (2), queuedBytes.data(), length);
    copyIntoRing (queue.write (size), queuedBytes.data(), data);
}

void JackMidiOutput::beginCycle (void* portBuffer) noexcept
{
    buffer = portBuffer;
    currentFrame = 0;
    processThread = pthread_self();
    jack_midi_clear_buffer (buffer);

    std::array<uint8_t, maxMessageSize> message;
    while (queue.getNumReady() >= 2)
    {
        uint8_t length[2];
        copyOutOfRing (queue.read (2), queuedBytes.data(), length);
        const int size = length[0] | (length[1] << 8);
        copyOutOfRing (queue.read (size), queuedBytes.data(), message.data());
        writeNow (message.data(), size);
    }

    cycleRunning.store (true, std::memory_order_release);
}

void JackMidiOutput::endCycle() noexcept
{
    cycleRunning.store (false, std::memory_order_release);
    buffer = nullptr;
}

void JackMidiOutput::discardQueued() noexcept
{
    queue.reset();
}

void JackMidiOutput::writeNow (const uint8_t* data, int size) noexcept
{
    // A full port buffer drops the message: the cycle cannot wait.
    if (buffer != nullptr)
        jack_midi_event_write (buffer, currentFrame, data, static_cast<size_t> (size));
}
