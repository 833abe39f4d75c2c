#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace fondline
{
/** Every test of this executable runs with JUCE's GUI initialised, on the
    test display (see GuiTestSupport.cpp). */

/** What a component shows, drawn into an image the size of its bounds. */
juce::Image renderComponent (juce::Component& component);

/** The colour of a pixel, for messages. */
std::string describe (juce::Colour colour);

/** True when every channel differs by at most tolerance. */
bool nearlyEqual (juce::Colour a, juce::Colour b, int tolerance);

/** A PNG file's pixels, or an invalid image when it cannot be read. */
juce::Image readPng (const juce::File& file);

/** The pixels an image has once written to a PNG and read back (what a
    committed PNG of it holds). */
juce::Image throughPng (const juce::Image& image);

/** The number of pixels in which two images of the same size differ. */
int countDifferentPixels (const juce::Image& a, const juce::Image& b);
} // namespace fondline
