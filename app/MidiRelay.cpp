/*
 * Runs a thread that sleeps on a semaphore posted by push. On each wake it drains the lock-free
 * queue into the recipient, then signals delivered after every pass.
 */
#include "MidiRelay.h"

#include <ctime>

namespace fondline
{
MidiRelay::MidiRelay() : juce::Thread ("MIDI relay")
{
    sem_init (&messagesWaiting, 0, 0);
    startThread();
}

MidiRelay::~MidiRelay()
{
    signalThreadShouldExit();
    // Posted so the waiting thread wakes at once instead of after its 100 ms timeout.
    sem_post (&messagesWaiting);
    stopThread (2000);
    sem_destroy (&messagesWaiting);
}

void MidiRelay::push (const uint8_t* data, int size) noexcept
{
    if (queue.push (data, size))
        sem_post (&messagesWaiting);
}

void MidiRelay::waitUntilDelivered()
{
    while (queue.hasMessages())
        delivered.wait (10);
}

void MidiRelay::run()
{
    juce::HeapBlock<uint8_t> message (MidiMessageQueue::maxMessageSize);
    while (! threadShouldExit())
    {
        // Wakes for each message, and now and then to see whether to stop.
        timespec until {};
        clock_gettime (CLOCK_REALTIME, &until);
        // Sets the deadline 100 ms ahead and normalises it: 0.95 s plus 0.1 s becomes one more
        // second and 0.05 s.
        until.tv_nsec += 100'000'000;
        if (until.tv_nsec >= 1'000'000'000)
        {
            until.tv_sec += 1;
            until.tv_nsec -= 1'000'000'000;
        }
        sem_timedwait (&messagesWaiting, &until);
        // Drains every queued message on each wake, so one wake can cover several posts; pop
        // returning 0 ends the pass.
        while (const int size = queue.pop (message.get(), MidiMessageQueue::maxMessageSize))
        {
            if (target != nullptr)
                target->handleIncomingMidiMessage (
                    nullptr, juce::MidiMessage (message.get(), size, juce::Time::getMillisecondCounterHiRes() * 0.001));
        }
        delivered.signal();
    }
}
} // namespace fondline
