#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace fondline
{
/** Where a window that the main window opens appears: beside the main window
    (below it, else to its right, its left, above it) when it fits there on the
    main window's screen, else centred on the main window; and in every case
    moved fully onto that screen's usable area, as far as its size allows.

    The rectangles are outer bounds, window frames included; screen is the
    usable area of the main window's display. */
juce::Rectangle<int> boundsBeside (juce::Rectangle<int> mainWindow, juce::Rectangle<int> window,
                                   juce::Rectangle<int> screen);

/** Moves the top-level window beside mainWindow (see boundsBeside), counting
    the frames the window manager puts around both. */
void placeBeside (juce::Component& window, const juce::Component& mainWindow);
} // namespace fondline
