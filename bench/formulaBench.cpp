// The formula language: what compiling a factory-size formula costs (the
// wait when a patch loads), and what evaluating a compiled formula costs per
// node and sample, beside the same expression written by hand as a plain loop
// over the same buffers, measured in the same run.
#include "synth/EquasynAudioProcessor.h"
#include "synth/formula/CompiledFormula.h"
#include "synth/signals/VectorMath.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace fondline;

namespace
{
/** The wave form of "Heavy Bass Guitar", the default tone: a velocity-blended
    envelope over seven partials of oscillator 1, the upper ones muted as f rises. */
const char* const heavyBassWaveForm =
    "(vel * ENV2 + (1 - vel) * ENV3) * (0.316 * sign(5714 - f) * sin(7 * (VCO1 - 0.0508)) + 0.514 * sign(6666 - f) "
    "* sin(6 * (VCO1 - 0.0508)) + 0.787 * sign(8000 - f) * sin(5 * (VCO1 - 0.0508)) + 1.177 * sign(10000 - f) * "
    "sin(4 * (VCO1 - 0.0508)) + 1.788 * sign(13332 - f) * sin(3 * (VCO1 - 0.0508)) + 2.932 * sin(2 * (VCO1 - "
    "0.0508)) + 6.177 * sin(VCO1 - 0.0508))";

/** Every formula of the factory bass tones, as a patch load compiles them. */
const char* const bassToneFormulas[] = {
    heavyBassWaveForm,
    "f * 0.92",
    "G1(- 1 + t0 + 1 - vel) * ENV4",
    "f * 1.1225^ptb / 2",
    "ENV1 * (sin(Y1) + sin(Y1 * 3) / 3 + sin(Y1 * 5) / 5)",
    "X1 * (80 + 1280 * Y2)",
    "VCO5 + 0.49 * Y4 - 1.908 * Y2 * WAVE1(Y3) * sin(4 * Y3)",
    "X3 * Y5 + 1 - X3",
    "WAVE2(VCO5) * sin(8 * VCO5)",
    "WAVE3(LFO * (4 + 2 * Y6))",
    "sign( - sin(LFO))",
    "WAVE2(VCO1 + (G1(vel) * ENV6) * WAVE1(VCO1)) * (vel * ENV2 + (1 - vel) * ENV3) * G2(ktr) * 10",
    "X1 * 420 * (1 + 4 * ENV4 * G3(t0 - vel))",
    "(WAVE2(VCO1) + X5 * WAVE2(VCO2) )* ENV3* G2(ktr) * 16",
    "WAVE1(VCO1) * ((0.5 + vel) * 3 * ENV2 * G1(- 0.8 + (t0 - vel) * 0.2))",
    "X1 * 3000 * G1(- 1 + t0 * 0.2 + G2(vel)) * ENV2",
    "Y9 * 16 * 16^(0.918 * WAVE2(VCO2))",
    "f * 0.5 * (1 + 0.001 * sin((rdm1 * 3 + t) * 0.15))",
};

struct Prepared
{
    static constexpr int blockSize = 1024; // one 512-sample host block at 44100 Hz

    Prepared()
    {
        synth.prepareToPlay (44100.0, 512);
        auto& b = synth.voice.buffers;
        for (int i = 0; i < blockSize; ++i)
        {
            b.frequency[i] = 55.0;
            b.velocity[i] = 0.8;
            b.envelopes[1][i] = 0.7 + 0.0001 * i;
            b.envelopes[2][i] = 0.4 - 0.0001 * i;
            b.oscillatorPhases[0][i] = std::fmod (i * 55.0 / 88200.0, 1.0);
        }
    }

