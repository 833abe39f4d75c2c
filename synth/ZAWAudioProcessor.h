#pragma once

#include "engine/AudioProcessorWITHMidiInFilter.h"
#include "engine/EventClock.h"
#include "synth/curves/ComplexFft.h"
#include "synth/curves/DrawnCurve.h"
#include "synth/curves/WaveBandLadder.h"
#include "synth/curves/WaveTableSet.h"

#include <cmath>
#include <cstdint>
#include <memory>

/** The synthesizer's base processor: the internal clock,
    the band ladder of the drawn-wave tables, the FFT, the wave-table rebuild
    and the wave-table lookup. EquasynAudioProcessor derives from it and
    implements the three wave-table operations.

    Clock: the synthesizer runs at an internal rate R of at least 88 kHz,
    by EventClock::forSynthesizerAt: twice the host rate below 88000 Hz, the
    host rate from 88000 up to 176000 Hz, half the host rate from 176000 Hz on.
*/
class ZAWAudioProcessor : public AudioProcessorWITHMidiInFilter
{
public:
    /** One input bus "Input" and one output bus "Output", both stereo and not
        activated by default. */
    static BusesProperties defaultBuses();

    explicit ZAWAudioProcessor (const BusesProperties& buses = defaultBuses());
    ~ZAWAudioProcessor() override;

    //==============================================================================
    /** Virtual operations added here, in slot order; implemented by
        EquasynAudioProcessor. */

    /** Finds the WAVE slot holding curve (none: nothing) and rebuilds its tables. */
    virtual void updateWaveForm (DrawnCurve* curve) = 0;
    /** Frees all wave table sets. */
    virtual void clearWav() = 0;
    /** Allocates the nine wave table sets for getBandCount() and rebuilds the
        set of every existing WAVE curve. */
    virtual void buildWav() = 0;

    /** Sets the clock, then clearWav(), rebuilds the band ladder, buildWav(),
        then the nominal block size. Derived classes call it from
        their own prepareToPlay. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    //==============================================================================
    /** Rebuilds one wave table set from a curve:
        tables[0] = the curve sampled at i / 2048, tables[k + 1] = the curve
        limited to the harmonic count of band entry k, with the DC removed when
        the curve removes its mean. tables must hold getBandCount() + 1 tables
        of 2048 doubles. Does nothing when tables or curve is null. Clears the
        curve's drawing flag. Not for the audio thread (it may allocate the FFT
        on first use).

        Note: EquasynAudioProcessor's override of updateWaveForm(DrawnCurve*)
        hides this overload; bring it in with
        `using ZAWAudioProcessor::updateWaveForm;`. */
    void updateWaveForm (double** tables, DrawnCurve* curve);

    /** The same for a WaveTableSet; only min(band count of the set, getBandCount())
        band tables are rebuilt. */
    void updateWaveForm (WaveTableSet& tables, DrawnCurve& curve);

    /** The wave lookup (`wavForm` once the slot is known):
        the value of the curve's wave tables at phase x. previousPhase and band
        are the per-use state of the calling node (start with 0 and 0).
        Reads the curve directly when its drawing flag is set or when the set
        has no tables. Allocates nothing. */
    inline double readWaveTable (const WaveTableSet* tables, const DrawnCurve& curve, double x, double& previousPhase,
                                 int& band) const noexcept;

    /** Linear interpolation in one 2048-entry periodic table at 0 <= phase < 1
        (entry 2047 interpolates towards entry 0; phase 0 reads entry 0). */
    static inline double interpolateWaveTable (const double* table, double phase) noexcept;

    /** readWaveTable over a block: out[i] for phases x[i], i < n (x and out may alias). */
    void readWaveTableBlock (const WaveTableSet* tables, const DrawnCurve& curve, const double* x, double* out, int n,
                             double& previousPhase, int& band) const noexcept;

