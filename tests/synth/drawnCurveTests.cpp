/*
 * Tests DrawnCurve, a table of values drawn as integer points on a column-by-row grid. It covers
 * the factory geometries, how points become table entries, how func and funcBlock read the table,
 * isConstantOver, the mean, and the point list stored as a data chunk. Tables are compared exactly
 * where identical doubles are required and with tolerances where arithmetic intervenes. The chunk
 * helpers build bytes by hand (a four-character tag, a little-endian int32 byte count, then int32
 * x and y per point) so the reader can be fed exact, truncated and random input.
 */
#include "engine/readAndWriteDataChunk.h"
#include "synth/curves/DrawnCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace fondline;

namespace
{
// Writes the value as four bytes, lowest first: -1 gives ff ff ff ff, and 0x01020304 gives 04 03
// 02 01.
void appendInt (std::vector<uint8_t>& bytes, int32_t value)
{
    const auto w = static_cast<uint32_t> (value);
    for (int b = 0; b < 4; ++b)
        bytes.push_back (static_cast<uint8_t> (w >> (8 * b)));
}

// The count is points.size() * 8, e.g. 16 for two points in a 24-byte chunk, unless useOverride
// substitutes countOverride to declare a length the payload does not have.
std::vector<uint8_t> pointChunk (const char* tag, const std::vector<CurvePoint>& points, int32_t countOverride = -1,
                                 bool useOverride = false)
{
    std::vector<uint8_t> bytes (tag, tag + 4);
    appendInt (bytes, useOverride ? countOverride : static_cast<int32_t> (points.size() * 8));
    for (const auto& p : points)
    {
        appendInt (bytes, p.x);
        appendInt (bytes, p.y);
    }
    return bytes;
}

std::vector<double> tableOf (const DrawnCurve& c)
{
    return { c.getTable(), c.getTable() + c.getWidth() };
}
} // namespace

//==============================================================================
TEST (DrawnCurve, NewCurvesHaveTheSpecGeometryAndInitialValues)
{
    // All nine indices are checked, since some factories vary with the index: waves remove their
    // mean from 5 on, and envelopes start at -1 from 5 on.
    for (int n = 1; n <= 9; ++n)
    {
        const auto wave = DrawnCurve::createWave (n);
        EXPECT_EQ (wave->getWidth(), 225);
        EXPECT_EQ (wave->getHeight(), 201);
        EXPECT_EQ (wave->removesMean(), n >= 5);
        // A flat line at row 100, the middle of 201 rows, reads 0 at every x, inside the range or
        // past either end.
        EXPECT_EQ (wave->getPoints(), (std::vector<CurvePoint> { { 0, 100 }, { 224, 100 } }));
        for (double x = -0.5; x <= 1.5; x += 0.01)
            EXPECT_EQ (wave->func (x), 0.0);

        const auto g = DrawnCurve::createTransfer (n);
        EXPECT_EQ (g->getXStart(), -1.0);
        EXPECT_EQ (g->getPoints(), (std::vector<CurvePoint> { { 0, 100 }, { 224, 100 } }));
        for (double x = -2; x <= 2; x += 0.01)
            EXPECT_EQ (g->func (x), 0.0);

        const auto env = DrawnCurve::createEnvelope (n);
        EXPECT_EQ (env->getWidth(), 173);
        EXPECT_EQ (env->getHeight(), 95);
        EXPECT_EQ (env->getYMin(), n <= 4 ? 0.0 : -1.0);
        EXPECT_EQ (env->getPoints(), (std::vector<CurvePoint> { { 0, 0 }, { 172, 0 } }));
        // Row 0 is the top of the 95-row grid, so the initial line reads 1 up to and past the end
        // of the axis.
        for (double x = 0; x <= 8; x += 0.05)
            EXPECT_DOUBLE_EQ (env->func (x), 1.0);

        const auto rel = DrawnCurve::createRelease (n);
        EXPECT_EQ (rel->getWidth(), 38);
        EXPECT_EQ (rel->getPoints(), (std::vector<CurvePoint> { { 0, 0 }, { 3, 94 }, { 37, 94 } }));
        const auto t = tableOf (*rel);
        // The default release falls from row 0 to row 94 over columns 0 to 3, so its entries step
        // 1, 2/3, 1/3, 0, and every later column stays 0.
        EXPECT_DOUBLE_EQ (t[0], 1.0);
        EXPECT_DOUBLE_EQ (t[1], 2.0 / 3.0);
        EXPECT_DOUBLE_EQ (t[2], 1.0 / 3.0);
        EXPECT_DOUBLE_EQ (t[3], 0.0);
        for (size_t i = 4; i < t.size(); ++i)
            EXPECT_EQ (t[i], 0.0);
    }
}

