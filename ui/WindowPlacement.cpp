/*
 * Places a secondary window beside the main window, on the main window's display. placeBeside
 * measures both windows with their frames, asks boundsBeside for a spot, then moves the window so
 * that its frame lands there. boundsBeside tries four places in order before centring the window
 * and clamping it with ontoScreen.
 */
#include "WindowPlacement.h"

namespace fondline
{
namespace
{
/** The window with its frame, as the screen sees it. */
juce::Rectangle<int> outerBounds (const juce::Component& window)
{
    auto bounds = window.getScreenBounds();
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            bounds = frame->addedTo (bounds);
    return bounds;
}

/** place moved onto screen as far as its size allows; when it is larger,
    its top-left corner (the title bar, the close button) stays on screen. */
juce::Rectangle<int> ontoScreen (juce::Rectangle<int> place, juce::Rectangle<int> screen)
{
    // Clamps each axis to the screen, and the lower bound wins when the place is too big. Example:
    // on a screen spanning 0..1000, a width of 300 at x 900 gives x 700, while a width of 1200
    // gives x 0.
    const int x = juce::jmax (screen.getX(), juce::jmin (place.getX(), screen.getRight() - place.getWidth()));
    const int y = juce::jmax (screen.getY(), juce::jmin (place.getY(), screen.getBottom() - place.getHeight()));
    return place.withPosition (x, y);
}
} // namespace

juce::Rectangle<int> boundsBeside (juce::Rectangle<int> mainWindow, juce::Rectangle<int> window,
                                   juce::Rectangle<int> screen)
{
    const auto size = window.withZeroOrigin();
    const auto centre = mainWindow.getCentre();

    const juce::Rectangle<int> beside[] = {
        size.withPosition (centre.x - size.getWidth() / 2, mainWindow.getBottom()),
        size.withPosition (mainWindow.getRight(), centre.y - size.getHeight() / 2),
        size.withPosition (mainWindow.getX() - size.getWidth(), centre.y - size.getHeight() / 2),
        size.withPosition (centre.x - size.getWidth() / 2, mainWindow.getY() - size.getHeight()),
    };

    // The first place that lies wholly inside the screen wins, so earlier entries take priority.
    for (const auto& place : beside)
        if (screen.contains (place))
            return place;

    return ontoScreen (size.withCentre (centre), screen);
}

void placeBeside (juce::Component& window, const juce::Component& mainWindow)
{
    const auto main = outerBounds (mainWindow);
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (main);
    if (display == nullptr)
        return;

    const auto outer = outerBounds (window);
    const auto place = boundsBeside (main, outer, display->userArea);
    // Frame and content shift together: with content at 100, frame at 70 and a target of 200, the
    // content moves to 230.
    window.setTopLeftPosition (window.getScreenPosition() + place.getPosition() - outer.getPosition());
}
} // namespace fondline
