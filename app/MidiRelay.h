#pragma once

#include "devices/MidiMessageQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>

#include <semaphore.h>

namespace fondline
{
/** Hands MIDI messages from the JACK process thread to a recipient that may
    block (one that sends to MIDI output devices), on a thread of its own,
    "MIDI relay". Pushing neither blocks, locks nor allocates (it posts a
    semaphore); a message that finds the queue full is dropped. */
class MidiRelay : private juce::Thread
{
public:
    MidiRelay();
    ~MidiRelay() override;

    /** Who hears the messages, on the relay thread; none drops them. Set
        before the first push. */
    void setRecipient (juce::MidiInputCallback* recipient) noexcept { target = recipient; }

    /** Queues one complete message (one producer at a time). */
    void push (const uint8_t* data, int size) noexcept;

    /** Waits until every message queued so far has been handed on; for tests. */
    void waitUntilDelivered();

private:
    void run() override;

    MidiMessageQueue queue { 8192 };
    sem_t messagesWaiting;
    juce::WaitableEvent delivered;
    juce::MidiInputCallback* target = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MidiRelay)
};
} // namespace fondline
