/*
 * Renders the embedded SVG icon, centred, into a transparent square ARGB image of the requested
 * size.
 */
#include "ApplicationIcon.h"

#include <IconData.h>

namespace fondline
{
juce::Image applicationIcon (int size)
{
    juce::Image icon (juce::Image::ARGB, size, size, true);
    // When the data fails to parse, the image comes back blank and transparent.
    if (auto drawing = juce::Drawable::createFromImageData (IconData::fondline_svg, IconData::fondline_svgSize))
    {
        juce::Graphics g (icon);
        drawing->drawWithin (g, icon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    return icon;
}
} // namespace fondline
