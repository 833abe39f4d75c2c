#include "synth/voice/VoiceFilter.h"

#include "synth/patch/SynthPatch.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
namespace
{
constexpr double dampingFloorFactor = 0.0008; // floor: c^2 >= 0.0008 a ...
constexpr double dampingFloorEnergy = 0.01;   // ... while the filter carries energy

/** The damping of one filter section, with the floor that keeps a resonant
    filter from ringing forever. */
inline double damping (double d, double a, double y1, double y2, bool floor) noexcept
{
    double c = std::min (d, 1.9 - 0.5 * a);
    if (floor && c * c < dampingFloorFactor * a && (y1 - y2) * (y1 - y2) / a + y1 * y1 > dampingFloorEnergy)
        c = std::sqrt (dampingFloorFactor * a);
    return c;
}

/** What a filter loop reads: the wave, the coefficient buffers and the rate. */
struct FilterInput
{
    const double* wave;
    const double* omegaSquared;
    const double* damping;
    const double* dampingCapped;
    double rate;        ///< the internal rate
    double rateSquared; ///< its square, taken in single precision
};

/** The three rings of the voice filter, three values each, and the ring
    position they share. */
struct FilterRings
{
    double* outputB;
    double* outputA;
    double* input;
    int& position;
};

/** One voice filter over [first, end) into out: the discretisations of
    y'' = w^2 (x - y) - c y' (the low-passes), driven by the input's
    derivative (the band-pass) or by its second derivative (the high-pass).
    Type is chosen once per segment, so the sample loop does not branch on it. */
template <int Type> void runFilter (const FilterInput& in, FilterRings rings, double* out, int first, int end) noexcept
{
    if (first >= end)
        return;

    // The rings' last two values, kept in registers through the loop and
    // written back where the ring position leaves them.
    int p = rings.position;
    const int previousSlot = (p + 2) % 3, beforeSlot = (p + 1) % 3;
    double y1 = rings.outputB[previousSlot], y2 = rings.outputB[beforeSlot];
    double yA1 = rings.outputA[previousSlot], yA2 = rings.outputA[beforeSlot];
    double x1 = rings.input[previousSlot], x2 = rings.input[beforeSlot];

    // The coefficients a stretch at a time, lane-wise, ahead of the sample
    // loop, whose recursion then has the divider to itself.
    constexpr int stretch = 64;
    double aOf[stretch], dOf[stretch], dCappedOf[stretch];
    for (int from = first; from < end; from += stretch)
    {
        const int to = std::min (from + stretch, end);
        if constexpr (Type != SynthPatch::noFilter)
            for (int i = from; i < to; ++i)
            {
                aOf[i - from] = in.omegaSquared[i] / in.rateSquared;
                dOf[i - from] = in.damping[i] / in.rate;
                if constexpr (Type == SynthPatch::fourPoleLowPass)
                    dCappedOf[i - from] = in.dampingCapped[i] / in.rate;
            }

        for (int i = from; i < to; ++i)
        {
            const double x = in.wave[i];
            [[maybe_unused]] const double a = aOf[i - from];
            [[maybe_unused]] const double d = dOf[i - from];
            double y = x;

            if constexpr (Type == SynthPatch::twoPoleLowPass)
            {
                const double c = damping (d, a, y1, y2, true);
                y = a * x + (2.0 - a - c) * y1 + (c - 1.0) * y2;
            }
            else if constexpr (Type == SynthPatch::fourPoleLowPass)
            {
                const double c1 = damping (dCappedOf[i - from], a, yA1, yA2, true);
                const double u = a * x + (2.0 - a - c1) * yA1 + (c1 - 1.0) * yA2;
                yA2 = yA1;
                yA1 = u;
                const double c2 = damping (d, a, y1, y2, true);
                y = a * u + (2.0 - a - c2) * y1 + (c2 - 1.0) * y2;
            }
            else if constexpr (Type == SynthPatch::bandPass) // unit gain at the centre
            {
                const double c = damping (d, a, y1, y2, false);
                y = (2.0 - a) * y1 - y2 + (y2 - y1 + x - x1) * c;
            }
            else if constexpr (Type == SynthPatch::highPass)
            {
                const double c = damping (d, a, y1, y2, true);
                y = (x - y2) + x2 + 2.0 * (y1 - x1) - (a * y1 + (y1 - y2) * c);
            }

            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] = y;
        }
    }

    p = (p + (end - first)) % 3;
    rings.position = p;
    const int lastSlot = (p + 2) % 3, oneBeforeSlot = (p + 1) % 3;
    rings.outputB[lastSlot] = y1;
    rings.outputB[oneBeforeSlot] = y2;
    if constexpr (Type == SynthPatch::fourPoleLowPass)
    {
        rings.outputA[lastSlot] = yA1;
        rings.outputA[oneBeforeSlot] = yA2;
    }
    if constexpr (Type == SynthPatch::bandPass || Type == SynthPatch::highPass)
    {
        rings.input[lastSlot] = x1;
        rings.input[oneBeforeSlot] = x2;
    }
}
} // namespace

void VoiceFilter::run (int type, const double* wave, double* out, const SignalBuffers& buffers, float rate, int first,
                       int end) noexcept
{
    if (type == SynthPatch::noFilter)
    {
        // The ring position moves on all the same.
        std::copy (wave + first, wave + end, out + first);
        ringPosition = (ringPosition + (end - first)) % 3;
        return;
    }

    const FilterInput in { wave,
                           buffers.filterOmegaSquared,
                           buffers.filterDamping,
                           buffers.filterDampingCapped,
                           static_cast<double> (rate),
                           static_cast<double> (rate * rate) };
    const FilterRings rings { history, history + 3, history + 6, ringPosition };

    switch (type)
    {
        case SynthPatch::twoPoleLowPass:
            runFilter<SynthPatch::twoPoleLowPass> (in, rings, out, first, end);
            break;
        case SynthPatch::fourPoleLowPass:
            runFilter<SynthPatch::fourPoleLowPass> (in, rings, out, first, end);
            break;
        case SynthPatch::bandPass:
            runFilter<SynthPatch::bandPass> (in, rings, out, first, end);
            break;
        case SynthPatch::highPass:
            runFilter<SynthPatch::highPass> (in, rings, out, first, end);
            break;
        default: // a type no patch should store: unfiltered, its output kept in the ring
            runFilter<SynthPatch::noFilter> (in, rings, out, first, end);
            break;
    }
}

void VoiceFilter::silence() noexcept
{
    std::fill (std::begin (history), std::end (history), 0.0);
}
} // namespace fondline
