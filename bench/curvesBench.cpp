// Drawn waves: the cost of a wave-table rebuild and of reading the wave tables
// per sample, each beside a baseline measured in the same run:
//   - reading: std::sin per sample (what a formula "sin(VCO1)" costs);
//   - rebuild: the same band tables by additive synthesis with std::sin.
#include "synth/curves/EnvelopeEvaluator.h"
#include "synth/curves/WaveTableBuilder.h"
#include "synth/signals/SynthClock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace fondline;

namespace
{

constexpr int blockSize = 1024; // one 512-sample host block at 44100 Hz
constexpr double twoPi = 6.283185307179586;

// Builds the drawn wave that the wave-table benchmarks here read, from fourteen fixed points whose
// first coordinates rise from 0 to 224.
std::unique_ptr<DrawnCurve> makeCurve()
{
    auto curve = DrawnCurve::createWave (5);
    // "Growl Bass FM" WAV1
    const CurvePoint pts[] = {
        { 0, 84 },  { 7, 34 },  { 9, 18 },   { 10, 5 },   { 17, 0 },   { 26, 0 },   { 34, 13 },
        { 65, 38 }, { 97, 51 }, { 130, 66 }, { 153, 73 }, { 179, 82 }, { 196, 84 }, { 224, 84 }
    };
    // The count comes from the array's size, 14 here, so points can be added or removed without
    // changing this call.
    curve->setPoints (pts, sizeof (pts) / sizeof (pts[0]));
    return curve;
}

// Returns blockSize running phases in turns, starting at 0.123 and stepping frequency / rate,
// never wrapped: at 110 Hz and 88200 Hz the step is about 0.00125, so the last value is about
// 1.399.
std::vector<double> phases (double frequency, double rate)
{
    std::vector<double> x (blockSize);
    double p = 0.123;
    for (auto& v : x)
    {
        v = p;
        p += frequency / rate;
    }
    return x;
}
} // namespace

