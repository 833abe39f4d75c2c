#include "MidiRelay.h"

#include <ctime>

MidiRelay::MidiRelay() : juce::Thread ("MIDI relay")
{
    sem_init (&messagesWaiting, 0, 0);
    startThread();
}

MidiRelay::~MidiRelay()
{
    signalThreadShouldExit();
    sem_post (&messagesWaiting);
    stopThread (2000);
    sem_destroy (&messagesWaiting);
}

void MidiRelay::push (const uint8_t* data, int size) noexcept
{
    if (size <= 0 || size > 0xFFFF || queue.getFreeSpace() < size + 2)
        return;

    const uint8_t length[2] = { static_cast<uint8_t> (size & 0xFF), static_cast<uint8_t> (size >> 8) };
    const auto copy = [this] (const uint8_t* source, int count)
    { queue.write (count).forEach ([&] (int index) { bytes[(size_t)index] = *source++; }); };
    copy (length, 2);
    copy (data, size);
    sem_post (&messagesWaiting);
}

void MidiRelay::waitUntilDelivered()
{
    while (queue.getNumReady() > 0)
        delivered.wait (10);
}

void MidiRelay::run()
{
    juce::HeapBlock<uint8_t> message (0x10000);
    while (! threadShouldExit())
    {
        // Wakes for each message, and now and then to see whether to stop.
        timespec until {};
        clock_gettime (CLOCK_REALTIME, &until);
        until.tv_nsec += 100'000'000;
        if (until.tv_nsec >= 1'000'000'000)
        {
            until.tv_sec += 1;
            until.tv_nsec -= 1'000'000'000;
        }
        sem_timedwait (&messagesWaiting, &until);
        while (queue.getNumReady() >= 2)
        {
            uint8_t length[2];
            auto* out = length;
            queue.read (2).forEach ([&] (int index) { *out++ = bytes[(size_t)index]; });
            const int size = length[0] | (length[1] << 8);
            out = message.get();
            queue.read (size).forEach ([&] (int index) { *out++ = bytes[(size_t)index]; });

            if (target != nullptr)
                target->handleIncomingMidiMessage (
                    nullptr, juce::MidiMessage (message.get(), size, juce::Time::getMillisecondCounterHiRes() * 0.001));
        }
        delivered.signal();
    }
}
