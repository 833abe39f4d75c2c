/*
 * Builds piecewise-linear segments, each holding a start tick, its time in seconds and seconds per
 * tick. secondsAt and nearestTick binary-search these segments.
 */
#include "TempoMap.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
TempoMap::TempoMap (short timeFormat, const juce::MidiMessageSequence& tempoEvents)
{
    if (timeFormat < 0)
    {
        // The high byte is minus the frame rate and the low byte ticks per frame. For 0xE728, -25
        // gives 25 fps with 40 ticks per frame, which is 1/1000 s per tick.
        const int framesPerSecond = -(timeFormat >> 8);
        const int ticksPerFrame = timeFormat & 0xff;
        segments.push_back ({ 0.0, 0.0, 1.0 / (framesPerSecond * ticksPerFrame) });
        return;
    }

    const double tickLength = 1.0 / (timeFormat & 0x7fff);
    // 0.5 s per quarter note is 120 bpm: at 480 ticks per quarter a tick lasts 1/960 s.
    segments.push_back ({ 0.0, 0.0, 0.5 * tickLength });

    for (const auto* holder : tempoEvents)
    {
        const auto& message = holder->message;
        if (! message.isTempoMetaEvent())
            continue;

        const double tick = message.getTimeStamp();
        const double secondsPerTick = tickLength * message.getTempoSecondsPerQuarterNote();

        // A tempo event at or before the last segment's tick replaces that segment's rate. An
        // event at tick 0 therefore overrides 120 bpm, and the last of several events on one tick
        // wins. This assumes the events come in time order.
        if (tick <= segments.back().tick)
            segments.back().secondsPerTick = secondsPerTick;
        else
            segments.push_back ({ tick, secondsAt (tick), secondsPerTick });
    }
}

double TempoMap::secondsAt (double tick) const
{
    // Finds the first segment starting after tick, whose predecessor covers tick. The first
    // segment starts at tick 0, so std::prev is valid for any tick of at least 0.
    auto it = std::upper_bound (segments.begin(), segments.end(), tick,
                                [] (double t, const Segment& s) { return t < s.tick; });
    const Segment& segment = *std::prev (it);
    return segment.seconds + (tick - segment.tick) * segment.secondsPerTick;
}

int64_t TempoMap::nearestTick (double seconds) const
{
    auto it = std::upper_bound (segments.begin(), segments.end(), seconds,
                                [] (double s, const Segment& segment) { return s < segment.seconds; });
    // Times before the first segment's 0 seconds use the first segment.
    const Segment& segment = it == segments.begin() ? segments.front() : *std::prev (it);

    if (segment.secondsPerTick <= 0.0)
        return static_cast<int64_t> (segment.tick);

    // Within one segment time is linear in ticks, so rounding the exact tick
    // gives the nearest one; both neighbours lie in the same segment.
    const double exact = segment.tick + (seconds - segment.seconds) / segment.secondsPerTick;
    // A negative time gives a negative exact tick, which is clamped to 0.
    return std::max<int64_t> (0, static_cast<int64_t> (std::floor (exact + 0.5)));
}
} // namespace fondline
