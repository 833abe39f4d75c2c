/*
 * Checks the synth's wave-table path from the bottom up: ComplexFft against a direct DFT, the band
 * ladder that maps a frequency to how many harmonics a table may keep, the clock that picks the
 * internal rate and block size from the host's, the tables built from a drawn curve, and the
 * lookups that pick a band from the phase step and interpolate into it. Each synth test calls
 * prepareToPlay before makeWave, so the tables are built for a known rate. makeWave(n) fills slot
 * n - 1 of waveTables and waveCurves. In a set, table 0 holds the raw curve and table k + 1 holds
 * the band of ladder entry k.
 */
#include "WaveTestSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace fondline;

namespace
{
// The table length of 2048 samples, which is why full tables are transformed with a log2 size of
// 11.
constexpr int N = WaveTableSet::tableSize;
constexpr double pi = 3.14159265358979323846;

// Reference DFT of order n squared, used to check ComplexFft. The forward sign is negative and the
// inverse divides by n, so a forward pass followed by an inverse pass gives x back.
std::vector<std::complex<double>> naiveDFT (const std::vector<std::complex<double>>& x, bool inverse)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> s;
        for (size_t j = 0; j < n; ++j)
            s += x[j] * std::polar (1.0, (inverse ? 2.0 : -2.0) * pi * double (k * j % n) / double (n));
        out[k] = inverse ? s / double (n) : s;
    }
    return out;
}

/** Magnitude of harmonic j of a 2048-sample table. */
double harmonic (const double* t, int j)
{
    // One DFT bin of a real table, divided by N. The tests compare it with the same bin of the raw
    // table rather than with an amplitude.
    std::complex<double> s;
    for (int i = 0; i < N; ++i)
        s += t[i] * std::polar (1.0, -2.0 * pi * double ((static_cast<long> (j) * i) % N) / N);
    return std::abs (s) / N;
}

double tableMean (const double* t)
{
    // The table's DC component. It shows whether a band table kept or removed the curve's offset.
    double s = 0;
    for (int i = 0; i < N; ++i)
        s += t[i];
    return s / N;
}
} // namespace

//==============================================================================
TEST (ComplexFft, MatchesTheDefinitionForwardAndInverse)
{
    ComplexFft fft;
    juce::Random random (7);
    // Sizes run from the one-point transform up to 512. The random complex input comes from a
    // fixed seed, so any failure repeats.
    for (int log2 : { 0, 1, 2, 3, 6, 9 })
    {
        const size_t n = size_t (1) << log2;
        std::vector<std::complex<double>> x (n);
        for (auto& v : x)
            v = { random.nextDouble() * 2 - 1, random.nextDouble() * 2 - 1 };

        auto y = x;
        fft.transform (log2, y.data(), false);
        const auto expected = naiveDFT (x, false);
        for (size_t k = 0; k < n; ++k)
            EXPECT_LT (std::abs (y[k] - expected[k]), 1e-10) << "n " << n << " k " << k;

        auto back = y;
        // The result is compared with x with no division here, so transform itself must apply the
        // 1/n scaling on the inverse.
        fft.transform (log2, back.data(), true);
        for (size_t k = 0; k < n; ++k)
            EXPECT_LT (std::abs (back[k] - x[k]), 1e-12);
    }
}

TEST (ComplexFft, TransformsOfTheTableSizeRoundTrip)
{
    ComplexFft fft;
    std::vector<std::complex<double>> x (N);
    for (int i = 0; i < N; ++i)
        x[size_t (i)] = { std::sin (0.01 * i * i), 0.0 };
    auto y = x;
    // Log2 size 11 is the table size. The input sin(0.01 i²) spreads its energy over many bins.
    fft.transform (11, y.data(), false);
    fft.transform (11, y.data(), true);
    for (int i = 0; i < N; ++i)
        EXPECT_NEAR (y[size_t (i)].real(), x[size_t (i)].real(), 1e-13);

    // out-of-range sizes leave the data untouched
    y = x;
    fft.transform (-1, y.data(), false);
    fft.transform (ComplexFft::maxLog2Size + 1, y.data(), false);
    EXPECT_EQ (y, x);
}

