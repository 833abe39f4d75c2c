/*
 * Turns a flag raised elsewhere into a short-lived warning: a message-thread timer polls it every
 * pollIntervalMs, and paintOver draws over the control while it shows.
 */
#include "LevelWarning.h"

namespace fondline
{
LevelWarning::LevelWarning (std::atomic<bool>& levelFlag, juce::Component& warnedControl)
    : flag (levelFlag), control (warnedControl)
{
    startTimer (pollIntervalMs);
}

LevelWarning::~LevelWarning()
{
    stopTimer();
}

void LevelWarning::timerCallback()
{
    poll (juce::Time::getMillisecondCounter());
}

void LevelWarning::poll (juce::uint32 nowMs)
{
    const bool wasShowing = showing;

    // The exchange clears the flag as it reads it, so each raise counts once, and a new raise
    // extends the time shown. The signed difference survives counter wraparound: raised at 100,
    // the warning shows until 350.
    if (flag.exchange (false, std::memory_order_relaxed))
    {
        showing = true;
        shownUntil = nowMs + shownForMs;
    }
    else if (showing && (juce::int32) (nowMs - shownUntil) >= 0)
    {
        showing = false;
    }

    if (showing != wasShowing)
        if (auto* parent = control.getParentComponent())
            parent->repaint (control.getBounds());
}

void LevelWarning::paintOver (juce::Graphics& g) const
{
    if (! showing)
        return;
    g.setColour (juce::Colour (colour));
    g.fillRect (control.getBounds());
}
} // namespace fondline
