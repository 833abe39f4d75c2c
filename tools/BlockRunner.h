#pragma once

#include "MidiPerformance.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace fondline
{
/** Plays a performance into a processor block by block, exactly as a host
    calls it: each event enters in the block that holds its sample position,
    at its offset in that block; blocks run from sample 0 through the block
    holding the last event, then on for the tail. */
class BlockRunner
{
public:
    struct Settings
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        double tailSeconds = 1.0;
        int numChannels = 2;
    };

    /** Called after every block with its first sample, the processor's audio
        and its MIDI output. */
    using BlockCallback =
        std::function<void (int64_t blockStart, const juce::AudioBuffer<float>&, const juce::MidiBuffer&)>;

    /** The most events one block may hold. A host hands a processor a few
        dozen; a file can crowd any number onto one tick, and the processors'
        cost grows faster than the events of a block. */
    static constexpr int maxEventsPerBlock = 10000;

    /** False, with the reason in error, when a block of this run would hold
        more than maxEventsPerBlock events. */
    static bool fits (const MidiPerformance& performance, const Settings& settings, juce::String& error);

    /** The number of samples a run of this performance covers. */
    static int64_t totalSamples (const MidiPerformance& performance, const Settings& settings);

    static void run (juce::AudioProcessor& processor, const MidiPerformance& performance, const Settings& settings,
                     const BlockCallback& afterBlock);
};
} // namespace fondline
