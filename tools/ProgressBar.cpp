/*
 * Draws a progress bar on stderr only when stderr is a terminal, redrawing in place and only when
 * the whole percentage changes. finish blanks the line, and the destructor calls it.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <unistd.h>

namespace fondline
{
ProgressBar::ProgressBar (int64_t totalSamples) : total (totalSamples), shown (isatty (STDERR_FILENO) != 0) {}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (int64_t done)
{
    // total is floored at 1 so that the division never divides by zero.
    const int percent = static_cast<int> (done * 100 / std::max<int64_t> (total, 1));
    if (! shown || percent == lastPercent)
        return;
    lastPercent = percent;
    const int filled = percent * width / 100;
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
              << std::string (static_cast<size_t> (width - filled), ' ') << "] " << percent << "%" << std::flush;
}

void ProgressBar::finish()
{
    if (shown && lastPercent >= 0)
        std::cerr << "\r" << std::string (width + 8, ' ') << "\r" << std::flush;
    lastPercent = -1;
}
} // namespace fondline