TEST (DrawnCurve, ReleaseCurveLastsAbout21Milliseconds)
{
    const auto rel = DrawnCurve::createRelease (1);
    // The x axis is logarithmic: column 3 of 37 sits at 3/37 of releaseAxisEnd (about 3.469), i.e.
    // 0.2813. expm1 of that over releaseTimeScale turns it back into roughly 0.021 seconds, and
    // halfway, at column 1.5, reads 0.5.
    const double column3 = 3.0 * DrawnCurve::releaseAxisEnd / 37.0;
    EXPECT_NEAR (column3, 0.2813, 1e-4);
    const double seconds = std::expm1 (column3) / DrawnCurve::releaseTimeScale;
    EXPECT_NEAR (seconds, 0.021, 0.0005);
    EXPECT_NEAR (rel->func (column3), 0.0, 1e-12);
    EXPECT_NEAR (rel->func (column3 / 2), 0.5, 1e-12);
}

TEST (DrawnCurve, AxisConstantsAreTheLogarithmicSpans)
{
    // Each axis end is log(1 + scale * seconds): 30 seconds at 60 for envelopes and 2 seconds at
    // about 15.56 for releases.
    EXPECT_DOUBLE_EQ (DrawnCurve::envelopeAxisEnd, std::log (1.0 + 60.0 * 30.0));
    EXPECT_NEAR (DrawnCurve::releaseAxisEnd, std::log (1.0 + 15.5555556 * 2.0), 1e-12);
}

