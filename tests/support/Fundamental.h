#pragma once

#include <cstddef>
#include <vector>

namespace fondline
{
/** The fundamental of a steady stretch of sound, by autocorrelation between
    25 and 400 Hz. */
inline double fundamental (const std::vector<float>& sound, double rate)
{
    const auto minLag = (size_t)(rate / 400.0), maxLag = (size_t)(rate / 25.0);
    double best = 0.0;
    size_t bestLag = 0;
    for (auto lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i + lag < sound.size(); ++i)
            sum += sound[i] * sound[i + lag];
        sum /= (double)(sound.size() - lag);
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag > 0 ? rate / (double)bestLag : 0.0;
}
} // namespace fondline
