#include "BlockRunner.h"

#include <cmath>

int64_t BlockRunner::totalSamples (const MidiPerformance& performance, const Settings& settings)
{
    int64_t end = 0;
    if (! performance.events.empty())
    {
        const int64_t last = std::max<int64_t> (
            0, MidiPerformance::samplePosition (performance.events.back().seconds, settings.sampleRate));
        end = (last / settings.blockSize + 1) * settings.blockSize;
    }

    const auto tail = static_cast<int64_t> (std::ceil (settings.tailSeconds * settings.sampleRate));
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
        audio.clear();
        midi.clear();

        const int64_t blockEnd = blockStart + settings.blockSize;
        while (next < performance.events.size())
        {
            const auto& event = performance.events[next];
            const int64_t position =
                std::max<int64_t> (0, MidiPerformance::samplePosition (event.seconds, settings.sampleRate));
            if (position >= blockEnd)
                break;

            midi.addEvent (event.message, static_cast<int> (position - blockStart));
            ++next;
        }

        processor.processBlock (audio, midi);
        afterBlock (blockStart, audio, midi);
    }

    processor.releaseResources();
}
