/*
 * Measures text contrast from a rendered snapshot. Colours go through sRGB linearisation to
 * relative luminance. An area's luminances give a background (the median) and a text (the extreme
 * furthest from it). ofComponent walks the component tree and measures the pixels under each
 * visible, enabled label or button that has text.
 */
#include "TextContrast.h"

#include <algorithm>
#include <cmath>

namespace fondline
{
namespace
{
double channel (juce::uint8 value)
{
    const double c = value / 255.0;
    // Turns an 8-bit sRGB channel into linear light: dark values on a straight line, the rest on
    // the 2.4 power curve.
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

double luminance (juce::Colour colour)
{
    return 0.2126 * channel (colour.getRed()) + 0.7152 * channel (colour.getGreen())
           + 0.0722 * channel (colour.getBlue());
}

double ratioOfLuminances (double a, double b)
{
    // The brighter over the darker, each plus 0.05: white on black gives 1.05 / 0.05 = 21, and
    // equal luminances give 1.
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}

bool showsWithin (const juce::Component& component, const juce::Component& root)
{
    // Root's own visibility is not checked, and a component outside root's tree is checked up to
    // its topmost parent.
    for (auto* c = &component; c != nullptr && c != &root; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

/** The part of a component where its text is drawn, in its own coordinates. */
juce::Rectangle<int> textArea (juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return label->getBorderSize().subtractedFrom (label->getLocalBounds());
    if (dynamic_cast<juce::ToggleButton*> (&component) != nullptr)
        return component.getLocalBounds().withTrimmedLeft (component.getHeight()); // past the tick box
    return component.getLocalBounds().reduced (3);                                 // inside a text button's outline
}

juce::String textOf (juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return label->getText();
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        if (dynamic_cast<juce::ToggleButton*> (button) != nullptr
            || dynamic_cast<juce::TextButton*> (button) != nullptr)
            return button->getButtonText();
    return {};
}
} // namespace

double TextContrast::ratio (juce::Colour a, juce::Colour b)
{
    return ratioOfLuminances (luminance (a), luminance (b));
}

double TextContrast::inArea (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::vector<double> values;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            values.push_back (luminance (image.getPixelAt (x, y)));
    // An area wholly outside the image has no pixels and reads as no contrast.
    if (values.empty())
        return 1.0;

    auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    const double background = *middle;
    const auto [darkest, lightest] = std::minmax_element (values.begin(), values.end());
    // Example: median 0.9, darkest 0.1, lightest 0.95. The gap 0.8 beats 0.05, so the text is 0.1
    // and the ratio is 0.95 / 0.15, about 6.3.
    const double text = background - *darkest > *lightest - background ? *darkest : *lightest;
    return ratioOfLuminances (background, text);
}

std::vector<TextContrast::Text> TextContrast::ofComponent (juce::Component& root)
{
    const auto snapshot = root.createComponentSnapshot (root.getLocalBounds(), true, 1.0f);

    std::vector<Text> texts;
    std::vector<juce::Component*> pending { &root };
    while (! pending.empty())
    {
        auto* component = pending.back();
        pending.pop_back();
        // Children are queued before the skip, so those of skipped components are still visited;
        // showsWithin then drops any under a hidden ancestor.
        for (auto* child : component->getChildren())
            pending.push_back (child);

        const auto text = textOf (*component);
        if (component == &root || text.trim().isEmpty() || ! showsWithin (*component, root) || ! component->isEnabled())
            continue;

        // The text area is moved from the component's coordinates into root's, which are the
        // snapshot's pixels at scale 1.
        const auto area = root.getLocalArea (component, textArea (*component));
        texts.push_back (
            { component->getName().toStdString() + " \"" + text.toStdString() + "\"", inArea (snapshot, area) });
    }
    return texts;
}
} // namespace fondline
