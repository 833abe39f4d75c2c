// The cost of the bass layer: the standalone's bass processor with its
// default tone, fed the keys as MIDI, against the bare synthesizer playing
// the same bass line from voice records queued by hand, in the same run.
// 44100 Hz, 512-sample blocks, a new bass note about every half second.
#include "PlayedSynth.h"
#include "bass/BassProcessor.h"

#include <benchmark/benchmark.h>

using namespace fondline;

namespace
{
using BenchClock::hostBlockLength;
using BenchClock::hostRate;

constexpr int blocksPerNote = 43;
constexpr int keys[] = { 40, 43, 45, 38, 40, 47, 45, 43 };

int keyAt (long block)
{
    return keys[(block / blocksPerNote) % static_cast<long> (std::size (keys))];
}

void setAudioCounters (benchmark::State& state, long blocks)
{
    const double audioSeconds = static_cast<double> (blocks) * hostBlockLength / hostRate;
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void bareSynthesizer (benchmark::State& state)
{
    PlayedSynth synth;
    synth.load (juce::String ("Heavy Bass Guitar"));
    long block = 0;
    for (auto _ : state)
    {
        if (block % blocksPerNote == 0)
        {
            if (block > 0)
                synth.noteOff();
            synth.noteOn (keyAt (block));
        }
        benchmark::DoNotOptimize (synth.block());
        ++block;
    }
    setAudioCounters (state, block);
}
BENCHMARK (bareSynthesizer)->Unit (benchmark::kMicrosecond);

void bassProcessor (benchmark::State& state)
{
    // Octave 1 ("-1"): the synthesizer sounds the key itself, as above.
    BassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 0, 35, nullptr, false);
    processor.setRateAndBufferSizeDetails (hostRate, hostBlockLength);
    processor.prepareToPlay (hostRate, hostBlockLength);
    juce::AudioBuffer<float> audio (2, hostBlockLength);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    long block = 0;
    for (auto _ : state)
    {
        midi.clear();
        if (block % blocksPerNote == 0)
        {
            if (block > 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, keyAt (block - 1)), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, keyAt (block), static_cast<juce::uint8> (100)), 0);
        }
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
        ++block;
    }
    setAudioCounters (state, block);
}
BENCHMARK (bassProcessor)->Unit (benchmark::kMicrosecond);
} // namespace