//==============================================================================
TEST (WaveBandLadder, HostRate44100)
{
    WaveBandLadder ladder;
    // For a 44100 host with the 88200 internal rate the clock picks for it, there are eight bands.
    // A frequency above threshold k selects band k + 1 or higher.
    ladder.rebuild (44100.0, 88200.0f);
    const double thresholds[] = { 29.815, 67.101, 151.142, 343.042, 782.84, 1795.928, 4361.538, 10176.923 };
    const int harmonics[] = { 455, 202, 89, 39, 17, 7, 3, 1 };
    ASSERT_EQ (ladder.size(), 8);
    for (int k = 0; k < 8; ++k)
    {
        // A tolerance of 0.0015 fits the three decimals of the expected thresholds.
        EXPECT_NEAR (ladder.threshold (k), thresholds[k], 0.0015) << k;
        EXPECT_EQ (ladder.harmonics (k), harmonics[k]) << k;
    }
}

TEST (WaveBandLadder, HostRate96000)
{
    WaveBandLadder ladder;
    // At 96000 the ladder has only four entries, so a set holds five tables.
    ladder.rebuild (96000.0, 96000.0f);
    const double thresholds[] = { 79.327, 436.725, 2461.538, 13538.462 };
    const int harmonics[] = { 186, 33, 6, 1 };
    ASSERT_EQ (ladder.size(), 4);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (ladder.threshold (k), thresholds[k], 0.0015) << k;
        EXPECT_EQ (ladder.harmonics (k), harmonics[k]) << k;
    }
}

TEST (WaveBandLadder, OtherRatesStayBoundedAndDecreasing)
{
    WaveBandLadder ladder;
    for (double host : { 8000.0, 22050.0, 32000.0, 48000.0, 87999.0, 88000.0, 176000.0, 192000.0, 384000.0 })
    {
        // Each rate is paired with the internal rate the clock chooses for it. This covers the
        // doubling below 88000, the middle range that is kept, and the halving from 176000 up.
        ladder.rebuild (host, SynthClock::internalRateFor (host));
        ASSERT_GT (ladder.size(), 0) << host;
        ASSERT_LE (ladder.size(), WaveBandLadder::maxEntries);
        for (int k = 1; k < ladder.size(); ++k)
        {
            EXPECT_GT (ladder.threshold (k), ladder.threshold (k - 1));
            EXPECT_LT (ladder.harmonics (k), ladder.harmonics (k - 1));
        }
        // Even the narrowest band keeps at least the fundamental.
        EXPECT_GE (ladder.harmonics (ladder.size() - 1), 1);
    }

    // Zero, negative, NaN and infinite host rates leave the ladder empty instead of building
    // thresholds from a bad rate.
    for (double bad : { 0.0, -44100.0, std::nan (""), HUGE_VAL })
    {
        ladder.rebuild (bad, 88200.0f);
        EXPECT_EQ (ladder.size(), 0);
    }
}

TEST (WaveBandLadder, BandChoiceMovesFromThePreviousBand)
{
    WaveBandLadder ladder;
    ladder.rebuild (44100.0, 88200.0f);
    // 100 Hz lies above thresholds 0 and 1 (67.101) and below threshold 2 (151.142), so band 2
    // results whether the previous band was 0 or 8.
    EXPECT_EQ (ladder.choose (100.0, 0, 8), 2);
    EXPECT_EQ (ladder.choose (100.0, 8, 8), 2);
    // 20 Hz is below every threshold, giving the raw table, band 0.
    EXPECT_EQ (ladder.choose (20.0, 5, 8), 0);
    EXPECT_EQ (ladder.choose (ladder.threshold (3), 0, 8), 3); // not above the threshold: below it
    // 40000 Hz exceeds all eight thresholds. The third argument caps the band at the highest table
    // index that exists.
    EXPECT_EQ (ladder.choose (40000.0, 0, 8), 8);
    EXPECT_EQ (ladder.choose (40000.0, 0, 5), 5); // limited by the tables available
    // NaN exceeds no threshold, so the choice falls to band 0.
    EXPECT_EQ (ladder.choose (std::nan (""), 4, 8), 0);
}

