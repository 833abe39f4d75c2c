/*
 * Computes each slot's envelope output over the range [first, end) of one internal block. In
 * evaluateSegment, a released slot follows its release curve scaled by its stored level. Any other
 * slot follows its envelope curve on a time base, with a catch-up phase that keeps the output from
 * dropping when that time base restarts. Curve positions come from a logarithmic time axis, so the
 * earliest seconds take up most of a curve's width.
 */
#include "EnvelopeEvaluator.h"

#include <cmath>

double EnvelopeEvaluator::envelopeAxis (double seconds) noexcept
{
    // log1p maps 0 seconds to 0 and grows ever more slowly, so a curve's x axis resolves short
    // times finely and long times coarsely.
    return std::log1p (CFuncDrawer::envelopeTimeScale * seconds);
}

double EnvelopeEvaluator::releaseAxis (double seconds) noexcept
{
    return std::log1p (CFuncDrawer::releaseTimeScale * seconds);
}

void EnvelopeEvaluator::evaluateRelease (const CFuncDrawer& release, const double* releaseTime, double level,
                                         double* out, int first, int end) noexcept
{
    // The release shape is a factor on the level the attack phase left in levels, so a release
    // starts from wherever the envelope stood.
    for (int i = first; i < end; ++i)
        out[i] = release.func (releaseAxis (releaseTime[i])) * level;
}

void EnvelopeEvaluator::evaluateAttack (const CFuncDrawer& envelope, const double* timeBase, double* out, int first,
                                        int end, int previous, bool& catchUp, double& level) noexcept
{
    if (end <= first)
        return;

    // out[previous] is the earlier block's last output, the value a restart must not undercut.
    // Example: hold 0.6 with curve values 0.2, 0.5, 0.7 gives 0.6, 0.6, 0.7, and the curve itself
    // from then on.
    const double hold = out[previous];
    if (timeBase[first] == 0.0)
        catchUp = true; // the time base has just restarted

    int i = first;
    if (catchUp)
    {
        // hold the previous output until the curve reaches it
        for (; i < end; ++i)
        {
            const double v = envelope.func (envelopeAxis (timeBase[i]));
            if (hold <= v)
            {
                catchUp = false;
                out[i] = v;
                ++i;
                break;
            }
            out[i] = hold;
        }
    }

    for (; i < end; ++i)
        out[i] = envelope.func (envelopeAxis (timeBase[i]));

    // The last output becomes the level that a later release scales.
    level = out[end - 1];
}

void EnvelopeEvaluator::evaluateSegment (const Slots& slots, bool released, const double* releaseTime,
                                         const double* voiceTime, const double* noteTime, int first, int end,
                                         int previous) noexcept
{
    if (slots.envelopes == nullptr || slots.outputs == nullptr || slots.levels == nullptr || end <= first)
        return;

    for (int n = numSlots; n >= 1; --n)
    {
        const auto s = static_cast<size_t> (n - 1);
        const CFuncDrawer* envelope = slots.envelopes[s];
        double* out = slots.outputs[s];
        if (envelope == nullptr || out == nullptr)
            continue;

        if (released)
        {
            // Without a release curve or release times, the slot holds its level flat for the
            // whole range.
            const CFuncDrawer* release = slots.releases != nullptr ? slots.releases[s] : nullptr;
            if (release != nullptr && releaseTime != nullptr)
                evaluateRelease (*release, releaseTime, slots.levels[s], out, first, end);
            else
                for (int i = first; i < end; ++i)
                    out[i] = slots.levels[s];
            continue;
        }

        const double* timeBase = monophonicTimeBase (n, voiceTime, noteTime);
        if (timeBase == nullptr || slots.catchUp == nullptr)
            continue;
        evaluateAttack (*envelope, timeBase, out, first, end, previous, slots.catchUp[s], slots.levels[s]);
    }
}
