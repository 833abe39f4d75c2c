#include "MidiRelay.h"

MidiRelay::MidiRelay() : juce::Thread ("MIDI relay")
{
    startThread();
}

MidiRelay::~MidiRelay()
{
    signalThreadShouldExit();
    messagesWaiting.signal();
    stopThread (2000);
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
    messagesWaiting.signal();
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
        messagesWaiting.wait (100);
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