//==============================================================================
TEST (SynthClock, ClockAndWaveTablesFollowTheHostRate)
{
    WaveTestSynth p;
    // Before prepareToPlay the clock already reports 88200 Hz and a 64-sample block.
    EXPECT_EQ (p.clock.getInternalRate(), 88200.0f);
    EXPECT_EQ (p.clock.getNominalBlockSize(), 64);

    // A 44100 host runs at twice its rate: 88200 Hz internally, and a host block of 512 becomes
    // 1024 internal samples. The builder's ceiling is 2/13 of the internal rate, about 13569 Hz.
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.clock.getInternalRate(), 88200.0f);
    EXPECT_DOUBLE_EQ (p.clock.getSamplePeriod(), 1.0 / 88200.0);
    EXPECT_DOUBLE_EQ (p.patch.curves.waveTableBuilder.getCeiling(), 88200.0 * 2.0 / 13.0);
    EXPECT_EQ (p.clock.getNominalBlockSize(), 1024);
    EXPECT_EQ (p.patch.curves.waveTableBuilder.getBandCount(), 8);
    // Nine tables: the raw one plus one per band.
    EXPECT_EQ (p.patch.curves.waveTables[0].tableCount(), 9);

    p.prepareToPlay (96000.0, 512);
    EXPECT_EQ (p.clock.getInternalRate(), 96000.0f);
    EXPECT_EQ (p.clock.getNominalBlockSize(), 512);
    EXPECT_EQ (p.patch.curves.waveTableBuilder.getBandCount(), 4);
    EXPECT_EQ (p.patch.curves.waveTables[0].tableCount(), 5);

    // 192000 is halved to 96000, and the odd block of 101 becomes 50, rounding down.
    p.prepareToPlay (192000.0, 101);
    EXPECT_EQ (p.clock.getInternalRate(), 96000.0f);
    EXPECT_EQ (p.clock.getNominalBlockSize(), 50);
    EXPECT_EQ (p.patch.curves.waveTableBuilder.getBandCount(), 4);

    // 87999 is just under the limit, so it doubles to 175998. 88000 is kept, and 176000 halves
    // back to 88000.
    EXPECT_EQ (SynthClock::internalRateFor (87999.0), 175998.0f);
    EXPECT_EQ (SynthClock::internalRateFor (88000.0), 88000.0f);
    EXPECT_EQ (SynthClock::internalRateFor (176000.0), 88000.0f);
    // Sample counts follow the same factor: 7 host samples are 14 at 44100, and 3 at 192000, where
    // 3.5 rounds down.
    EXPECT_EQ (SynthClock::toInternalSamples (44100.0, 7), 14);
    EXPECT_EQ (SynthClock::toInternalSamples (192000.0, 7), 3);
}

TEST (EquasynAudioProcessor, DefaultBusesAreStereoInputAndOutputNotActive)
{
    WaveTestSynth p;
    // One bus in each direction. The output's default layout is stereo, but it starts disabled.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (p.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (WaveTables, ANewWaveReadsZeroEverywhere)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    // With no points, every table and every lookup reads exactly zero, across several periods of x
    // on both sides of zero.
    p.makeWave (1);
    for (int k = 0; k < p.patch.curves.waveTables[0].tableCount(); ++k)
        for (int i = 0; i < N; ++i)
            ASSERT_EQ (p.patch.curves.waveTables[0].table (k)[i], 0.0);

    double phase = 0;
    int band = 0;
    for (double x = -3; x < 3; x += 0.013)
        EXPECT_EQ (p.patch.curves.wavForm (x, 0, phase, band), 0.0);
}

TEST (WaveTables, TableZeroIsTheCurveOverOnePeriod)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    // Curve x runs from 0 to 224 over one period, and y from 0 to 200 maps +1 down to -1. These
    // points draw a triangle that is -1 at the ends and +1 at half a period.
    auto& curve = p.makeWave (2, { { 0, 200 }, { 112, 0 }, { 224, 200 } });
    for (int i = 0; i < N; ++i)
        ASSERT_EQ (p.patch.curves.waveTables[1].table (0)[i], curve.func (i / 2048.0));
}

