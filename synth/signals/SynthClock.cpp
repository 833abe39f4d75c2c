/*
 * Derives the internal clock from the host rate. prepare caches rate, period and block size from
 * one call.
 */
#include "synth/signals/SynthClock.h"

#include <cmath>

namespace fondline
{
float SynthClock::internalRateFor (double rate) noexcept
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return 88200.0f;
    // Multiplies by 2^octaves: 44100 Hz becomes 88200, 192000 Hz becomes 96000.
    return static_cast<float> (std::ldexp (rate, EventClock::forSynthesizerAt (rate).octaves));
}

void SynthClock::prepare (double sampleRate, int maximumExpectedSamplesPerBlock) noexcept
{
    hostRate = sampleRate;
    internalClock = EventClock::forSynthesizerAt (sampleRate);
    internalRate = internalRateFor (sampleRate);
    samplePeriod = 1.0 / static_cast<double> (internalRate);
    nominalBlockSize = internalClock.toEvent (maximumExpectedSamplesPerBlock);
}
} // namespace fondline
