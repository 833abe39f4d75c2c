#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fondline
{
class ChunkReader;

/** One drawn point of a curve: x = pixel column, y = pixel row (row 0 at the top). */
struct CurvePoint
{
    int32_t x = 0;
    int32_t y = 0;

    bool operator== (const CurvePoint& other) const noexcept { return x == other.x && y == other.y; }
    bool operator!= (const CurvePoint& other) const noexcept { return ! operator== (other); }
};

/** A drawn curve: a short list of integer points on a W x H pixel
    grid, turned into a table of W values that is read by linear interpolation.

    Used for the drawn waves WAVE1..9, the transfer curves G1..9, the
    envelopes ENV1..9 and the release curves REL1..9 (see the create*
    factories for their geometry).

    Reading (func, funcBlock) never allocates and never fails: arguments below
    the start or not a number read entry 0, arguments at or beyond the end read
    entry W - 1.

    Choices made for input the curve format does not rule out:
    - a negative point x is clamped to 0 when the point enters the curve
      (construction, readPoints, setPoints); an x beyond W - 1 is kept in the
      point list and limited to W - 1 when it writes the table;
      y is not limited (values outside y min .. y max are allowed);
    - between two points the table follows the straight line; columns outside
      the grid are not written; a point's own value always wins at its
      (limited) column; a segment whose second x is below its first writes only
      the two point values;
    - the mean of a remove-mean curve is the trapezoid average over columns
      0 .. d with d = last x - first x limited to W - 1; when d <= 0 (all points
      in one column) the whole table (d = W - 1) is averaged, so the mean is
      never NaN.
*/
class DrawnCurve
{
public:
    /** Constructor. size = (W, H); y max is always 1.
        offset and slope give the initial table (offset + i * slope / W) and the
        two end points; unused is ignored; extraPoints (may be null) are
        inserted in x order after the end points with the same x. */
    DrawnCurve (juce::Point<int> size, double yMin, double xStart, double xEnd, double offset, double slope,
                double unused, const std::vector<CurvePoint>* extraPoints, bool removeMean);

    /** The four families; n is 1..9 (it only matters for WAVE,
        n >= 5 removes the mean, and ENV, n >= 5 spans -1..1). */
    static std::unique_ptr<DrawnCurve> createWave (int n);
    static std::unique_ptr<DrawnCurve> createTransfer (int n);
    static std::unique_ptr<DrawnCurve> createEnvelope (int n);
    static std::unique_ptr<DrawnCurve> createRelease (int n);

    /** ln(1 + 60 x 30): the ENV axis spans 30 seconds. */
    static constexpr double envelopeAxisEnd = 7.496097345175956;
    /** ln(1 + 15.5555556 x 2): the REL axis spans 2 seconds. */
    static constexpr double releaseAxisEnd = 3.469202113544379;
    static constexpr double envelopeTimeScale = 60.0;
    static constexpr double releaseTimeScale = 15.5555556;

    //==============================================================================
    /** Reads the curve at x. */
    inline double func (double x) const noexcept;

    /** func over a block: out[i] = func(in[i]) for i < n. in and out may be the same buffer. */
    void funcBlock (const double* in, double* out, int n) const noexcept;

    /** True when func gives one value, written to value, for every x from
        lowest to highest: the span lies before the start, at or past the
        end, or within columns that hold one value (a flat stretch of the
        curve). Looks at the table entries of the span; false for NaN. */
    bool isConstantOver (double lowest, double highest, double& value) const noexcept;

    //==============================================================================
    /** Recomputes the table between two consecutive points and, for a
        remove-mean curve, the mean. */
    void updateValues (const CurvePoint& first, const CurvePoint& second) noexcept;

    /** Replaces the point list and rewrites the table from it (entries outside
        the points' span keep their values). Negative x are clamped to 0. */
    void setPoints (const CurvePoint* newPoints, size_t count);

    /** Replaces the points from the payload of a point-list data chunk:
        (x, y) pairs of little-endian int32, 8 bytes each. Only whole pairs are
        read; trailing bytes (a count that is not a multiple of 8) are ignored. */
    void readPoints (const uint8_t* payload, size_t numBytes);

    /** Reads a point-list chunk with this tag at the reader's position.
        When the chunk is there in full it replaces the points, the reader
        moves past it and true is returned; otherwise (absent, truncated,
        negative or overlong count) the curve and the reader are untouched
        and false is returned. */
    bool readDataChunk (ChunkReader& reader, const char* tag);

    /** Appends the points as a point-list data chunk (tag, N = 8 x count, the
        pairs as little-endian int32) for the patch writer. */
    void writeDataChunk (juce::MemoryBlock& block, const char* tag) const;

    //==============================================================================
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    double getXStart() const noexcept { return xStart; }
    double getXEnd() const noexcept { return xEnd; }
    double getYMin() const noexcept { return yMin; }
    double getYMax() const noexcept { return yMax; }
    double getMean() const noexcept { return mean; }
    bool removesMean() const noexcept { return removeMean; }

    /** The value of a point in row y: (H - 1 - y) x (y max - y min) / (H - 1) + y min. */
    double valueOfRow (int32_t y) const noexcept;

    const double* getTable() const noexcept { return table.data(); }
    const std::vector<CurvePoint>& getPoints() const noexcept { return points; }

    /** The drawing flag: when set, WAVEn reads the curve directly instead of
        the wave tables. Nothing in the system sets it (it serves a curve
        editor); every wave-table rebuild clears it. */
    bool isDrawing() const noexcept { return drawing; }
    void setDrawing (bool shouldDraw) noexcept { drawing = shouldDraw; }

private:
    void updateSegment (const CurvePoint& first, const CurvePoint& second) noexcept;
    void updateMean() noexcept;
    void applyPointsToTable() noexcept;
    int column (int32_t x) const noexcept;

    int32_t width;
    int32_t height;
    bool drawing = false;
    double xStart;
    double xEnd;
    double yMin;
    double yMax = 1.0;
    std::vector<double> table;
    double mean = 0.0;
    bool removeMean;
    std::vector<CurvePoint> points;

    double xScale; // (W - 1) / (x end - x start), kept for func

    JUCE_LEAK_DETECTOR (DrawnCurve)
};

//==============================================================================
inline double DrawnCurve::func (double x) const noexcept
{
    if (x >= xEnd)
        return table[static_cast<size_t> (width - 1)];

    if (x > xStart)
    {
        const double pos = (x - xStart) * xScale;
        const int i = static_cast<int> (pos); // 0 <= pos < W - 1 up to rounding
        if (i >= width - 1)
            return table[static_cast<size_t> (width - 1)];

        const double f = pos - i;
        const double a = table[static_cast<size_t> (i)];
        return a + (table[static_cast<size_t> (i) + 1] - a) * f - mean;
    }

    return table[0]; // x <= x start, or NaN
}
} // namespace fondline
