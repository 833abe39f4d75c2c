#pragma once

#include "synth/curves/DrawnCurve.h"

namespace fondline
{
/** The per-segment evaluation of the drawn envelopes, called by the renderer for each segment
    [first, end) of the internal block. Allocates nothing.

    Indexes: previous is the sample before first (first - 1, or the previous
    block's last index Lp - 1 when first is 0); the output buffers keep their
    contents between blocks so that out[previous] is the last value written.
*/
class EnvelopeEvaluator
{
public:
    static constexpr int numSlots = 9;

    /** The nine envelope slots of a voice, as arrays of 9 (index n - 1).
        A slot takes part when its ENV curve and its output buffer exist. */
    struct Slots
    {
        const DrawnCurve* const* envelopes = nullptr; ///< ENV1..ENV9 curves, null when absent
        const DrawnCurve* const* releases = nullptr;  ///< REL1..REL9 curves, null when absent
        double* const* outputs = nullptr;             ///< envelope output buffers ENV1..ENV9
        double* levels = nullptr;                     ///< last value before the release
        bool* catchUp = nullptr;                      ///< catch-up flags
        /** Room for the ENV axis of each time base over the segment, so that
            envelopes on the same time base share one logarithm per sample
            (while released, the voice axis holds the REL axis for all
            release curves); null: each envelope takes its own. */
        double* voiceAxis = nullptr;
        double* noteAxis = nullptr;
    };

    /** ENV axis: ln(1 + 60 t). */
    static double envelopeAxis (double seconds) noexcept;
    /** REL axis: ln(1 + 15.5555556 t). */
    static double releaseAxis (double seconds) noexcept;

    /** One slot while released: out[i] = release.func(ln(1 + 15.5555556 releaseTime[i])) x level. */
    static void evaluateRelease (const DrawnCurve& release, const double* releaseTime, double level, double* out,
                                 int first, int end) noexcept;

    /** The lowest and highest value of an axis over a segment (NaN when it holds a NaN). */
    struct AxisSpan
    {
        double lowest, highest;
    };
    static AxisSpan spanOf (const double* axis, int first, int end) noexcept;

    /** The same, with the REL axis of releaseTime already in axis over
        [first, end), which spans span: a curve flat over the span is one
        value, written without reading it per sample. */
    static void evaluateReleaseOnAxis (const DrawnCurve& release, const double* axis, AxisSpan span, double level,
                                       double* out, int first, int end) noexcept;

    /** One slot while not released: hold = out[previous]; when timeBase[first]
        is 0 the catch-up flag is set; v = envelope.func(ln(1 + 60 timeBase[i]))
        held at hold while the flag is set and hold > v (the flag clears at the
        first v >= hold); level = out[end - 1] afterwards. */
    static void evaluateAttack (const DrawnCurve& envelope, const double* timeBase, double* out, int first, int end,
                                int previous, bool& catchUp, double& level) noexcept;

    /** The same, with the ENV axis of timeBase already in axis over
        [first, end), which spans span (as for the release). */
    static void evaluateAttackOnAxis (const DrawnCurve& envelope, const double* timeBase, const double* axis,
                                      AxisSpan span, double* out, int first, int end, int previous, bool& catchUp,
                                      double& level) noexcept;

    /** Monophonic time base of slot n (1..9): the voice time t for odd n, the
        note time t0 for even n. */
    static const double* monophonicTimeBase (int n, const double* voiceTime, const double* noteTime) noexcept
    {
        return (n % 2) != 0 ? voiceTime : noteTime;
    }

    /** All slots, from 9 down to 1. released: the voice is Released.
        Monophonic: voiceTime = t, noteTime = t0. Polyphonic: pass the
        polyphonic note time as both. A slot without a release curve holds its
        level while released. */
    static void evaluateSegment (const Slots& slots, bool released, const double* releaseTime, const double* voiceTime,
                                 const double* noteTime, int first, int end, int previous) noexcept;
};
} // namespace fondline