TEST (WaveTables, RemoveMeanWavesLoseTheirDCOthersKeepIt)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    // a pulse: +1 over the first quarter, -1 elsewhere; mean about -0.5
    const std::initializer_list<CurvePoint> pulse { { 0, 0 }, { 56, 0 }, { 57, 200 }, { 224, 200 } };
    // The same pulse goes into slot 0 and slot 4. Their band tables are then compared only by
    // their means.
    p.makeWave (1, pulse);
    p.makeWave (5, pulse);
    const double dc = tableMean (p.patch.curves.waveTables[0].table (0));
    // The mean is near -0.5: a quarter of the period at +1 and three quarters at -1, shifted
    // slightly by the one-unit ramp between points 56 and 57.
    EXPECT_LT (dc, -0.4);

    for (int k = 1; k < p.patch.curves.waveTables[0].tableCount(); ++k)
    {
        // Slot 0's band tables keep the raw table's mean to 1e-12, while slot 4's band tables have
        // it removed. Table 0 of slot 4 is not checked.
        EXPECT_NEAR (tableMean (p.patch.curves.waveTables[0].table (k)), dc, 1e-12) << k;
        EXPECT_NEAR (tableMean (p.patch.curves.waveTables[4].table (k)), 0.0, 1e-12) << k;
    }
}

TEST (WaveTables, BandTablesKeepOnlyTheirHarmonics)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    p.makeWave (1, { { 0, 0 }, { 112, 0 }, { 113, 200 }, { 224, 200 } }); // square
    const auto& ladder = p.patch.curves.waveTableBuilder.getBandLadder();
    const double* raw = p.patch.curves.waveTables[0].table (0);
    for (int k = 0; k < ladder.size(); ++k)
    {
        const double* t = p.patch.curves.waveTables[0].table (k + 1);
        const int h = ladder.harmonics (k);
        // Inside the band, the fundamental and the top kept harmonic h match the raw table to
        // 1e-12, so the cut has no roll-off. The bins h + 1, h + 2 and Nyquist bin 1024 are below
        // 1e-13.
        EXPECT_NEAR (harmonic (t, 1), harmonic (raw, 1), 1e-12);
        EXPECT_NEAR (harmonic (t, h), harmonic (raw, h), 1e-12) << k;
        EXPECT_LT (harmonic (t, h + 1), 1e-13) << k;
        EXPECT_LT (harmonic (t, h + 2), 1e-13) << k;
        EXPECT_LT (harmonic (t, 1024), 1e-13) << k;
    }
    // the last band (1 harmonic) is the DC and the fundamental alone
    std::complex<double> x0, x1;
    // X0 and X1 are the raw DC and first-harmonic bins. The one-harmonic table must equal their
    // inverse DFT, (X0 + 2 Re(X1 e^{2πi·i/N})) / N, where the factor 2 stands for the matching
    // negative-frequency bin.
    for (int j = 0; j < N; ++j)
    {
        x0 += raw[j];
        x1 += raw[j] * std::polar (1.0, -2.0 * pi * j / N);
    }
    const double* sine = p.patch.curves.waveTables[0].table (ladder.size());
    for (int i = 0; i < N; i += 7)
        EXPECT_NEAR (sine[i], (x0.real() + 2.0 * (x1 * std::polar (1.0, 2.0 * pi * i / N)).real()) / N, 1e-12);
}

TEST (WaveTables, RebuildClearsTheDrawingFlag)
{
    WaveTestSynth p;
    p.prepareToPlay (48000.0, 256);
    auto& curve = p.makeWave (3, { { 0, 0 }, { 224, 200 } });
    // While the curve is drawing, wavForm returns curve.func of x directly instead of reading the
    // tables.
    curve.setDrawing (true);
    double phase = 0;
    int band = 0;
    EXPECT_EQ (p.patch.curves.wavForm (0.3, 2, phase, band), curve.func (0.3)); // read directly while drawing
    // updateWaveForm rebuilds this curve's tables and clears its drawing flag.
    p.patch.curves.updateWaveForm (&curve);
    EXPECT_FALSE (curve.isDrawing());

    // null arguments do nothing
    p.patch.curves.waveTableBuilder.build (nullptr, &curve);
    p.patch.curves.waveTableBuilder.build (p.patch.curves.waveTables[2].tables(), nullptr);
}

