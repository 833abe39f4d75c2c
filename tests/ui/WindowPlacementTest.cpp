// Where the windows the main window opens appear: beside the main window when
// there is room on its screen, else over it, and always on screen, also on a
// 1024 x 768 screen.

#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
using Rect = juce::Rectangle<int>;

struct PlacementCase
{
    const char* name;
    Rect screen;
    Rect mainWindow;
    Rect window;
    Rect expected;
};

class Placement : public ::testing::TestWithParam<PlacementCase>
{
};

// The main window (750 x 179 content with a 24-pixel title bar) centred on a
// 1024 x 768 screen whose top 28 pixels are a panel, and on 1280 x 1024.
const Rect small { 0, 28, 1024, 740 };
const Rect smallMain { 137, 282, 752, 205 };
const Rect large { 0, 0, 1280, 1024 };
const Rect largeMain { 265, 409, 752, 205 };

TEST_P (Placement, BesideTheMainWindowOrOverItAndFullyOnScreen)
{
    const auto& c = GetParam();
    const auto place = boundsBeside (c.mainWindow, c.window, c.screen);

    EXPECT_EQ (place, c.expected);
    EXPECT_EQ (place.getWidth(), c.window.getWidth());
    EXPECT_EQ (place.getHeight(), c.window.getHeight());
    if (c.window.getWidth() <= c.screen.getWidth() && c.window.getHeight() <= c.screen.getHeight())
        EXPECT_TRUE (c.screen.contains (place));
    else
        EXPECT_TRUE (c.screen.contains (place.getTopLeft()));
}

// Windows: MIDI Out 680 x 130, MIDI-in filter 400 x 250, audio settings
// 500 x 450, each with a 24-pixel title bar; an instrument editor larger than
// the screen.
INSTANTIATE_TEST_SUITE_P (
    Windows, Placement,
    ::testing::Values (
        PlacementCase { "MidiOutBelowOnSmallScreen", small, smallMain, { 900, 400, 682, 156 }, { 172, 487, 682, 156 } },
        PlacementCase { "FilterBelowOnSmallScreen", small, smallMain, { 0, 0, 402, 276 }, { 312, 487, 402, 276 } },
        PlacementCase {
            "SettingsOverTheMainWindowOnSmallScreen", small, smallMain, { 0, 0, 502, 476 }, { 262, 146, 502, 476 } },
        PlacementCase { "SettingsToTheRightWhenThereIsRoom",
                        large,
                        { 10, 600, 752, 205 },
                        { 0, 0, 502, 476 },
                        { 762, 464, 502, 476 } },
        PlacementCase { "SettingsToTheLeftWhenThereIsRoom",
                        large,
                        { 520, 600, 752, 205 },
                        { 0, 0, 502, 476 },
                        { 18, 464, 502, 476 } },
        PlacementCase {
            "AboveAMainWindowAtTheBottom", large, { 265, 800, 752, 205 }, { 0, 0, 682, 156 }, { 300, 644, 682, 156 } },
        PlacementCase { "OverAMainWindowHalfOffScreenYetOnScreen",
                        small,
                        { 700, 600, 752, 205 },
                        { 0, 0, 502, 476 },
                        { 522, 292, 502, 476 } },
        PlacementCase {
            "LargerThanTheScreenTopLeftOnScreen", small, smallMain, { 0, 0, 1200, 900 }, { 0, 28, 1200, 900 } },
        PlacementCase { "FilterBelowOnLargeScreen", large, largeMain, { 0, 0, 402, 276 }, { 440, 614, 402, 276 } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
