// Cost of Fondline MIDI FX's processBlock as hosts call it through the LV2 and
// VST3 wrappers (the built bundles, loaded with JUCE's own hosting), against
// the bare MIDI-effect processor in the same run, for the same typical
// playing: chords struck, held and released, the pedal now and then and a
// controller.

#include "midifx/MidiFxProcessor.h"
#include "tests/support/HostedMidiFx.h"

#include <benchmark/benchmark.h>

using namespace fondline;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Builds 32 blocks in four groups of eight. Within each group a chord is struck at b, modulation
// is sent at b+2, the pedal is set at b+3 and the chord is released at b+6. The root is 36 + b %
// 24, so b = 0, 8, 16, 24 gives 36, 44, 52, 36. The pedal goes down (127) at b = 0 and 16 and up
// at 8 and 24.
std::vector<juce::MidiBuffer> playing()
{
    std::vector<juce::MidiBuffer> blocks (32);
    for (size_t b = 0; b < blocks.size(); b += 8)
    {
        const int root = 36 + static_cast<int> (b % 24);
        for (int i = 0; i < 4; ++i)
        {
            blocks[b].addEvent (juce::MidiMessage::noteOn (1, root + 4 * i, (juce::uint8)90), 10 + 30 * i);
            blocks[b + 6].addEvent (juce::MidiMessage::noteOff (1, root + 4 * i), 100 + 5 * i);
        }
        blocks[b + 2].addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 100);
        blocks[b + 3].addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 16 == 0 ? 127 : 0), 0);
    }
    return blocks;
}

void run (benchmark::State& state, juce::AudioProcessor& processor)
{
    const auto blocks = playing();
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    // Reserved before timing, so the loop does not grow the buffer.
    midi.ensureSize (8192);

    for (auto _ : state)
        for (const auto& block : blocks)
        {
            midi.clear();
            // Copies every event of the block (start 0, length -1 to the end) at its own position,
            // with no offset.
            midi.addEvents (block, 0, -1, 0);
            processor.processBlock (audio, midi);
            // Keeps the MIDI output observed, so processing cannot be optimised away.
            benchmark::DoNotOptimize (midi.data.getRawDataPointer());
        }

    processor.releaseResources();
    // Each iteration plays all 32 blocks. An inverted rate over iterations times blocks gives the
    // time per block.
    state.counters["ns/block"] = benchmark::Counter (static_cast<double> (state.iterations() * blocks.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::OneK::kIs1000);
}

void runHosted (benchmark::State& state, HostedMidiFx::Format format)
{
    // Static, so it is created by the first hosted run and shared by both formats until exit.
    static juce::ScopedJuceInitialiser_GUI juce;
    // The bundle paths come from compile-time definitions.
    HostedMidiFx host { juce::File (FONDLINE_MIDI_FX_LV2), juce::File (FONDLINE_MIDI_FX_VST3) };
    juce::String error;
    auto instance = host.load (format, rate, blockSize, error);
    // If loading fails, the benchmark is skipped with the loader's message.
    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    run (state, *instance);
}

void BM_BareProcessor (benchmark::State& state)
{
    MidiFxProcessor processor;
    run (state, processor);
}
void BM_Lv2Wrapper (benchmark::State& state)
{
    runHosted (state, HostedMidiFx::Format::lv2);
}
void BM_Vst3Wrapper (benchmark::State& state)
{
    runHosted (state, HostedMidiFx::Format::vst3);
}
} // namespace

BENCHMARK (BM_BareProcessor);
BENCHMARK (BM_Lv2Wrapper);
BENCHMARK (BM_Vst3Wrapper);
