#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fondline
{
/** The application's icon (resources/icons/fondline.svg, the desktop entry's
    icon) drawn at size x size pixels, for the window manager. */
juce::Image applicationIcon (int size);
} // namespace fondline
