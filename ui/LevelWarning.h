#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace fondline
{
/** Shows for a moment, on a control, that the synthesizer's output passed the
    warning level.

    The audio thread only raises a flag; this object, owned by the editor,
    polls it on the message thread and paints the warning (red, half
    transparent) over the control. Nothing on the audio thread ever reaches a
    component, so the editor can go away while audio runs.
*/
class LevelWarning : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 40;
    static constexpr juce::uint32 shownForMs = 250;
    static constexpr juce::uint32 colour = 0x80ff0000;

    /** flag: raised by the audio thread, cleared here; it must outlive this
        object. control: where the warning shows, a child of the component
        whose paintOverChildren calls paintOver. */
    LevelWarning (std::atomic<bool>& flag, juce::Component& control);
    ~LevelWarning() override;

    /** Takes the flag at time nowMs (milliseconds on any steady clock): a
        raised flag shows the warning until shownForMs after the last one. */
    void poll (juce::uint32 nowMs);

    bool isShowing() const noexcept { return showing; }

    /** Paints the warning over the control while it shows; call from the
        parent's paintOverChildren. */
    void paintOver (juce::Graphics&) const;

private:
    void timerCallback() override;

    std::atomic<bool>& flag;
    juce::Component& control;
    bool showing = false;
    juce::uint32 shownUntil = 0;
};
} // namespace fondline
