/*
 * Plays a time-ordered MidiPerformance into an AudioProcessor in fixed-size blocks. fits checks
 * beforehand that no block exceeds the event cap, and totalSamples fixes the run's length. run
 * prepares the processor, fills each block's MidiBuffer with the events whose sample positions
 * fall in that block, processes it, reports it to the callback, then releases the processor.
 * Events are consumed with one running index, so they must be sorted by time.
 */
#include "BlockRunner.h"

#include <cmath>
#include <cstring>

namespace fondline
{
namespace
{
int64_t blockOf (const MidiPerformance::Event& event, const BlockRunner::Settings& settings)
{
    // Events before sample 0 are clamped into block 0. For example, sample 1000 with 512-sample
    // blocks lies in block 1.
    return std::max<int64_t> (0, MidiPerformance::samplePosition (event.seconds, settings.sampleRate))
           / settings.blockSize;
}

/** Appends an event at the end of the buffer, with the length JUCE's
    addEvent gives it (a system-exclusive message up to its first F7).
    addEvent looks for the place from the start of the buffer, which makes a
    block of many events quadratic; the events come in time order, so the end
    is the place. */
void appendEvent (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int position)
{
    const auto* bytes = message.getRawData();
    int length = message.getRawDataSize();
    if (length <= 0)
        return;
    // A system-exclusive message is cut just after its first F7, which is kept; with no F7 the
    // whole message is kept.
    if (bytes[0] == 0xf0 || bytes[0] == 0xf7)
    {
        int end = 1;
        while (end < length)
            if (bytes[end++] == 0xf7)
                break;
        length = end;
    }
    // The size field is 16 bits, so a longer message is dropped.
    if (length > 0xffff)
        return;

    const auto size = static_cast<uint16_t> (length);
    uint8_t header[sizeof (int32_t) + sizeof (uint16_t)];
    // Writes a 4-byte sample position, then a 2-byte size, then the message bytes, appended
    // straight to the buffer's data array.
    std::memcpy (header, &position, sizeof (int32_t));
    std::memcpy (header + sizeof (int32_t), &size, sizeof (uint16_t));
    buffer.data.addArray (static_cast<const uint8_t*> (header), static_cast<int> (sizeof (header)));
    buffer.data.addArray (bytes, length);
}
} // namespace

bool BlockRunner::fits (const MidiPerformance& performance, const Settings& settings, juce::String& error)
{
    const auto& events = performance.events;
    // Walks groups of consecutive events that share a block; next ends each group, and the
    // following group starts there.
    for (size_t first = 0, next = 0; first < events.size(); first = next)
    {
        const int64_t block = blockOf (events[first], settings);
        while (next < events.size() && blockOf (events[next], settings) == block)
            ++next;

        if (next - first > static_cast<size_t> (maxEventsPerBlock))
        {
            error = juce::String (static_cast<juce::int64> (next - first)) + " events in one block of "
                    + juce::String (settings.blockSize) + " samples (at " + juce::String (events[first].seconds, 3)
                    + " s); at most " + juce::String (maxEventsPerBlock) + " events in one block are played";
            return false;
        }
    }
    return true;
}

int64_t BlockRunner::totalSamples (const MidiPerformance& performance, const Settings& settings)
{
    int64_t end = 0;
    if (! performance.events.empty())
    {
        const int64_t last = std::max<int64_t> (
            0, MidiPerformance::samplePosition (performance.events.back().seconds, settings.sampleRate));
        // Rounds up to the end of the block holding the last event: sample 1000 with 512-sample
        // blocks gives (1 + 1) * 512 = 1024.
        end = (last / settings.blockSize + 1) * settings.blockSize;
    }

    const auto tail = static_cast<int64_t> (std::ceil (settings.tailSeconds * settings.sampleRate));
    // The tail is added, then the total is rounded up to whole blocks. For example, 1024 + 44100 =
    // 45124, which needs 89 blocks, giving 45568 samples. An empty performance runs only the tail.
    const int64_t blocks = (end + tail + settings.blockSize - 1) / settings.blockSize;
    return blocks * settings.blockSize;
}

void BlockRunner::run (juce::AudioProcessor& processor, const MidiPerformance& performance, const Settings& settings,
                       const BlockCallback& afterBlock)
{
    processor.setRateAndBufferSizeDetails (settings.sampleRate, settings.blockSize);
    processor.prepareToPlay (settings.sampleRate, settings.blockSize);

    juce::AudioBuffer<float> audio (settings.numChannels, settings.blockSize);
    juce::MidiBuffer midi;

    const int64_t total = totalSamples (performance, settings);
    size_t next = 0;

    for (int64_t blockStart = 0; blockStart < total; blockStart += settings.blockSize)
    {
        // Both buffers are reused, and the processor may have written into them during the
        // previous block.
        audio.clear();
        midi.clear();

        const int64_t blockEnd = blockStart + settings.blockSize;
        // next persists across blocks, so each event is appended exactly once, in the first block
        // whose end lies past its position.
        while (next < performance.events.size())
        {
            const auto& event = performance.events[next];
            const int64_t position =
                std::max<int64_t> (0, MidiPerformance::samplePosition (event.seconds, settings.sampleRate));
            if (position >= blockEnd)
                break;

            appendEvent (midi, event.message, static_cast<int> (position - blockStart));
            ++next;
        }

        processor.processBlock (audio, midi);
        afterBlock (blockStart, audio, midi);
    }

    processor.releaseResources();
}
} // namespace fondline
