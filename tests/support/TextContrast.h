#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace fondline
{
/** Measures how well texts read on the pixels a component draws: the WCAG 2
    contrast ratio between a text and its background, from 1 (invisible) to 21
    (black on white). Readable text needs 4.5 or more. */
namespace TextContrast
{
/** The WCAG contrast ratio of two opaque colours. */
double ratio (juce::Colour a, juce::Colour b);

/** The contrast of what is drawn in area of image: the background is the
    median luminance of its pixels (text covers the lesser part), the text the
    pixel furthest from it. An area with nothing drawn on its background
    gives 1. */
double inArea (const juce::Image& image, juce::Rectangle<int> area);

struct Text
{
    std::string what;
    double contrast;
};

/** Every text root shows, drawn as it is on screen: each visible, enabled
    label (combo boxes show theirs through one), toggle button and text button
    among root's descendants, with its contrast in a snapshot of root. */
std::vector<Text> ofComponent (juce::Component& root);
} // namespace TextContrast
} // namespace fondline
