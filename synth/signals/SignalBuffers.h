#pragma once

#include "synth/signals/RandomSource.h"

#include <vector>

namespace fondline
{
/** The per-sample buffers of the synthesizer's voice: the signals the formula
    names read (frequency, velocity, times, controllers, sliders, envelopes,
    oscillator phases) and the buffers the voice writes.

    Every buffer holds one internal block of B doubles. They are allocated
    together by allocate (when audio is prepared) and freed by release; while
    released every pointer is null.
*/
class SignalBuffers
{
public:
    static constexpr int numIndexed = 9;

    /** (Re)allocates every buffer for blocks of blockSize samples: the frequency
        buffer at 440 Hz, the slider buffers at the slider values, the oscillator
        phases at random % 1000 x 0.001, everything else zero. */
    void allocate (int blockSize, const double (&sliderValues)[numIndexed], RandomSource& random);

    void release();

    bool isAllocated() const noexcept { return size > 0; }
    int getSize() const noexcept { return size; }

    double* voiceOutput = nullptr;
    double* mix = nullptr;
    double* frequency = nullptr;     ///< f
    double* keyPosition = nullptr;   ///< ktr
    double* velocity = nullptr;      ///< vel
    double* pitchBend = nullptr;     ///< ptb
    double* modWheel = nullptr;      ///< mdw
    double* keyPressure = nullptr;   ///< aft
    double* runningTime = nullptr;   ///< t1: free-running seconds
    double* barPhase = nullptr;      ///< LFO
    double* voiceTimeMono = nullptr; ///< t (monophonic): seconds since the phrase started
    double* noteTimeMono = nullptr;  ///< t0 (monophonic): seconds since the note started
    double* noteTimePoly = nullptr;  ///< t and t0 (polyphonic)
    double* releaseTime = nullptr;
    double* sliders[numIndexed] = {};          ///< X1..X9
    double* envelopes[numIndexed] = {};        ///< ENV1..ENV9
    double* oscillatorPhases[numIndexed] = {}; ///< VCO1..VCO9
    double* filterOmegaSquared = nullptr;
    double* filterDamping = nullptr;
    double* filterDampingCapped = nullptr;
    /** Scratch of the envelopes: the logarithmic axis of each time base. */
    double* envelopeAxisVoice = nullptr;
    double* envelopeAxisNote = nullptr;
    /** Stays zero: what a Yn reads while expression n has no compiled formula. */
    const double* zeros = nullptr;

private:
    void pointAll();

    int size = 0;
    std::vector<double> storage;
};
} // namespace fondline
