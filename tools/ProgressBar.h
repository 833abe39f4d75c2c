#pragma once

#include <cstdint>

namespace fondline
{
/** A bar on stderr while a long run lasts, shown only when stderr is a
    terminal; cleared when the run finishes. */
class ProgressBar
{
public:
    explicit ProgressBar (int64_t totalSamples);
    ~ProgressBar();

    /** Redraws the bar when the percentage done has changed. */
    void update (int64_t done);

    /** Clears the bar. */
    void finish();

private:
    static constexpr int width = 40;
    int64_t total;
    bool shown;
    int lastPercent = -1;
};
} // namespace fondline
