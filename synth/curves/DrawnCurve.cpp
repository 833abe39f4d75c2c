#include "synth/curves/DrawnCurve.h"

#include "engine/readAndWriteDataChunk.h"
#include "synth/signals/Lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fondline
{
namespace
{
#if FONDLINE_LANES
const bool hasAvx2 = Lanes::processorHasAvx2();

/** What func reads of a curve. */
struct CurveLanes
{
    const double* table;
    int width;
    double xStart, xEnd, xScale, mean;
};

/** func four lanes at a time, with the same operations in the same order
    (so the same values), the table read by gathering; returns where the
    scalar tail begins. */
__attribute__ ((target ("avx2"))) int funcLanes (const CurveLanes& c, const double* in, double* out, int n) noexcept
{
    const __m256d start = _mm256_set1_pd (c.xStart), end = _mm256_set1_pd (c.xEnd);
    const __m256d scale = _mm256_set1_pd (c.xScale), mean = _mm256_set1_pd (c.mean);
    const __m256d first = _mm256_set1_pd (c.table[0]), last = _mm256_set1_pd (c.table[c.width - 1]);
    const __m128i lastIndex = _mm_set1_epi32 (c.width - 1);

    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d x = _mm256_loadu_pd (in + i);
        const __m256d atOrPastEnd = _mm256_cmp_pd (x, end, _CMP_GE_OQ);
        const __m256d pastStart = _mm256_cmp_pd (x, start, _CMP_GT_OQ);
        const __m256d pos = _mm256_mul_pd (_mm256_sub_pd (x, start), scale);
        const __m128i index = _mm256_cvttpd_epi32 (pos);

        // Lanes that interpolate: past the start, before the end and below the last entry.
        const __m128i belowLast = _mm_cmpgt_epi32 (lastIndex, index);
        const __m256d inside = _mm256_andnot_pd (atOrPastEnd, pastStart);
        const __m256d interpolates = _mm256_and_pd (inside, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (belowLast)));
        const __m128i safeIndex =
            _mm_and_si128 (index, _mm256_castsi256_si128 (_mm256_permutevar8x32_epi32 (
                                      _mm256_castpd_si256 (interpolates), _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6))));

        // Lanes that all read the same column (a slowly moving argument, the
        // usual case) load it once; others gather.
        __m256d a, b;
        const int column = _mm_cvtsi128_si32 (safeIndex);
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (safeIndex, _mm_set1_epi32 (column))) == 0xffff)
        {
            a = _mm256_set1_pd (c.table[column]);
            b = _mm256_set1_pd (c.table[column + 1]);
        }
        else
        {
            const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
            a = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), c.table, safeIndex, all, 8);
            b = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), c.table + 1, safeIndex, all, 8);
        }
        const __m256d fraction = _mm256_sub_pd (pos, _mm256_cvtepi32_pd (index));
        const __m256d value = _mm256_sub_pd (_mm256_add_pd (a, _mm256_mul_pd (_mm256_sub_pd (b, a), fraction)), mean);

        // Past the start: the interpolated value, or the last entry from the
        // last column on; at or past the end the last entry; else the first.
        __m256d result = Lanes::select (pastStart, Lanes::select (interpolates, value, last), first);
        result = Lanes::select (atOrPastEnd, last, result);
        _mm256_storeu_pd (out + i, result);
    }
    return i;
}
#endif

int32_t int32At (const uint8_t* p) noexcept
{
    return static_cast<int32_t> (static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8)
                                 | (static_cast<uint32_t> (p[2]) << 16) | (static_cast<uint32_t> (p[3]) << 24));
}

void storeInt32 (uint8_t* p, int32_t value) noexcept
{
    const auto word = static_cast<uint32_t> (value);
    p[0] = static_cast<uint8_t> (word);
    p[1] = static_cast<uint8_t> (word >> 8);
    p[2] = static_cast<uint8_t> (word >> 16);
    p[3] = static_cast<uint8_t> (word >> 24);
}