//==============================================================================
TEST (WaveLookup, ChoosesTheBandFromThePhaseStep)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    p.makeWave (1, { { 0, 0 }, { 224, 200 } });

    double phase = 0;
    int band = 0;
    // A step of 100/88200 per read is 100 Hz at the internal rate, between thresholds 1 and 2.
    const double step = 100.0 / 88200.0;
    double x = 0;
    for (int i = 0; i < 100; ++i)
        p.patch.curves.wavForm (x += step, 0, phase, band);
    EXPECT_EQ (band, 2); // 202 harmonics
    // Band b reads table b, which is built from ladder entry b - 1.
    EXPECT_EQ (p.patch.curves.waveTableBuilder.getBandLadder().harmonics (band - 1), 202);

    const double slow = 20.0 / 88200.0;
    for (int i = 0; i < 100; ++i)
        p.patch.curves.wavForm (x += slow, 0, phase, band);
    EXPECT_EQ (band, 0); // below 29.815 Hz: the raw table
    // The next read must equal linear interpolation between the two raw entries around the wrapped
    // phase times N.
    const double v = p.patch.curves.wavForm (x + slow, 0, phase, band);
    const double wrapped = WaveTableBuilder::wrapPhase (x + slow);
    const double pos = wrapped * N;
    const int i0 = int (pos);
    const double* t0 = p.patch.curves.waveTables[0].table (0);
    EXPECT_NEAR (v, t0[i0] + (t0[(i0 + 1) % N] - t0[i0]) * (pos - i0), 1e-15);
}

TEST (WaveLookup, APhaseStepOfSevenTenthsCountsAsThreeTenths)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    p.makeWave (1, { { 0, 0 }, { 224, 200 } });
    const auto& ladder = p.patch.curves.waveTableBuilder.getBandLadder();

    // 0.3 x 88200 = 26460 Hz: every band; 0.7 x 88200 would be the same by wrap-around
    double phase = 0.1;
    int band = 0;
    // wavForm takes the step from the stored phase to x, drops whole periods and folds anything
    // above half a period to the nearer side. It leaves x in phase and picks the band for the step
    // times 88200.
    p.patch.curves.wavForm (0.8, 0, phase, band);
    EXPECT_EQ (phase, 0.8);
    EXPECT_EQ (band, ladder.choose (0.3 * 88200.0, 0, ladder.size()));

    // a step of 0.7 downwards too (0.9 -> 0.2), and one that is slightly above 0.5
    phase = 0.9;
    band = 0;
    p.patch.curves.wavForm (0.2, 0, phase, band);
    EXPECT_EQ (band, ladder.choose (0.3 * 88200.0, 0, ladder.size()));

    // a small step across the wrap: 0.999 -> 0.0005 is 0.0015, about 132 Hz -> band 2
    phase = 0.999;
    band = 0;
    // The two whole periods in the step 2.0015 are ignored as well.
    p.patch.curves.wavForm (3.0005, 0, phase, band);
    EXPECT_EQ (band, 2);
}