    /** The fractional part of x in 0 <= phase < 1 (negative x wrap upwards; a
        result of exactly 1 from a tiny negative x, and NaN, read as 0). */
    static double wrapPhase (double x) noexcept
    {
        // x - trunc(x) without a library call; from 2^52 on every double is an integer
        // (phase 0), and NaN fails the range test too.
        if (! (std::abs (x) < 4503599627370496.0))
            return 0.0;
        double phase = x - static_cast<double> (static_cast<int64_t> (x));
        if (phase < 0.0)
            phase += 1.0;
        return phase < 1.0 ? phase : 0.0;
    }

    //==============================================================================
    /** The clock rule applied to a host rate, usable before prepareToPlay
        (88200 for a rate that is not a positive number). */
    static float internalRateFor (double hostRate) noexcept;
    /** Host samples -> internal samples: 2n below 88000 Hz, n/2 (truncated)
        from 176000 Hz, else n. Used for the block length and event times. */
    static int toInternalSamples (double hostRate, int hostSamples) noexcept
    {
        return EventClock::forSynthesizerAt (hostRate).toEvent (hostSamples);
    }

    /** The internal clock against the host's, set by prepareToPlay. */
    EventClock getEventClock() const noexcept { return internalClock; }

    double getHostRate() const noexcept { return hostRate; }
    float getInternalRate() const noexcept { return internalRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    double getWaveTableCeiling() const noexcept { return waveTableCeiling; }
    int getNominalBlockSize() const noexcept { return nominalBlockSize; }

    /** The length of every per-sample buffer: B, and at half rate one sample
        more, since an odd host block there renders one sample past B and
        carries it into the next block. */
    int getSignalBufferSize() const noexcept { return nominalBlockSize + (internalClock.octaves < 0 ? 1 : 0); }

    const WaveBandLadder& getBandLadder() const noexcept { return bandLadder; }
    int getBandCount() const noexcept { return bandLadder.size(); }

    /** The FFT, created on first use. */
    ComplexFft& getFft();

protected:
    // Clock, set by prepareToPlay.
    double hostRate = 44100.0;
    EventClock internalClock = EventClock::forSynthesizerAt (44100.0);
    float internalRate = 88200.0f;       ///< R
    double samplePeriod = 1.0 / 88200.0; ///< dt = 1 / R
    double waveTableCeiling = 88200.0 * WaveBandLadder::ceilingFactor;
    int nominalBlockSize = 64; ///< B

    WaveBandLadder bandLadder;
    std::unique_ptr<ComplexFft> fft;

private:
    std::vector<ComplexFft::complex> spectrum; // scratch of the rebuild
    std::vector<ComplexFft::complex> bandSpectrum;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZAWAudioProcessor)
};

//==============================================================================
inline double ZAWAudioProcessor::interpolateWaveTable (const double* table, double phase) noexcept
{
    if (! (phase > 0.0))
        return table[0];

    const double pos = phase * WaveTableSet::tableSize;
    const int i = static_cast<int> (pos);
    const double fraction = pos - i;
    if (i >= WaveTableSet::tableSize - 1)
    {
        if (i > WaveTableSet::tableSize - 1) // a phase of 1 (excluded by wrapPhase) reads entry 0
            return table[0];
        return table[WaveTableSet::tableSize - 1] + (table[0] - table[WaveTableSet::tableSize - 1]) * fraction;
    }
    return table[i] + (table[i + 1] - table[i]) * fraction;
}

inline double ZAWAudioProcessor::readWaveTable (const WaveTableSet* tables, const DrawnCurve& curve, double x,
                                                double& previousPhase, int& band) const noexcept
{
    const double phase = wrapPhase (x);

    if (curve.isDrawing() || tables == nullptr || ! tables->isAllocated())
        return curve.func (phase);

    double d = std::abs (phase - previousPhase);
    previousPhase = phase;
    if (d > 0.5)
        d = 1.0 - d; // a step of 0.7 counts as 0.3: the phase wrapped
    const double f = static_cast<double> (internalRate) * d;

    const int limit = tables->bandCount() < bandLadder.size() ? tables->bandCount() : bandLadder.size();
    band = bandLadder.choose (f, band, limit);
    return interpolateWaveTable (tables->table (band), phase);
}
