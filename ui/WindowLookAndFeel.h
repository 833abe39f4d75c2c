#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fondline
{
/** The look of the application's windows around the editor: the main window's
    menu bar and menu, the audio settings, MIDI-in filter and MIDI Out windows.
    JUCE's own drawing in the editor's colours (lilac surfaces, the tone box's
    blue for what is highlighted), with dark text on light surfaces and white
    on the blue, so that every text reads at 4.5:1 or better. */
class WindowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    WindowLookAndFeel();

    static constexpr juce::uint32 windowColour = 0xFFA0A0FF;
    static constexpr juce::uint32 surfaceColour = 0xFFD4D4FF;
    static constexpr juce::uint32 highlightColour = 0xFF5050FF;
    static constexpr juce::uint32 textColour = 0xFF000000;
};
} // namespace fondline
