#pragma once

#include "engine/EventClock.h"

namespace fondline
{
/** The synthesizer's internal clock against the host's.

    The synthesizer runs at an internal rate R of at least 88 kHz, by
    EventClock::forSynthesizerAt: twice the host rate below 88000 Hz, the host
    rate from 88000 up to 176000 Hz, half the host rate from 176000 Hz on.
*/
class SynthClock
{
public:
    /** Sets the clock for a host rate and the internal block size B for the
        longest host block announced. */
    void prepare (double sampleRate, int maximumExpectedSamplesPerBlock) noexcept;

    /** The clock rule applied to a host rate, usable before prepare (88200
        for a rate that is not a positive number). */
    static float internalRateFor (double hostRate) noexcept;

    /** Host samples -> internal samples: 2n below 88000 Hz, n/2 (truncated)
        from 176000 Hz, else n. Used for the block length and event times. */
    static int toInternalSamples (double hostRate, int hostSamples) noexcept
    {
        return EventClock::forSynthesizerAt (hostRate).toEvent (hostSamples);
    }

    EventClock getEventClock() const noexcept { return internalClock; }
    double getHostRate() const noexcept { return hostRate; }
    float getInternalRate() const noexcept { return internalRate; }
    double getSamplePeriod() const noexcept { return samplePeriod; }
    int getNominalBlockSize() const noexcept { return nominalBlockSize; }

    /** The length of every per-sample buffer: B, and at half rate one sample
        more, since an odd host block there renders one sample past B and
        carries it into the next block. */
    int getSignalBufferSize() const noexcept { return nominalBlockSize + (internalClock.octaves < 0 ? 1 : 0); }

private:
    double hostRate = 44100.0;
    EventClock internalClock = EventClock::forSynthesizerAt (44100.0);
    float internalRate = 88200.0f;       ///< R
    double samplePeriod = 1.0 / 88200.0; ///< dt = 1 / R
    int nominalBlockSize = 64;           ///< B
};
} // namespace fondline
