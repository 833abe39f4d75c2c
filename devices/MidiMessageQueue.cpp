#include "MidiMessageQueue.h"

namespace fondline
{
MidiMessageQueue::MidiMessageQueue (int capacityInBytes)
    : fifo (capacityInBytes), ring (static_cast<size_t> (capacityInBytes))
{
}

bool MidiMessageQueue::push (const uint8_t* data, int size) noexcept
{
    if (size <= 0 || size > maxMessageSize || fifo.getFreeSpace() < size + 2)
        return false;

    // One write scope for length and message, so the consumer never sees a
    // length without its bytes.
    const uint8_t length[2] = { static_cast<uint8_t> (size & 0xFF), static_cast<uint8_t> (size >> 8) };
    int position = 0;
    fifo.write (size + 2).forEach (
        [&] (int index)
        {
            ring[index] = position < 2 ? length[position] : data[position - 2];
            ++position;
        });
    return true;
}

int MidiMessageQueue::pop (uint8_t* destination, int capacity) noexcept
{
    while (fifo.getNumReady() >= 2)
    {
        // Peeks at the length first: the message is read with it in one scope.
        int start1, size1, start2, size2;
        fifo.prepareToRead (2, start1, size1, start2, size2);
        const int low = ring[start1];
        const int high = size1 > 1 ? ring[start1 + 1] : ring[start2];
        const int size = low | (high << 8);

        int position = 0;
        fifo.read (size + 2).forEach (
            [&] (int index)
            {
                if (position >= 2 && size <= capacity)
                    destination[position - 2] = ring[index];
                ++position;
            });

        if (size <= capacity)
            return size;
    }
    return 0;
}
} // namespace fondline