TEST (DrawnCurve, ReadsEndsRawAndInteriorByLinearInterpolation)
{
    auto g = DrawnCurve::createTransfer (1);
    // rows: 200 -> -1, 100 -> 0, 0 -> 1
    const CurvePoint pts[] = { { 0, 200 }, { 224, 0 } };
    g->setPoints (pts, 2);
    const auto t = tableOf (*g);
    for (int i = 0; i < 225; ++i)
        EXPECT_NEAR (t[static_cast<size_t> (i)], -1.0 + 2.0 * i / 224.0, 1e-12);

    // x at or before the start, or at or past the end, returns the raw end entries. Inside, x =
    // 0.3 falls on column 1.3 / 2 * 224 = 145.6, which interpolates to 0.3.
    EXPECT_EQ (g->func (-1.0), -1.0);
    EXPECT_EQ (g->func (-5.0), -1.0);
    EXPECT_EQ (g->func (1.0), 1.0);
    EXPECT_EQ (g->func (7.0), 1.0);
    EXPECT_NEAR (g->func (0.0), 0.0, 1e-12);
    EXPECT_NEAR (g->func (0.3), 0.3, 1e-12);
    EXPECT_NEAR (g->func (-0.77), -0.77, 1e-12);

    // not a number reads entry 0, infinities the ends
    EXPECT_EQ (g->func (std::numeric_limits<double>::quiet_NaN()), -1.0);
    EXPECT_EQ (g->func (std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ (g->func (-std::numeric_limits<double>::infinity()), -1.0);
}

TEST (DrawnCurve, FuncBlockGivesFuncsValuesBitForBit)
{
    // funcBlock reads four lanes at a time where the processor can: every
    // branch of func (before the start, the last column, at and past the end,
    // NaN, a curve that removes its mean) in every lane and in the tail.
    auto transfer = DrawnCurve::createTransfer (1);
    const CurvePoint transferPoints[] = { { 0, 10 }, { 50, 190 }, { 120, 30 }, { 224, 100 } };
    transfer->setPoints (transferPoints, 4);
    auto wave = DrawnCurve::createWave (5); // removes its mean
    const CurvePoint wavePoints[] = { { 0, 20 }, { 30, 180 }, { 224, 90 } };
    wave->setPoints (wavePoints, 3);
    auto envelope = DrawnCurve::createEnvelope (2);
    const CurvePoint envelopePoints[] = { { 0, 94 }, { 23, 35 }, { 172, 60 } };
    envelope->setPoints (envelopePoints, 3);

    for (const DrawnCurve* curve : { transfer.get(), wave.get(), envelope.get() })
    {
        const double start = curve->getXStart(), end = curve->getXEnd();
        // Edge inputs: both ends, the nearest double inside each end, one unit beyond each end,
        // NaN and both infinities.
        std::vector<double> in { start,
                                 end,
                                 std::nextafter (start, 10.0 * end),
                                 std::nextafter (end, start),
                                 start - 1.0,
                                 end + 1.0,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity() };
        // Adds 300 evenly spaced x in steps of 0.0047 of the span, from 0.2 spans before the start
        // to start + 1.2053 spans at i = 299, past the end.
        for (int i = 0; i < 300; ++i)
            in.push_back (start - 0.2 * (end - start) + i * 0.0047 * (end - start));
        // 309 inputs, then 308, 307, 306 and 3, leave 1, 0, 3, 2 and 3 values after the last full
        // group of four. This covers every tail length and a block shorter than one group.
        for (size_t length : { in.size(), in.size() - 1, in.size() - 2, in.size() - 3, size_t { 3 } })
        {
            std::vector<double> out (length);
            curve->funcBlock (in.data(), out.data(), static_cast<int> (length));
            for (size_t i = 0; i < length; ++i)
                EXPECT_EQ (out[i], curve->func (in[i])) << "x = " << in[i] << ", of " << length;
        }
    }
}

// A span the curve is flat over gives the value func gives at every x of it,
// bit for bit; a span that touches a column of another value is not flat.
TEST (DrawnCurve, ASpanIsConstantExactlyWhereFuncIs)
{
    auto envelope = DrawnCurve::createEnvelope (2); // flat from column 14 on
    const CurvePoint envelopePoints[] = { { 0, 42 }, { 14, 0 }, { 172, 0 } };
    envelope->setPoints (envelopePoints, 3);
    auto wave = DrawnCurve::createWave (5); // removes its mean, flat from 100 to 150
    const CurvePoint wavePoints[] = { { 0, 20 }, { 100, 60 }, { 150, 60 }, { 224, 90 } };
    wave->setPoints (wavePoints, 4);

    // Maps a fractional column to x on the scale func reads, start + column * (end - start) / (W -
    // 1), so cases can be written in columns.
    const auto columnX = [] (const DrawnCurve& curve, double column)
    {
        return curve.getXStart()
               + column * (curve.getXEnd() - curve.getXStart()) / (static_cast<int> (tableOf (curve).size()) - 1);
    };
    struct Case
    {
        const DrawnCurve* curve;
        double lowest, highest; // in columns
        bool constant;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The envelope is flat at 1 from column 14 to 172. Spans inside that stretch, or lying wholly
    // past the end or wholly before the start, are constant. A span reaching column 13.9 or lying
    // between columns 0 and 1 touches other values. A reversed span or a NaN bound is never
    // constant.
    const Case cases[] = {
        { envelope.get(), 20.0, 90.5, true },  { envelope.get(), 14.1, 171.9, true },
        { envelope.get(), 13.9, 20.0, false }, { envelope.get(), 172.5, 400.0, true },
        { envelope.get(), -5.0, 0.0, true },   { envelope.get(), 0.0, 0.5, false },
        { envelope.get(), 30.0, 20.0, false }, { envelope.get(), nan, 20.0, false },
        { wave.get(), 100.2, 149.7, true },    { wave.get(), 99.8, 120.0, false },
        { wave.get(), 120.0, 150.0, false },
    };
    for (const auto& c : cases)
    {
        const double lowest = columnX (*c.curve, c.lowest), highest = columnX (*c.curve, c.highest);
        double value = 0.0;
        ASSERT_EQ (c.curve->isConstantOver (lowest, highest, value), c.constant)
            << "columns " << c.lowest << " to " << c.highest;
        if (! c.constant)
            continue;
        // For constant spans, 201 x from lowest to highest must each read bit for bit the value
        // isConstantOver reported. memcmp distinguishes values that == treats as equal, such as
        // 0.0 and -0.0.
        for (int i = 0; i <= 200; ++i)
        {
            const double x = lowest + (highest - lowest) * i / 200.0;
            const double read = c.curve->func (x);
            EXPECT_EQ (std::memcmp (&value, &read, sizeof (double)), 0)
                << "columns " << c.lowest << " to " << c.highest << " at " << x;
        }
    }
}

TEST (DrawnCurve, EnvelopeAtThirtySecondsOrLaterReadsItsLastEntryAndAtZeroItsFirst)
{
    auto env = DrawnCurve::createEnvelope (2);
    const CurvePoint pts[] = { { 0, 94 }, { 23, 35 }, { 172, 60 } };
    env->setPoints (pts, 3);
    const auto t = tableOf (*env);
    // at() is the envelope axis mapping, so at(30) is the axis end and at(45) lies past it.
    const auto at = [] (double seconds) { return std::log (1.0 + 60.0 * seconds); };
    EXPECT_EQ (env->func (at (30.0)), t[172]);
    EXPECT_EQ (env->func (at (45.0)), t[172]);
    EXPECT_EQ (env->func (at (0.0)), t[0]);
    // On this envelope the value is 1 - row / 94: row 94 gives 0 at column 0, and row 60 gives
    // 34/94 at column 172.
    EXPECT_EQ (t[0], 0.0);
    EXPECT_NEAR (t[172], 34.0 / 94.0, 1e-15);
}

TEST (DrawnCurve, UpdateValuesFillsTheSegmentBetweenTwoPoints)
{
    auto env = DrawnCurve::createEnvelope (1);
    // The segment from row 94 at column 10 to row 0 at column 20 rises by 0.1 per column; columns
    // 9 and 21 keep the initial 1.
    env->updateValues ({ 10, 94 }, { 20, 0 });
    const auto t = tableOf (*env);
    for (int i = 10; i <= 20; ++i)
        EXPECT_NEAR (t[static_cast<size_t> (i)], (i - 10) / 10.0, 1e-15);
    EXPECT_EQ (t[9], 1.0);
    EXPECT_EQ (t[21], 1.0);
}

TEST (DrawnCurve, ExtraPointsAreInsertedInXOrderAfterEqualX)
{
    const std::vector<CurvePoint> extra { { 100, 0 }, { 50, 200 }, { 100, 200 } };
    // The extra points are merged between the two initial end points in x order, with a
    // later-given point placed after an earlier one of equal x.
    DrawnCurve c (juce::Point<int> (225, 201), -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, &extra, false);
    EXPECT_EQ (c.getPoints(),
               (std::vector<CurvePoint> { { 0, 100 }, { 50, 200 }, { 100, 0 }, { 100, 200 }, { 224, 100 } }));
    const auto t = tableOf (c);
    // Column 25 lies halfway from row 100 at column 0 to row 200 at column 50, giving -0.5. Column
    // 162 lies halfway from column 100 (-1) to column 224 (0), again giving -0.5.
    EXPECT_DOUBLE_EQ (t[50], -1.0);
    EXPECT_DOUBLE_EQ (t[25], -0.5);
    EXPECT_DOUBLE_EQ (t[100], -1.0); // the later point of the vertical jump
    EXPECT_DOUBLE_EQ (t[162], -0.5);
}

TEST (DrawnCurve, InitialTableFollowsOffsetAndSlope)
{
    DrawnCurve c (juce::Point<int> (100, 51), 0.0, 0.0, 1.0, 0.25, 0.5, 123.0, nullptr, false);
    EXPECT_EQ (c.getPoints()[0], (CurvePoint { 0, 38 }));  // nearest(0.75 * 50)
    EXPECT_EQ (c.getPoints()[1], (CurvePoint { 99, 13 })); // nearest(0.25 * 50)
    // The table follows offset and slope exactly, 0.25 + 0.5 * i / 100 (t[99] = 0.745), not the
    // rounded rows of its two points.
    const auto t = tableOf (c);
    for (int i = 0; i < 100; ++i)
        EXPECT_DOUBLE_EQ (t[static_cast<size_t> (i)], 0.25 + i * 0.5 / 100);
}

TEST (DrawnCurve, RemoveMeanCurvesReadWithoutTheirMeanInside)
{
    auto wave = DrawnCurve::createWave (5);
    const CurvePoint pts[] = { { 0, 50 }, { 224, 50 } }; // constant 0.5
    wave->setPoints (pts, 2);
    // Row 50 of a 201-row wave reads 1 - 50 / 100 = 0.5 at every column, so an interior read minus
    // the mean gives 0.
    EXPECT_DOUBLE_EQ (wave->getMean(), 0.5);
    EXPECT_DOUBLE_EQ (wave->func (0.4), 0.0);
    EXPECT_DOUBLE_EQ (wave->func (0.0), 0.5); // the end cases return the raw entries
    EXPECT_DOUBLE_EQ (wave->func (1.0), 0.5);

    auto keep = DrawnCurve::createWave (1);
    keep->setPoints (pts, 2);
    EXPECT_EQ (keep->getMean(), 0.0);
    EXPECT_DOUBLE_EQ (keep->func (0.4), 0.5);
}

TEST (DrawnCurve, MeanIsTheTrapezoidAverageOverThePointsSpan)
{
    auto wave = DrawnCurve::createWave (6);
    const CurvePoint pts[] = { { 0, 200 }, { 224, 0 } }; // ramp -1..1
    wave->setPoints (pts, 2);
    EXPECT_NEAR (wave->getMean(), 0.0, 1e-15);

    const CurvePoint tri[] = { { 0, 200 }, { 112, 0 }, { 224, 200 } }; // -1 .. 1 .. -1
    wave->setPoints (tri, 3);
    EXPECT_NEAR (wave->getMean(), 0.0, 1e-15);

    const CurvePoint part[] = { { 0, 0 }, { 100, 0 } }; // span d = 100 only
    wave->setPoints (part, 2);
    // Only columns 0 to 100, where the row-0 line reads 1, are averaged, so the mean is 1 whatever
    // the other columns hold.
    EXPECT_NEAR (wave->getMean(), 1.0, 1e-15);
}

TEST (DrawnCurve, MeanOfPointsInOneColumnIsNotNaN)
{
    auto wave = DrawnCurve::createWave (7);
    // Two points in one column give the trapezoid a zero-width span, yet the mean must come out
    // finite, as it must for one point or none.
    const CurvePoint pts[] = { { 40, 0 }, { 40, 200 } };
    wave->setPoints (pts, 2);
    EXPECT_TRUE (std::isfinite (wave->getMean()));
    for (double x = 0; x <= 1.0; x += 0.01)
        EXPECT_TRUE (std::isfinite (wave->func (x)));

    const CurvePoint one[] = { { 3, 0 } };
    wave->setPoints (one, 1);
    EXPECT_TRUE (std::isfinite (wave->getMean()));

    wave->setPoints (nullptr, 0);
    EXPECT_TRUE (std::isfinite (wave->getMean()));
    EXPECT_TRUE (wave->getPoints().empty());
}

TEST (DrawnCurve, NegativeXIsClampedAndXBeyondTheGridLimited)
{
    auto g = DrawnCurve::createTransfer (1);
    const CurvePoint pts[] = { { -40, 0 }, { 100, 200 }, { 300, 0 } };
    g->setPoints (pts, 3);
    EXPECT_EQ (g->getPoints()[0], (CurvePoint { 0, 0 }));
    EXPECT_EQ (g->getPoints()[2], (CurvePoint { 300, 0 })); // kept, limited when used
    const auto t = tableOf (*g);
    EXPECT_DOUBLE_EQ (t[0], 1.0);
    EXPECT_DOUBLE_EQ (t[100], -1.0);
    EXPECT_DOUBLE_EQ (t[224], 1.0); // the point's value wins at column W - 1
    // Column 200 lies halfway along the segment from column 100 (row 200) to the stored x 300 (row
    // 0), so it reads 0. The segment keeps its full slope although it is cut at column 224.
    EXPECT_NEAR (t[200], -1.0 + 2.0 * 100.0 / 200.0, 1e-12);
}

TEST (DrawnCurve, RowsOutsideTheGridGiveValuesOutsideTheRange)
{
    auto g = DrawnCurve::createTransfer (1);
    const CurvePoint pts[] = { { 0, -100 }, { 224, 300 } };
    g->setPoints (pts, 2);
    // Row -100 gives 1 + 1 = 2 and row 300 gives 1 - 3 = -2: values are not clipped to the grid.
    EXPECT_DOUBLE_EQ (g->getTable()[0], 2.0);
    EXPECT_DOUBLE_EQ (g->getTable()[224], -2.0);

    const CurvePoint extreme[] = { { 0, std::numeric_limits<int32_t>::min() },
                                   { 224, std::numeric_limits<int32_t>::max() } };
    g->setPoints (extreme, 2);
    for (int i = 0; i < 225; ++i)
        EXPECT_TRUE (std::isfinite (g->getTable()[i]));
}

TEST (DrawnCurve, SettingPointsMatchesTheSpecsPointByPointUpdate)
{
    // Spec: for each point in order, its value, then the segments to its previous and next point.
    juce::Random random (42);
    // Each round draws 1 to 12 points, with x from -20 to 239 and rows from -20 to 219, so points
    // fall off every side of the grid. Even rounds sort them by x; odd rounds keep the random
    // order, where segments can run backwards.
    for (int round = 0; round < 300; ++round)
    {
        std::vector<CurvePoint> pts;
        const int count = 1 + random.nextInt (12);
        for (int k = 0; k < count; ++k)
            pts.push_back ({ random.nextInt (260) - 20, random.nextInt (240) - 20 });
        if (round % 2 == 0)
            std::sort (pts.begin(), pts.end(), [] (auto a, auto b) { return a.x < b.x; });

        auto fast = DrawnCurve::createWave (1);
        fast->setPoints (pts.data(), pts.size());

        auto literal = DrawnCurve::createWave (1);
        std::vector<CurvePoint> clamped = pts;
        for (auto& p : clamped)
            p.x = std::max (p.x, 0);
        // The reference applies the point-by-point rule literally through updateValues, after the
        // same clamp of x to 0, so later writes overwrite earlier ones in the rule's order.
        for (size_t k = 0; k < clamped.size(); ++k)
        {
            literal->updateValues (clamped[k], clamped[k]); // the point's own value
            if (k > 0)
                literal->updateValues (clamped[k - 1], clamped[k]);
            if (k + 1 < clamped.size())
                literal->updateValues (clamped[k], clamped[k + 1]);
        }

        ASSERT_EQ (tableOf (*fast), tableOf (*literal)) << round;
    }
}

//==============================================================================
TEST (DrawnCurveChunks, WritesThePointListAsADataChunk)
{
    auto rel = DrawnCurve::createRelease (4);
    juce::MemoryBlock block;
    // These three bytes must stay in front of the chunk, which shows the writer appends rather
    // than replaces.
    block.append ("abc", 3); // writers append
    rel->writeDataChunk (block, "REL4");
    const std::vector<uint8_t> expected = pointChunk ("REL4", { { 0, 0 }, { 3, 94 }, { 37, 94 } });
    ASSERT_EQ (block.getSize(), 3 + expected.size());
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 3, expected.data(), expected.size()), 0);
    EXPECT_EQ (expected.size(), 8u + 24u);
}

TEST (DrawnCurveChunks, RoundTripsThroughTheChunkReader)
{
    auto wave = DrawnCurve::createWave (1);
    // "Growl Bass FM" WAV1
    const std::vector<CurvePoint> pts { { 0, 84 },   { 7, 34 },   { 9, 18 },   { 10, 5 },  { 17, 0 },
                                        { 26, 0 },   { 34, 13 },  { 65, 38 },  { 97, 51 }, { 130, 66 },
                                        { 153, 73 }, { 179, 82 }, { 196, 84 }, { 224, 84 } };
    wave->setPoints (pts.data(), pts.size());

    juce::MemoryBlock block;
    wave->writeDataChunk (block, "WAV1");
    // A second chunk after the curve checks that reading stops exactly at the curve chunk's end.
    writeIntChunk (block, "SLD2", 5);

    auto copy = DrawnCurve::createWave (1);
    ChunkReader reader (block.getData(), block.getSize());
    // A non-matching tag is reported absent and leaves the reader in place, so the caller can try
    // another tag; fourteen points then take 8 + 8 * 14 = 120 bytes.
    EXPECT_FALSE (copy->readDataChunk (reader, "WAV2"));
    EXPECT_EQ (reader.position(), 0u);
    ASSERT_TRUE (copy->readDataChunk (reader, "WAV1"));
    EXPECT_EQ (reader.position(), 8u + 8u * pts.size());
    EXPECT_EQ (copy->getPoints(), pts);
    EXPECT_EQ (tableOf (*copy), tableOf (*wave));
    int32_t v = 0;
    EXPECT_TRUE (reader.readInt ("SLD2", v));
    EXPECT_EQ (v, 5);
}

TEST (DrawnCurveChunks, ReadingReplacesPointsButKeepsEntriesOutsideTheirSpan)
{
    auto env = DrawnCurve::createEnvelope (3);
    // Row 94 writes 0 only over columns 20 to 40; columns 19 and 41 keep the initial 1.
    const auto bytes = pointChunk ("ENV3", { { 20, 94 }, { 40, 94 } });
    ChunkReader reader (bytes.data(), bytes.size());
    ASSERT_TRUE (env->readDataChunk (reader, "ENV3"));
    const auto t = tableOf (*env);
    EXPECT_EQ (t[19], 1.0);
    EXPECT_EQ (t[20], 0.0);
    EXPECT_EQ (t[40], 0.0);
    EXPECT_EQ (t[41], 1.0);
}

TEST (DrawnCurveChunks, MalformedChunksAreAbsentAndLeaveTheCurve)
{
    auto env = DrawnCurve::createEnvelope (1);
    const CurvePoint pts[] = { { 0, 10 }, { 100, 80 }, { 172, 20 } };
    env->setPoints (pts, 3);
    const auto before = tableOf (*env);
    const auto pointsBefore = env->getPoints();

    const auto check = [&] (const std::vector<uint8_t>& bytes)
    {
        ChunkReader reader (bytes.data(), bytes.size());
        EXPECT_FALSE (env->readDataChunk (reader, "ENV1"));
        EXPECT_EQ (reader.position(), 0u);
        EXPECT_EQ (tableOf (*env), before);
        EXPECT_EQ (env->getPoints(), pointsBefore);
    };

    // Each malformed form derives from this valid two-point chunk. After a rejection the reader,
    // table and points must all be unchanged, so reading is all or nothing.
    const std::vector<CurvePoint> two { { 0, 0 }, { 172, 94 } };
    auto truncated = pointChunk ("ENV1", two);
    truncated.pop_back();
    check (truncated);
    // Negative counts, counts at either int32 limit, a very large count, and a count one pair
    // longer than the bytes present are all rejected.
    check (pointChunk ("ENV1", two, -8, true));
    check (pointChunk ("ENV1", two, std::numeric_limits<int32_t>::min(), true));
    check (pointChunk ("ENV1", two, std::numeric_limits<int32_t>::max(), true));
    check (pointChunk ("ENV1", two, 0x7ffffff8, true));
    check (pointChunk ("ENV1", two, 24, true)); // one pair more than there is
    check (pointChunk ("REL1", two));           // another tag
    check ({ 'E', 'N', 'V', '1', 16, 0, 0 });   // shorter than a chunk header
    check ({});
}

TEST (DrawnCurveChunks, CountsThatAreNotWholePairsReadOnlyWholePairs)
{
    auto env = DrawnCurve::createEnvelope (1);
    // A count of 12 bytes is one whole pair plus four spare bytes. The reader consumes all 20
    // bytes but keeps only (0, 94), which sets column 0 to 0 and leaves column 1 at 1.
    auto bytes = pointChunk ("ENV1", { { 0, 94 }, { 172, 94 } }, 12, true);
    bytes.resize (8 + 12);
    ChunkReader reader (bytes.data(), bytes.size());
    ASSERT_TRUE (env->readDataChunk (reader, "ENV1"));
    EXPECT_EQ (reader.position(), 20u);
    EXPECT_EQ (env->getPoints(), (std::vector<CurvePoint> { { 0, 94 } }));
    EXPECT_EQ (env->getTable()[0], 0.0);
    EXPECT_EQ (env->getTable()[1], 1.0);
}

TEST (DrawnCurveChunks, AnEmptyPointListEmptiesThePointsAndKeepsTheTable)
{
    auto env = DrawnCurve::createEnvelope (1);
    // A count of 0 is a valid chunk: the points become empty, the table keeps its values, and
    // writing back gives only the 8-byte header.
    const auto bytes = pointChunk ("ENV1", {});
    ChunkReader reader (bytes.data(), bytes.size());
    ASSERT_TRUE (env->readDataChunk (reader, "ENV1"));
    EXPECT_TRUE (env->getPoints().empty());
    EXPECT_EQ (env->func (3.0), 1.0);

    juce::MemoryBlock block;
    env->writeDataChunk (block, "ENV1");
    EXPECT_EQ (block.getSize(), 8u);
}

TEST (DrawnCurveChunks, RandomBytesNeverCrashAndKeepTheCurveReadable)
{
    juce::Random random (0x5eed);
    const char* tags[] = { "WAV5", "GGG1", "ENV7", "REL2" };
    std::vector<std::unique_ptr<DrawnCurve>> curves;
    curves.push_back (DrawnCurve::createWave (5));
    curves.push_back (DrawnCurve::createTransfer (1));
    curves.push_back (DrawnCurve::createEnvelope (7));
    curves.push_back (DrawnCurve::createRelease (2));

    int accepted = 0;
    for (int iteration = 0; iteration < 20000; ++iteration)
    {
        // The four curves take turns and are never reset, so each carries whatever earlier
        // accepted chunks left in it.
        const size_t which = static_cast<size_t> (iteration % 4);
        auto& curve = *curves[which];
        std::vector<uint8_t> bytes;
        const int length = random.nextInt (160);
        if (random.nextBool())
        {
            // a plausible header: the right tag and a count near the real size
            bytes.assign (tags[which], tags[which] + 4);
            // Half the inputs start with the right tag and a count within 8 bytes either side of
            // the payload, or, one time in eight, any int, so that the length checks are reached.
            const int payload = std::max (0, length - 8);
            int32_t count = payload - 8 + random.nextInt (17);
            if (random.nextInt (8) == 0)
                count = random.nextInt();
            appendInt (bytes, count);
            // Payload words are mostly small: a random low byte with high bytes of 0, or 0xff one
            // time in six each. At a word start, one time in four, a full random int32 is written
            // instead.
            for (int i = 0; i < payload; ++i)
            {
                // small coordinates most of the time, any int32 sometimes
                if (i % 4 == 0 && random.nextInt (4) == 0)
                {
                    appendInt (bytes, random.nextInt());
                    i += 3;
                }
                else
                    bytes.push_back (static_cast<uint8_t> (i % 4 == 0 ? random.nextInt (256)
                                                                      : (random.nextInt (6) == 0 ? 0xff : 0)));
            }
            // Cuts off bytes that a full int written near the end pushed past the chosen length,
            // while keeping the 8-byte header, e.g. length 5 still yields 8 bytes.
            bytes.resize (std::min (bytes.size(), static_cast<size_t> (std::max (length, 8))));
        }
        else
        {
            for (int i = 0; i < length; ++i)
                bytes.push_back (static_cast<uint8_t> (random.nextInt (256)));
        }

        ChunkReader reader (bytes.data(), bytes.size());
        // An accepted chunk must have stayed inside the buffer and left only non-negative x; a
        // refused one must not have moved the reader.
        if (curve.readDataChunk (reader, tags[which]))
        {
            ++accepted;
            EXPECT_LE (reader.position(), bytes.size());
            for (const auto& p : curve.getPoints())
                EXPECT_GE (p.x, 0);
        }
        else
            EXPECT_EQ (reader.position(), 0u);

        EXPECT_TRUE (std::isfinite (curve.getMean()));
        for (int k = 0; k <= 20; ++k)
        {
            const double x = curve.getXStart() + (curve.getXEnd() - curve.getXStart()) * (k / 20.0);
            ASSERT_TRUE (std::isfinite (curve.func (x)));
        }
    }
    // More than 1000 acceptances out of 20000 show that the accepting path is actually exercised.
    EXPECT_GT (accepted, 1000);
}