int32_t nearest (double v) noexcept
{
    // the integer part of (v + 0.5), kept inside the int32 range
    const double r = v + 0.5;
    if (! (r > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t> (r);
}

CurvePoint clampedPoint (CurvePoint p) noexcept
{
    if (p.x < 0)
        p.x = 0;
    return p;
}
} // namespace

//==============================================================================
DrawnCurve::DrawnCurve (juce::Point<int> size, double yMinimum, double xFirst, double xLast, double offset,
                        double slope, double /*unused*/, const std::vector<CurvePoint>* extraPoints,
                        bool shouldRemoveMean)
    : width (std::max (2, size.x)), height (std::max (2, size.y)), xStart (xFirst), xEnd (xLast), yMin (yMinimum),
      table (static_cast<size_t> (width)), removeMean (shouldRemoveMean),
      xScale (xLast > xFirst ? (width - 1) / (xLast - xFirst) : 0.0)
{
    const double rows = (height - 1) / (1.0 - yMin);
    points.reserve (2 + (extraPoints != nullptr ? extraPoints->size() : 0));
    points.push_back ({ 0, nearest ((1.0 - offset) * rows) });
    points.push_back ({ width - 1, nearest ((1.0 - offset - slope) * rows) });

    double* t = table.data();
    for (int i = 0; i < width; ++i)
        t[i] = offset + i * slope / width;

    if (extraPoints != nullptr)
    {
        for (const auto& extra : *extraPoints)
        {
            const auto p = clampedPoint (extra);
            // after any point with the same x
            const auto at = std::upper_bound (points.begin(), points.end(), p,
                                              [] (const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
            const auto index = static_cast<size_t> (at - points.begin());
            points.insert (at, p);

            if (index > 0)
                updateSegment (points[index - 1], points[index]);
            if (index + 1 < points.size())
                updateSegment (points[index], points[index + 1]);
        }
    }

    updateMean();
}

std::unique_ptr<DrawnCurve> DrawnCurve::createWave (int n)
{
    return std::make_unique<DrawnCurve> (juce::Point<int> (225, 201), -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, nullptr, n >= 5);
}

std::unique_ptr<DrawnCurve> DrawnCurve::createTransfer (int /*n*/)
{
    return std::make_unique<DrawnCurve> (juce::Point<int> (225, 201), -1.0, -1.0, 1.0, 0.0, 0.0, 0.0, nullptr, false);
}

std::unique_ptr<DrawnCurve> DrawnCurve::createEnvelope (int n)
{
    return std::make_unique<DrawnCurve> (juce::Point<int> (173, 95), n <= 4 ? 0.0 : -1.0, 0.0, envelopeAxisEnd, 1.0,
                                         0.0, 0.0, nullptr, false);
}

std::unique_ptr<DrawnCurve> DrawnCurve::createRelease (int /*n*/)
{
    const std::vector<CurvePoint> extra { { 3, 94 } };
    return std::make_unique<DrawnCurve> (juce::Point<int> (38, 95), 0.0, 0.0, releaseAxisEnd, 1.0, -1.0, 0.0, &extra,
                                         false);
}

//==============================================================================
void DrawnCurve::funcBlock (const double* in, double* out, int n) const noexcept
{
    int i = 0;
#if FONDLINE_LANES
    if (hasAvx2 && width >= 2)
        i = funcLanes ({ table.data(), width, xStart, xEnd, xScale, mean }, in, out, n);
#endif
    for (; i < n; ++i)
        out[i] = func (in[i]);
}

bool DrawnCurve::isConstantOver (double lowest, double highest, double& value) const noexcept
{
    if (! (lowest <= highest) || width < 2)
        return false; // NaN, or no span
    if (lowest >= xEnd)
    {
        value = table[static_cast<size_t> (width - 1)];
        return true;
    }
    if (highest <= xStart)
    {
        value = table[0];
        return true;
    }
    if (! (lowest > xStart && highest < xEnd))
        return false;

    // Every x of the span interpolates between columns first..last + 1 (the
    // column grows with x); where they hold one value v, func gives
    // v + 0 x f - mean for every x.
    const int first = static_cast<int> ((lowest - xStart) * xScale);
    const int last = static_cast<int> ((highest - xStart) * xScale);
    if (last + 1 > width - 1)
        return false;
    const double v = table[static_cast<size_t> (first)];
    for (int c = first + 1; c <= last + 1; ++c)
        if (table[static_cast<size_t> (c)] != v)
            return false;
    value = v + (v - v) * 0.0 - mean;
    return true;
}

double DrawnCurve::valueOfRow (int32_t y) const noexcept
{
    return (static_cast<double> (height - 1) - static_cast<double> (y)) * (yMax - yMin) / (height - 1) + yMin;
}

int DrawnCurve::column (int32_t x) const noexcept
{
    return x < 0 ? 0 : (x > width - 1 ? width - 1 : static_cast<int> (x));
}

void DrawnCurve::updateSegment (const CurvePoint& first, const CurvePoint& second) noexcept
{
    const double v0 = valueOfRow (first.y);
    const double v1 = valueOfRow (second.y);
    const int64_t x0 = first.x;
    const int64_t x1 = second.x;

    if (x1 - x0 > 1)
    {
        // the straight line through both points, on the columns strictly between them inside the grid
        const int64_t from = std::max<int64_t> (x0 + 1, 0);
        const int64_t to = std::min<int64_t> (x1 - 1, width - 1);
        const double slope = (v1 - v0) / static_cast<double> (x1 - x0);
        double* t = table.data();
        for (int64_t c = from; c <= to; ++c)
            t[c] = v0 + static_cast<double> (c - x0) * slope;
    }

    table[static_cast<size_t> (column (first.x))] = v0;
    table[static_cast<size_t> (column (second.x))] = v1;
}

void DrawnCurve::updateMean() noexcept
{
    if (! removeMean)
    {
        mean = 0.0;
        return;
    }

    int64_t d = points.empty() ? 0 : static_cast<int64_t> (points.back().x) - points.front().x;
    if (d > width - 1)
        d = width - 1;
    if (d <= 0)
        d = width - 1; // all points in one column: average the whole table instead of dividing by 0

    const double* t = table.data();
    const int last = static_cast<int> (d);
    // four partial sums: vectorisable and independent of -ffast-math
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 1;
    for (; i + 3 < last; i += 4)
    {
        s0 += t[i];
        s1 += t[i + 1];
        s2 += t[i + 2];
        s3 += t[i + 3];
    }
    for (; i < last; ++i)
        s0 += t[i];

    mean = ((s0 + s1) + (s2 + s3) + 0.5 * (t[0] + t[last])) / static_cast<double> (last);
}

void DrawnCurve::updateValues (const CurvePoint& first, const CurvePoint& second) noexcept
{
    updateSegment (first, second);
    updateMean();
}

void DrawnCurve::applyPointsToTable() noexcept
{
    // For each point in order, its value, then the segments to its previous and next
    // point. Every write of that sequence that is repeated later rewrites the same values
    // (a segment writes its end points' values too, and nothing else touches its cells in
    // between), so one pass over the segments in order leaves the same table with half the work.
    const size_t n = points.size();
    if (n == 1)
        table[static_cast<size_t> (column (points[0].x))] = valueOfRow (points[0].y);
    for (size_t k = 0; k + 1 < n; ++k)
        updateSegment (points[k], points[k + 1]);
    updateMean();
}

void DrawnCurve::setPoints (const CurvePoint* newPoints, size_t count)
{
    points.clear();
    points.reserve (count);
    for (size_t k = 0; k < count; ++k)
        points.push_back (clampedPoint (newPoints[k]));
    applyPointsToTable();
}

void DrawnCurve::readPoints (const uint8_t* payload, size_t numBytes)
{
    const size_t count = payload != nullptr ? numBytes / 8 : 0;
    points.clear();
    points.reserve (count);
    for (size_t k = 0; k < count; ++k)
        points.push_back (clampedPoint ({ int32At (payload + 8 * k), int32At (payload + 8 * k + 4) }));
    applyPointsToTable();
}

bool DrawnCurve::readDataChunk (ChunkReader& reader, const char* tag)
{
    const uint8_t* payload = nullptr;
    size_t numBytes = 0;
    if (! reader.readData (tag, payload, numBytes))
        return false;

    readPoints (payload, numBytes);
    return true;
}

void DrawnCurve::writeDataChunk (juce::MemoryBlock& block, const char* tag) const
{
    std::vector<uint8_t> payload (points.size() * 8);
    for (size_t k = 0; k < points.size(); ++k)
    {
        storeInt32 (payload.data() + 8 * k, points[k].x);
        storeInt32 (payload.data() + 8 * k + 4, points[k].y);
    }
    fondline::writeDataChunk (block, tag, payload.data(), payload.size());
}
} // namespace fondline
