// Every text of the application reads at 4.5:1 or better against what is
// drawn behind it, measured on the pixels the windows draw: the editor, the
// menu bar and its menu, the audio settings, MIDI-in filter and MIDI Out
// windows. Disabled controls are left out, as readability rules allow.

#include "AppTestSupport.h"

#include "app/MainWindow.h"
#include "tests/support/TextContrast.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
// The contrast ratio every measured text must reach.
constexpr double readable = 4.5;

struct ReadabilityTest : ::testing::Test
{
    ReadabilityTest() { app.initialise ({}); }
    ~ReadabilityTest() override { app.shutdown(); }

    // Also fails when fewer than atLeast texts are found, so a window drawing nothing cannot pass
    // for lack of text to check; the failure message lists every text that was found.
    void expectReadable (juce::Component& root, size_t atLeast)
    {
        const auto texts = TextContrast::ofComponent (root);
        std::string found;
        for (const auto& text : texts)
            found += "\n  " + text.what;
        EXPECT_GE (texts.size(), atLeast) << "texts found in " << root.getName() << ":" << found;
        for (const auto& text : texts)
            EXPECT_GE (text.contrast, readable) << text.what << " in " << root.getName();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryHome home;
    TestApplication app;
};

/** The contrast of the text of a menu item drawn into an image by look. */
double menuItemContrast (juce::LookAndFeel& look, bool highlighted)
{
    // The background and then the item are drawn into a cleared image, and only the item's rows 8
    // to 32 are measured.
    juce::Image image (juce::Image::RGB, 240, 40, true);
    juce::Graphics g (image);
    look.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());
    const juce::Rectangle<int> item { 0, 8, 240, 24 };
    look.drawPopupMenuItem (g, item, false, true, highlighted, false, false, "Midi In Filter...", "Ctrl+M", nullptr,
                            nullptr);
    return TextContrast::inArea (image, item);
}
} // namespace

TEST (TextContrastMeasure, GivesTheWcagRatios)
{
    // Black on white gives the highest ratio, 21; grey 0xFF777777 on white falls just below the
    // threshold, at about 4.48.
    EXPECT_NEAR (TextContrast::ratio (juce::Colours::black, juce::Colours::white), 21.0, 1e-9);
    EXPECT_NEAR (TextContrast::ratio (juce::Colour (0xFF777777), juce::Colours::white), 4.48, 0.01);

    juce::Image image (juce::Image::RGB, 100, 30, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF323E44));
    // An area holding a single colour measures 1.0, so an empty area cannot pass.
    EXPECT_NEAR (TextContrast::inArea (image, image.getBounds()), 1.0, 1e-9) << "nothing drawn";
    g.setColour (juce::Colours::black);
    g.setFont (15.0f);
    g.drawText ("from", image.getBounds(), juce::Justification::centred);
    EXPECT_LT (TextContrast::inArea (image, image.getBounds()), 2.0) << "black on slate";
    g.setColour (juce::Colours::white);
    g.drawText ("to C3", image.getBounds(), juce::Justification::centredLeft);
    EXPECT_GT (TextContrast::inArea (image, image.getBounds()), 10.0) << "white on slate";
}

TEST_F (ReadabilityTest, TheEditor)
{
    auto* editor = app.getProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    // The instrument message is shown so that its text is among those measured.
    if (auto* fondlineEditor = dynamic_cast<BassEditor*> (editor))
        fondlineEditor->showInstrumentMessage ("the instrument could not be loaded");
    expectReadable (*editor, 5);
}

TEST_F (ReadabilityTest, TheMenuBarAndItsMenu)
{
    auto& window = app.window();
    auto* bar = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
    ASSERT_NE (bar, nullptr);
    // The bar is measured in a snapshot of the whole window, over the first 60 pixels of the bar,
    // where "Menu" is drawn.
    const auto snapshot = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto barArea = window.getLocalArea (bar, bar->getLocalBounds().withWidth (60));
    EXPECT_GE (TextContrast::inArea (snapshot, barArea), readable) << "\"Menu\" on the bar";

    auto& look = bar->getLookAndFeel();
    // The bar's open look is drawn into its own image, with the mouse-over and menu-open flags
    // both true, because the snapshot shows the bar closed.
    juce::Image open (juce::Image::RGB, 60, bar->getHeight(), true);
    {
        juce::Graphics g (open);
        look.drawMenuBarItem (g, open.getWidth(), open.getHeight(), 0, "Menu", true, true, true, *bar);
    }
    EXPECT_GE (TextContrast::inArea (open, open.getBounds()), readable) << "\"Menu\" while its menu is open";

    EXPECT_GE (menuItemContrast (look, false), readable) << "an item";
    EXPECT_GE (menuItemContrast (look, true), readable) << "the item under the mouse";
}

TEST_F (ReadabilityTest, TheAuxiliaryWindows)
{
    auto& window = dynamic_cast<FondlineStandAloneApplication::FondlineMainWindow&> (app.window());

    // Both filters on, so that every control of the filter window is enabled.
    app.getProcessor()->midiInFilter.filterMidiChannel = true;
    app.getProcessor()->midiInFilter.filterMidiRange = true;
    // Fills the windows' content before it is measured.
    window.fillAuxiliaryWindows (app.getDeviceManager(), app.getProcessor()->midiInFilter);

    expectReadable (window.audioSettingsWindow, 2);
    expectReadable (window.midiInFilterWindow, 7);
    expectReadable (window.midiOutSelectorWindow, 6);
}
