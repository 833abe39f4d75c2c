#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace fondline
{
/** A lock-free queue of whole MIDI messages between one producer thread and
    one consumer thread: each message is stored as two bytes of length and its
    bytes. Neither side blocks, locks or allocates; a message that finds no
    room is dropped. */
class MidiMessageQueue
{
public:
    /** capacityInBytes holds the messages and two bytes per message. */
    explicit MidiMessageQueue (int capacityInBytes);

    /** The producer's side: queues a message of 1..maxMessageSize bytes.
        Returns false when it was dropped (no room, or no valid size). */
    bool push (const uint8_t* data, int size) noexcept;

    /** The consumer's side: takes the oldest message into destination and
        returns its size, or 0 when the queue is empty. A message longer than
        capacity is taken and skipped. */
    int pop (uint8_t* destination, int capacity) noexcept;

    /** True while messages wait; either side. */
    bool hasMessages() const noexcept { return fifo.getNumReady() > 0; }

    /** Forgets every queued message; the consumer's side, or while no
        producer pushes. */
    void clear() noexcept { fifo.reset(); }

    static constexpr int maxMessageSize = 0xFFFF;

private:
    juce::AbstractFifo fifo;
    juce::HeapBlock<uint8_t> ring;

    JUCE_DECLARE_NON_COPYABLE (MidiMessageQueue)
};
} // namespace fondline
