/*
 * Places every per-sample signal buffer in one contiguous vector. allocate sizes and fills it,
 * pointAll hands each pointer consecutive slices of size doubles, and release frees the vector and
 * nulls every pointer.
 */
#include "synth/signals/SignalBuffers.h"

#include <algorithm>

namespace fondline
{
namespace
{
// voice output, mix, frequency, key position, velocity, three controllers,
// running time, bar phase, three time bases, release time, 3 x 9 indexed,
// three filter coefficients, two envelope axes and the zeros
constexpr int numBuffers = 14 + 3 * SignalBuffers::numIndexed + 3 + 2 + 1;
} // namespace

void SignalBuffers::allocate (int blockSize, const double (&sliderValues)[numIndexed], RandomSource& random)
{
    // Freeing first means a non-positive block size leaves the object released, with every pointer
    // null.
    release();
    if (blockSize <= 0)
        return;

    size = blockSize;
    // Holds numBuffers x size doubles, all zero. pointAll must follow, since the assignment may
    // move the data.
    storage.assign (static_cast<size_t> (numBuffers) * static_cast<size_t> (size), 0.0);
    pointAll();

    std::fill (frequency, frequency + size, 440.0);
    for (int n = 0; n < numIndexed; ++n)
    {
        std::fill (sliders[n], sliders[n] + size, sliderValues[n]);
        // Gives each oscillator its own start phase: a draw of 12345 gives 345 x 0.001 = 0.345.
        // Phases lie in 0..0.999.
        std::fill (oscillatorPhases[n], oscillatorPhases[n] + size, (random.next() % 1000) * 0.001);
    }
}

void SignalBuffers::release()
{
    storage.clear();
    storage.shrink_to_fit();
    size = 0;
    pointAll();
}

void SignalBuffers::pointAll()
{
    // With empty storage every take returns null, which is how release clears the pointers.
    double* next = storage.empty() ? nullptr : storage.data();
    auto take = [&next, this]()
    {
        double* buffer = next;
        if (next != nullptr)
            next += size;
        return buffer;
    };

    // The takes number 14 + 27 + 3 + 2 + 1 = 47, matching numBuffers slice for slice.
    voiceOutput = take();
    mix = take();
    frequency = take();
    keyPosition = take();
    velocity = take();
    pitchBend = take();
    modWheel = take();
    keyPressure = take();
    runningTime = take();
    barPhase = take();
    voiceTimeMono = take();
    noteTimeMono = take();
    noteTimePoly = take();
    releaseTime = take();
    for (auto& buffer : sliders)
        buffer = take();
    for (auto& buffer : envelopes)
        buffer = take();
    for (auto& buffer : oscillatorPhases)
        buffer = take();
    filterOmegaSquared = take();
    filterDamping = take();
    filterDampingCapped = take();
    envelopeAxisVoice = take();
    envelopeAxisNote = take();
    zeros = take();
}
} // namespace fondline