    EquasynAudioProcessor synth;
};

void formulaCompile (benchmark::State& state)
{
    EquasynAudioProcessor synth;
    for (auto _ : state)
        for (const char* text : bassToneFormulas)
        {
            CompiledFormula formula (text, &synth.voice);
            benchmark::DoNotOptimize (formula.nodes.get());
        }
    state.counters["formulas"] = static_cast<double> (std::size (bassToneFormulas));
    state.counters["perFormula"] =
        benchmark::Counter (static_cast<double> (std::size (bassToneFormulas)),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (formulaCompile)->Unit (benchmark::kMicrosecond);

void formulaEvaluateHeavyBass (benchmark::State& state)
{
    Prepared prepared;
    CompiledFormula formula (heavyBassWaveForm, &prepared.synth.voice);
    formula.allocateBlocks (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (formula.evaluate (0, Prepared::blockSize));

    state.counters["nodes"] = formula.nodeCount;
    state.counters["perSample"] = benchmark::Counter (Prepared::blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
    state.counters["perNodeSample"] =
        benchmark::Counter (static_cast<double> (Prepared::blockSize) * formula.nodeCount,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (formulaEvaluateHeavyBass);

/** The baseline: the same expression written by hand over the same buffers. */
void handWrittenHeavyBass (benchmark::State& state)
{
    Prepared prepared;
    const auto& b = prepared.synth.voice.buffers;
    std::vector<double> out (Prepared::blockSize);
    constexpr double twoPi = 6.283185307179586;
    auto sign = [] (double x) { return x > 0.0 ? 1.0 : 0.0; };

    for (auto _ : state)
    {
        for (int i = 0; i < Prepared::blockSize; ++i)
        {
            const double vel = b.velocity[i], f = b.frequency[i], p = b.oscillatorPhases[0][i] - 0.0508;
            const double level = vel * b.envelopes[1][i] + (1.0 - vel) * b.envelopes[2][i];
            out[size_t (i)] = level
                              * (0.316 * sign (5714 - f) * std::sin (7 * p * twoPi)
                                 + 0.514 * sign (6666 - f) * std::sin (6 * p * twoPi)
                                 + 0.787 * sign (8000 - f) * std::sin (5 * p * twoPi)
                                 + 1.177 * sign (10000 - f) * std::sin (4 * p * twoPi)
                                 + 1.788 * sign (13332 - f) * std::sin (3 * p * twoPi)
                                 + 2.932 * std::sin (2 * p * twoPi) + 6.177 * std::sin (p * twoPi));
        }
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.counters["perSample"] = benchmark::Counter (Prepared::blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}
BENCHMARK (handWrittenHeavyBass);

/** The sines of multiples 1..k of one phase over a block, each on its own
    (a product, then a sine) or all together (one sine and one cosine, then
    the recurrence): how many steps of the recurrence one sine costs, which
    decides when the compiled formula computes them together. */
void sinesOfMultiples (benchmark::State& state)
{
    const int highest = static_cast<int> (state.range (0));
    const bool together = state.range (1) != 0;
    constexpr int n = Prepared::blockSize;
    std::vector<double> phase (n), product (n), out (static_cast<size_t> (highest * n));
    for (int i = 0; i < n; ++i)
        phase[static_cast<size_t> (i)] = std::fmod (i * 55.0 / 88200.0, 1.0) - 0.0508;
    double* sines[VectorMath::maxMultiple] = {};
    double* cosines[VectorMath::maxMultiple] = {};
    for (int k = 1; k <= highest; ++k)
        sines[k - 1] = out.data() + (k - 1) * n;

    for (auto _ : state)
    {
        if (together)
            VectorMath::multiplesOfTurns (phase.data(), 0, n, highest, sines, cosines);
        else
            for (int k = 1; k <= highest; ++k)
            {
                for (int i = 0; i < n; ++i)
                    product[static_cast<size_t> (i)] = k * phase[static_cast<size_t> (i)];
                VectorMath::sinTurns (product.data(), sines[k - 1], 0, n);
            }
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.counters["perSine"] = benchmark::Counter (
        static_cast<double> (n) * highest, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (sinesOfMultiples)->ArgNames ({ "multiples", "together" })->ArgsProduct ({ { 2, 3, 7, 16 }, { 0, 1 } });
} // namespace
