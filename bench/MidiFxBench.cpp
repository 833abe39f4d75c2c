// Cost of the MIDI effect's processBlock, per block and per incoming event,
// for typical playing and for a dense worst case, against a baseline that
// only copies the same MIDI from input to output (the least a MIDI effect
// can do with a block).

#include "midifx/MidiFxProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace fondline;

namespace
{
constexpr int blockSize = 512;

/** Typical playing: a four-note chord struck, held for a few blocks and
    released, with the pedal now and then and a modulation controller. */
std::vector<juce::MidiBuffer> typicalBlocks()
{
    std::vector<juce::MidiBuffer> blocks (64);
    std::mt19937 random (3);
    for (size_t b = 0; b < blocks.size(); b += 8)
    {
        const int root = 36 + static_cast<int> (random() % 24);
        for (int i = 0; i < 4; ++i)
        {
            blocks[b].addEvent (juce::MidiMessage::noteOn (1, root + 4 * i, (juce::uint8)90), 10 + 30 * i);
            blocks[b + 6].addEvent (juce::MidiMessage::noteOff (1, root + 4 * i), 200 + 5 * i);
        }
        blocks[b + 2].addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 100);
        blocks[b + 3].addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 16 == 0 ? 127 : 0), 0);
    }
    return blocks;
}

/** Dense worst case: all 128 keys struck and released in every block,
    interleaved with pedal changes and pitch bends. */
std::vector<juce::MidiBuffer> denseBlocks()
{
    std::vector<juce::MidiBuffer> blocks (4);
    for (auto& block : blocks)
    {
        for (int note = 0; note < 128; ++note)
            block.addEvent (juce::MidiMessage::noteOn (1, 127 - note, (juce::uint8)100), note);
        for (int i = 0; i < 32; ++i)
        {
            block.addEvent (juce::MidiMessage::controllerEvent (1, 64, i % 2 == 0 ? 127 : 0), 130 + i);
            block.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i), 130 + i);
        }
        for (int note = 0; note < 128; ++note)
            block.addEvent (juce::MidiMessage::noteOff (1, note), 200 + 2 * note);
    }
    return blocks;
}

int eventCount (const std::vector<juce::MidiBuffer>& blocks)
{
    int count = 0;
    for (const auto& block : blocks)
        count += block.getNumEvents();
    return count;
}

void report (benchmark::State& state, const std::vector<juce::MidiBuffer>& blocks)
{
    const auto iterations = static_cast<double> (state.iterations());
    state.counters["ns/block"] = benchmark::Counter (iterations * static_cast<double> (blocks.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::OneK::kIs1000);
    state.counters["ns/event"] =
        benchmark::Counter (iterations * eventCount (blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                            benchmark::Counter::OneK::kIs1000);
}

void runProcessor (benchmark::State& state, const std::vector<juce::MidiBuffer>& blocks)
{
    MidiFxProcessor processor;
    processor.setRateAndBufferSizeDetails (44100.0, blockSize);
    processor.prepareToPlay (44100.0, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);

    for (auto _ : state)
        for (const auto& block : blocks)
        {
            midi.clear();
            midi.addEvents (block, 0, -1, 0);
            processor.processBlock (audio, midi);
            benchmark::DoNotOptimize (midi.data.getRawDataPointer());
        }

    report (state, blocks);
}

void runCopyBaseline (benchmark::State& state, const std::vector<juce::MidiBuffer>& blocks)
{
    juce::MidiBuffer midi, output;
    midi.ensureSize (65536);
    output.ensureSize (65536);

    for (auto _ : state)
        for (const auto& block : blocks)
        {
            midi.clear();
            midi.addEvents (block, 0, -1, 0);
            output.clear();
            for (const auto event : midi)
                output.addEvent (event.data, event.numBytes, event.samplePosition);
            midi.swapWith (output);
            benchmark::DoNotOptimize (midi.data.getRawDataPointer());
        }

    report (state, blocks);
}

void BM_Typical_Processor (benchmark::State& state)
{
    runProcessor (state, typicalBlocks());
}
void BM_Typical_CopyBaseline (benchmark::State& state)
{
    runCopyBaseline (state, typicalBlocks());
}
void BM_Dense128_Processor (benchmark::State& state)
{
    runProcessor (state, denseBlocks());
}
void BM_Dense128_CopyBaseline (benchmark::State& state)
{
    runCopyBaseline (state, denseBlocks());
}
} // namespace

BENCHMARK (BM_Typical_CopyBaseline);
BENCHMARK (BM_Typical_Processor);
BENCHMARK (BM_Dense128_CopyBaseline);
BENCHMARK (BM_Dense128_Processor);
