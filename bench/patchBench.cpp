// Loading a patch: the wait when the player picks a tone. The default tone
// "Heavy Bass Guitar" is loaded on a synthesizer prepared at 44100 Hz, by name
// (the scan the bass processor does) and by index (the editor's pick), beside
// a baseline measured in the same run: compiling the patch's four formulas
// alone, which is the least a load can cost.
#include "synth/EquasynAudioProcessor.h"
#include "synth/formula/CompiledFormula.h"

#include <benchmark/benchmark.h>

using namespace fondline;

namespace
{
constexpr int heavyBassGuitar = 65;

struct PreparedSynth
{
    PreparedSynth() { synth.prepareToPlay (44100.0, 512); }
    EquasynAudioProcessor synth;
};

void patchLoadByName (benchmark::State& state)
{
    PreparedSynth prepared;
    for (auto _ : state)
        prepared.synth.load (juce::String ("Heavy Bass Guitar"));
}
BENCHMARK (patchLoadByName)->Unit (benchmark::kMicrosecond);

void patchLoadByIndex (benchmark::State& state)
{
    PreparedSynth prepared;
    for (auto _ : state)
        prepared.synth.load (true, heavyBassGuitar);
}
BENCHMARK (patchLoadByIndex)->Unit (benchmark::kMicrosecond);

void patchFormulasAlone (benchmark::State& state)
{
    PreparedSynth prepared;
    prepared.synth.load (true, heavyBassGuitar);
    const juce::String texts[] = { prepared.synth.patch.waveForm.text, prepared.synth.patch.filterFrequency.text,
                                   prepared.synth.patch.filterResonance.text,
                                   prepared.synth.patch.getOscillator (1)->text };
    for (auto _ : state)
        for (const auto& text : texts)
        {
            CompiledFormula formula (text.toRawUTF8(), &prepared.synth.voice);
            formula.allocateBlocks (0);
            benchmark::DoNotOptimize (formula.nodes.get());
        }
}
BENCHMARK (patchFormulasAlone)->Unit (benchmark::kMicrosecond);
} // namespace
