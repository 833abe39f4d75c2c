/*
 * Computes each voice's nine drawn envelopes over one segment of samples. Attack curves are read
 * on a logarithmic time axis; release curves are read on their own axis and scaled by the level
 * held when the release began. evaluateSegment walks the slots and, for each, picks the release
 * path or the attack path. Both paths have a per-sample variant and a variant that reads a
 * precomputed axis buffer shared among slots on the same time base. The attack path carries two
 * pieces of per-slot state across calls, the catch-up flag and the level, and reads the previous
 * output sample, so segments must be evaluated in time order on buffers that keep their contents.
 */
#include "synth/curves/EnvelopeEvaluator.h"

#include "synth/signals/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fondline
{
double EnvelopeEvaluator::envelopeAxis (double seconds) noexcept
{
    return std::log1p (DrawnCurve::envelopeTimeScale * seconds);
}

double EnvelopeEvaluator::releaseAxis (double seconds) noexcept
{
    return std::log1p (DrawnCurve::releaseTimeScale * seconds);
}

void EnvelopeEvaluator::evaluateRelease (const DrawnCurve& release, const double* releaseTime, double level,
                                         double* out, int first, int end) noexcept
{
    for (int i = first; i < end; ++i)
        out[i] = release.func (releaseAxis (releaseTime[i])) * level;
}

EnvelopeEvaluator::AxisSpan EnvelopeEvaluator::spanOf (const double* axis, int first, int end) noexcept
{
    // An empty segment leaves both ends NaN.
    AxisSpan span { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
    if (first < end)
        VectorMath::rangeOf (axis, first, end, span.lowest, span.highest);
    return span;
}

void EnvelopeEvaluator::evaluateReleaseOnAxis (const DrawnCurve& release, const double* axis, AxisSpan span,
                                               double level, double* out, int first, int end) noexcept
{
    if (first >= end)
        return;
    // A curve flat between the span's ends gives one value for every sample, so the block
    // evaluation and the per-sample multiply are both skipped.
    if (double value = 0.0; release.isConstantOver (span.lowest, span.highest, value))
    {
        std::fill (out + first, out + end, value * level);
        return;
    }
    // funcBlock writes the unscaled curve values, which the loop then scales in place by the
    // release level.
    release.funcBlock (axis + first, out + first, end - first);
    for (int i = first; i < end; ++i)
        out[i] *= level;
}

namespace
{
/** evaluateAttack over an axis read by axisAt (i); rest (i) reads the curve
    over [i, end) once the catch-up is over. */
template <typename Axis, typename Rest>
void attack (const DrawnCurve& envelope, const double* timeBase, Axis axisAt, Rest rest, double* out, int first,
             int end, int previous, bool& catchUp, double& level) noexcept
{
    if (end <= first)
        return;

    // hold is read once, before any write: when first is 0, previous indexes the previous block's
    // last sample, which this segment may overwrite.
    const double hold = out[previous];
    // Restarting turns on catch-up, so the output does not drop from hold to the curve's start
    // value.
    if (timeBase[first] == 0.0)
        catchUp = true; // the time base has just restarted

    int i = first;
    if (catchUp)
    {
        // hold the previous output until the curve reaches it
        for (; i < end; ++i)
        {
            const double v = envelope.func (axisAt (i));
            // For example, with hold 0.8 and curve values 0.3, 0.6, 0.9, the first two samples
            // stay at 0.8. The third sample writes 0.9 and clears the flag, and the rest of the
            // segment follows the curve.
            if (hold <= v)
            {
                catchUp = false;
                out[i] = v;
                // The increment comes before break because break skips the loop's own increment;
                // without it rest would write sample i again.
                ++i;
                break;
            }
            out[i] = hold;
        }
    }

    // rest receives end when catch-up lasted the whole segment, leaving nothing to write; catchUp
    // then stays set for the next segment.
    rest (i);
    // level keeps the last written output, which the release path later multiplies its curve by.
    level = out[end - 1];
}
} // namespace

void EnvelopeEvaluator::evaluateAttack (const DrawnCurve& envelope, const double* timeBase, double* out, int first,
                                        int end, int previous, bool& catchUp, double& level) noexcept
{
    const auto axisAt = [timeBase] (int i) { return envelopeAxis (timeBase[i]); };
    attack (
        envelope, timeBase, axisAt,
        [&] (int i)
        {
            for (; i < end; ++i)
                out[i] = envelope.func (axisAt (i));
        },
        out, first, end, previous, catchUp, level);
}

void EnvelopeEvaluator::evaluateAttackOnAxis (const DrawnCurve& envelope, const double* timeBase, const double* axis,
                                              AxisSpan span, double* out, int first, int end, int previous,
                                              bool& catchUp, double& level) noexcept
{
    attack (
        envelope, timeBase, [axis] (int i) { return axis[i]; },
        [&] (int i)
        {
            if (i >= end)
                return;
            // span covers the whole segment, not just [i, end), so a curve flat over it is also
            // flat over the remaining samples.
            if (double value = 0.0; envelope.isConstantOver (span.lowest, span.highest, value))
                std::fill (out + i, out + end, value);
            else
                envelope.funcBlock (axis + i, out + i, end - i);
        },
        out, first, end, previous, catchUp, level);
}

void EnvelopeEvaluator::evaluateSegment (const Slots& slots, bool released, const double* releaseTime,
                                         const double* voiceTime, const double* noteTime, int first, int end,
                                         int previous) noexcept
{
    if (slots.envelopes == nullptr || slots.outputs == nullptr || slots.levels == nullptr || end <= first)
        return;

    bool voiceAxisReady = false, noteAxisReady = false, releaseAxisReady = false;
    AxisSpan voiceSpan {}, noteSpan {}, releaseSpan {};
    for (int n = numSlots; n >= 1; --n)
    {
        const auto s = static_cast<size_t> (n - 1);
        const DrawnCurve* envelope = slots.envelopes[s];
        double* out = slots.outputs[s];
        if (envelope == nullptr || out == nullptr)
            continue;

        if (released)
        {
            const DrawnCurve* release = slots.releases != nullptr ? slots.releases[s] : nullptr;
            if (release != nullptr && releaseTime != nullptr && slots.voiceAxis != nullptr)
            {
                // While released the attack axes are free: the voice axis
                // holds the release axis, one logarithm per sample for all.
                if (! releaseAxisReady)
                {
                    // The release axis overwrites voiceAxis, which is why voiceAxisReady is
                    // neither read nor set in this branch.
                    VectorMath::log1pScaled (releaseTime, DrawnCurve::releaseTimeScale, slots.voiceAxis, first, end);
                    releaseSpan = spanOf (slots.voiceAxis, first, end);
                    releaseAxisReady = true;
                }
                evaluateReleaseOnAxis (*release, slots.voiceAxis, releaseSpan, slots.levels[s], out, first, end);
            }
            else if (release != nullptr && releaseTime != nullptr)
                evaluateRelease (*release, releaseTime, slots.levels[s], out, first, end);
            else
                for (int i = first; i < end; ++i)
                    out[i] = slots.levels[s];
            continue;
        }

        // Odd slots run on voice time and even slots on note time. In polyphonic use both pointers
        // are the same array, so every slot takes the noteAxis buffer.
        const double* timeBase = monophonicTimeBase (n, voiceTime, noteTime);
        if (timeBase == nullptr || slots.catchUp == nullptr)
            continue;

        double* axis = timeBase == noteTime ? slots.noteAxis : slots.voiceAxis;
        if (axis == nullptr)
        {
            evaluateAttack (*envelope, timeBase, out, first, end, previous, slots.catchUp[s], slots.levels[s]);
            continue;
        }

        // One logarithm per sample and time base, shared by its envelopes; a
        // time base that equals the other one over the segment (no legato
        // since the voice started) copies the other's axis.
        const bool onNoteTime = timeBase == noteTime;
        bool& axisReady = onNoteTime ? noteAxisReady : voiceAxisReady;
        AxisSpan& span = onNoteTime ? noteSpan : voiceSpan;
        if (! axisReady)
        {
            const bool otherReady = onNoteTime ? voiceAxisReady : noteAxisReady;
            const double* otherBase = onNoteTime ? voiceTime : noteTime;
            const double* otherAxis = onNoteTime ? slots.voiceAxis : slots.noteAxis;
            // Compared bit for bit (which the library does many lanes at a
            // time): equal bits give equal axes.
            if (otherReady && otherAxis != nullptr
                && std::memcmp (timeBase + first, otherBase + first,
                                sizeof (double) * static_cast<size_t> (end - first))
                       == 0)
            {
                // Equal time values over the segment give identical axes, so the copy replaces a
                // logarithm per sample and the span carries over unchanged.
                std::copy (otherAxis + first, otherAxis + end, axis + first);
                span = onNoteTime ? voiceSpan : noteSpan;
            }
            else
            {
                // When the other base is not ready yet, it may later copy this axis instead of
                // computing its own.
                VectorMath::log1pScaled (timeBase, DrawnCurve::envelopeTimeScale, axis, first, end);
                span = spanOf (axis, first, end);
            }
            axisReady = true;
        }
        evaluateAttackOnAxis (*envelope, timeBase, axis, span, out, first, end, previous, slots.catchUp[s],
                              slots.levels[s]);
    }
}
} // namespace fondline