TEST (WaveLookup, PhaseOfExactlyOneReadsEntryZeroAndTheTableIsPeriodic)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    p.makeWave (1, { { 0, 0 }, { 224, 200 } }); // ramp 1 .. -1
    const double* t0 = p.patch.curves.waveTables[0].table (0);

    // For -1e-20, subtracting the floor gives a value that rounds to exactly 1.0. The expected 0
    // shows that case is folded back into [0, 1). NaN and infinity also give 0.
    EXPECT_EQ (WaveTableBuilder::wrapPhase (-1e-20), 0.0);
    EXPECT_EQ (WaveTableBuilder::wrapPhase (1.0), 0.0);
    EXPECT_EQ (WaveTableBuilder::wrapPhase (-0.25), 0.75);
    EXPECT_EQ (WaveTableBuilder::wrapPhase (2.5), 0.5);
    EXPECT_EQ (WaveTableBuilder::wrapPhase (std::nan ("")), 0.0);
    EXPECT_EQ (WaveTableBuilder::wrapPhase (HUGE_VAL), 0.0);

    double phase = 0;
    int band = 0;
    // That tiny negative phase reads entry 0 exactly, and the near-zero step keeps band 0.
    EXPECT_EQ (p.patch.curves.wavForm (-1e-20, 0, phase, band), t0[0]);
    EXPECT_EQ (band, 0);

    // between entry 2047 and entry 0 (a phase step of 0 keeps the raw table)
    const double x = (2047.0 + 0.25) / 2048.0;
    phase = x;
    band = 0;
    const double v = p.patch.curves.wavForm (x, 0, phase, band);
    EXPECT_EQ (band, 0);
    EXPECT_NEAR (v, t0[2047] + (t0[0] - t0[2047]) * 0.25, 1e-15);
}

TEST (WaveLookup, SetsWithFewerTablesThanTheLadderAreReadSafely)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    auto& curve = p.makeWave (1, { { 0, 0 }, { 224, 200 } });
    WaveTableSet small (2);
    // small is filled by the same builder. Its table 1 must match the full set's table 1, and a
    // read starting from band 7 must end at band 2 or below with a finite value.
    p.patch.curves.waveTableBuilder.build (small, curve);
    double phase = 0;
    int band = 7;
    const double v = p.patch.curves.waveTableBuilder.read (&small, curve, 0.4, phase, band);
    EXPECT_LE (band, 2);
    EXPECT_TRUE (std::isfinite (v));
    EXPECT_NEAR (small.table (1)[100], p.patch.curves.waveTables[0].table (1)[100], 1e-15);

    WaveTableSet none;
    band = 3;
    // With an empty set or a null set, read falls back to curve.func of x.
    EXPECT_EQ (p.patch.curves.waveTableBuilder.read (&none, curve, 0.4, phase, band), curve.func (0.4));
    EXPECT_EQ (p.patch.curves.waveTableBuilder.read (nullptr, curve, 0.4, phase, band), curve.func (0.4));
}

TEST (WaveLookup, BlockReadingMatchesPerSampleReading)
{
    WaveTestSynth p;
    p.prepareToPlay (44100.0, 256);
    p.makeWave (5, { { 0, 30 }, { 60, 170 }, { 224, 30 } });
    // Slow and fast phase steps (the band changes within a stretch), and the
    // places the reading treats apart: phase 0, the last entry, which
    // interpolates towards the first, a phase that rounds up to a whole
    // period, tiny negative phases, NaN and phases too large to wrap.
    std::vector<double> x;
    // 250 slow steps of 0.0137 (about 1208 Hz, band 5) are followed by 250 steps of 0.31 (about
    // 27342 Hz, above every threshold).
    for (int i = 0; i < 500; ++i)
        x.push_back (-1.0 + i * (i < 250 ? 0.0137 : 0.31));
    for (double edge : { 0.0, -0.0, 2047.5 / 2048.0, 2047.0 / 2048.0, std::nextafter (1.0, 0.0), 1.0, -1e-20,
                         std::numeric_limits<double>::quiet_NaN(), 1e300, 3.0 + 1.0 / 4096.0 })
        x.push_back (edge);

    // The three lengths end the block on different edge values, so the phase and band handed back
    // are compared after different final inputs.
    for (size_t length : { x.size(), x.size() - 1, x.size() - 3 })
    {
        std::vector<double> out (length);
        double phaseA = 0, phaseB = 0;
        int bandA = 0, bandB = 0;
        p.patch.curves.waveTableBuilder.readBlock (&p.patch.curves.waveTables[4], *p.patch.curves.waveCurves[4],
                                                   x.data(), out.data(), static_cast<int> (length), phaseA, bandA);
        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ (out[i], p.patch.curves.wavForm (x[i], 4, phaseB, bandB)) << "x = " << x[i];
        EXPECT_EQ (bandA, bandB);
        EXPECT_EQ (phaseA, phaseB);
    }
}