//==============================================================================
static void BM_Baseline_SinPerSample (benchmark::State& state)
{
    // Phases at 88200 Hz, twice the 44100 Hz host rate, the same inputs the wave-table read gets,
    // so the two figures compare directly.
    const auto x = phases (110.0, 88200.0);
    std::vector<double> out (blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            out[size_t (i)] = std::sin (twoPi * x[size_t (i)]);
        // DoNotOptimize and ClobberMemory stop the compiler from dropping the stores to out, which
        // nothing else reads.
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    // Items are samples, so the report gives a per-sample rate comparable across the per-sample
    // benchmarks.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Baseline_SinPerSample);

static void BM_WaveTableReadPerSample (benchmark::State& state)
{
    WaveTableBuilder p;
    p.prepare (44100.0, SynthClock::internalRateFor (44100.0));
    auto curve = makeCurve();
    WaveTableSet tables (p.getBandCount());
    // The tables are built once, outside the timed loop, so only readBlock is measured.
    p.build (tables, *curve);

    const auto x = phases (110.0, 88200.0);
    std::vector<double> out (blockSize);
    // Kept across iterations rather than reset, so any state readBlock leaves in them carries into
    // the next block.
    double previous = 0.0;
    int band = 0;
    for (auto _ : state)
    {
        p.readBlock (&tables, *curve, x.data(), out.data(), blockSize, previous, band);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_WaveTableReadPerSample);

static void BM_CurveFuncPerSample (benchmark::State& state)
{
    auto curve = makeCurve();
    const auto x = phases (110.0, 88200.0);
    std::vector<double> in (blockSize), out (blockSize);
    for (int i = 0; i < blockSize; ++i)
        in[size_t (i)] = x[size_t (i)] - std::floor (x[size_t (i)]);
    for (auto _ : state)
    {
        curve->funcBlock (in.data(), out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_CurveFuncPerSample);

static void BM_EnvelopePerSample (benchmark::State& state)
{
    auto env = DrawnCurve::createEnvelope (2);
    const CurvePoint pts[] = { { 0, 94 }, { 23, 35 }, { 172, 60 } };
    env->setPoints (pts, 3);
    std::vector<double> t (blockSize), out (blockSize, 0.0);
    // Times start 0.25 s in and step by one 88200 Hz sample; every iteration reads the same times
    // again.
    for (int i = 0; i < blockSize; ++i)
        t[size_t (i)] = 0.25 + i / 88200.0;
    bool catchUp = false;
    double level = 0.0;
    for (auto _ : state)
    {
        EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 0, blockSize, blockSize - 1, catchUp, level);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_EnvelopePerSample);

//==============================================================================
static void BM_FFT2048 (benchmark::State& state)
{
    ComplexFft fft;
    std::vector<ComplexFft::complex> data (2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = { std::sin (0.1 * double (i)), 0.0 };
    for (auto _ : state)
    {
        // Order 11 gives 2^11 = 2048 points; the last argument flips with the parity of the
        // iterations completed so far, so successive transforms alternate.
        fft.transform (11, data.data(), (state.iterations() & 1) != 0);
        benchmark::DoNotOptimize (data.data());
    }
}
BENCHMARK (BM_FFT2048);

static void BM_WaveTableRebuild (benchmark::State& state)
{
    // The host rate comes from the registered argument, 44100 or 96000; the band count it leads to
    // is reported as a counter.
    const auto rate = static_cast<double> (state.range (0));
    WaveTableBuilder p;
    p.prepare (rate, SynthClock::internalRateFor (rate));
    auto curve = makeCurve();
    WaveTableSet tables (p.getBandCount());
    for (auto _ : state)
    {
        p.build (tables, *curve);
        benchmark::DoNotOptimize (tables.table (0));
    }
    state.counters["bands"] = p.getBandCount();
}
BENCHMARK (BM_WaveTableRebuild)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);

/** Baseline rebuild: the same band tables by summing the harmonics with std::sin/cos. */
static void BM_Baseline_AdditiveRebuild (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    WaveTableBuilder p;
    p.prepare (rate, SynthClock::internalRateFor (rate));
    auto curve = makeCurve();
    WaveTableSet tables (p.getBandCount());
    p.build (tables, *curve); // table 0, and the spectrum taken from it below
    const auto& ladder = p.getBandLadder();
    const double* raw = tables.table (0);

    // harmonic amplitudes of table 0 (not timed: the FFT version computes them itself)
    int hMax = 0;
    // hMax is the most harmonics any band uses, so re and im cover every band; index 0 stays
    // unused because j starts at 1.
    for (int k = 0; k < ladder.size(); ++k)
        hMax = std::max (hMax, ladder.harmonics (k));
    std::vector<double> re (size_t (hMax) + 1), im (size_t (hMax) + 1);
    for (int j = 1; j <= hMax; ++j)
        for (int i = 0; i < 2048; ++i)
        {
            // A DFT scaled by 2 / 2048 yields amplitudes: a table holding a cos (2π j i / 2048)
            // sums to a × 1024 over the period, and 1024a × 2 / 2048 gives back a.
            re[size_t (j)] += raw[i] * std::cos (twoPi * j * i / 2048.0) * (2.0 / 2048.0);
            im[size_t (j)] += raw[i] * std::sin (twoPi * j * i / 2048.0) * (2.0 / 2048.0);
        }

    for (auto _ : state)
    {
        // Band k is written to table k + 1, since table 0 holds the drawn wave; each sample sums
        // harmonics 1 to ladder.harmonics (k) with two trig calls apiece, so the cost grows as
        // 2048 × harmonics for each band.
        for (int k = 0; k < ladder.size(); ++k)
        {
            double* t = tables.table (k + 1);
            for (int i = 0; i < 2048; ++i)
            {
                double s = 0.0;
                for (int j = 1; j <= ladder.harmonics (k); ++j)
                    s += re[size_t (j)] * std::cos (twoPi * j * i / 2048.0)
                         + im[size_t (j)] * std::sin (twoPi * j * i / 2048.0);
                t[i] = s;
            }
        }
        benchmark::DoNotOptimize (tables.table (1));
    }
    state.counters["bands"] = ladder.size();
}
// Three fixed iterations timed in milliseconds, since each pass makes thousands of trig calls for
// every table.
BENCHMARK (BM_Baseline_AdditiveRebuild)->Arg (44100)->Arg (96000)->Unit (benchmark::kMillisecond)->Iterations (3);
