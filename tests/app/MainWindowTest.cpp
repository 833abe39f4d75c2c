// The main window of the started application: its one menu and the items in
// it, the two commands with their default keys, the auxiliary windows (their
// titles, where they open, Escape), the icon, and the ways to quit.

#include "AppTestSupport.h"

#include "app/AuxiliaryWindow.h"
#include "app/MainComponent.h"
#include "app/MainWindow.h"

#include "midiout/MidiOutSelectorComponent.h"

#include "tests/support/WindowIconProperty.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
// The destructor body calls shutdown before any member is destroyed. Members are built in
// declaration order and destroyed in reverse, so the GUI initialiser and the temporary home exist
// before the application is initialised and are still there when it goes.
struct MainWindowTest : ::testing::Test
{
    MainWindowTest() { app.initialise ({}); }
    ~MainWindowTest() override { app.shutdown(); }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryHome home;
    TestApplication app;
};

// A key press with the command modifier, the modifier the default shortcuts use; on Linux JUCE
// treats it as ctrl, which is why the quit key reads "ctrl + Q".
juce::KeyPress ctrl (int key)
{
    return juce::KeyPress (key, juce::ModifierKeys::commandModifier, 0);
}
} // namespace

TEST_F (MainWindowTest, OneMenuWithTheProductsItemsInOrder)
{
    auto& window = app.window();
    EXPECT_EQ (window.getMenuBarNames(), juce::StringArray { "Menu" });
    EXPECT_EQ (window.getTitle(), "Fondline");

    std::vector<std::pair<int, juce::String>> items;
    const auto menu = window.getMenuForIndex (0, "Menu");
    // Separators are recorded as id 0 with text "-", so comparing with the expected list also
    // checks where each separator sits. Every real item must also be enabled and no item may be
    // ticked.
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
    {
        const auto& item = i.getItem();
        items.emplace_back (item.isSeparator ? 0 : item.itemID, item.isSeparator ? "-" : item.text);
        EXPECT_TRUE (item.isSeparator || item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }

    const std::vector<std::pair<int, juce::String>> expected {
        { 1, "Audio & MIDI Settings..." },
        { 2, "Midi In Filter..." },
        { 4, "choose a plugin instrument..." },
        { 5, "MIDI Out..." },
        { 0, "-" },
        { 6, "Panic" },
        { 0, "-" },
        { 3, "Exit" },
    };
    EXPECT_EQ (items, expected);
    // An index past the single menu gives an empty menu.
    EXPECT_EQ (window.getMenuForIndex (1, {}).getNumItems(), 0);
}

TEST_F (MainWindowTest, TheCommandsKeysShowTheirWindowsOnceAndEscapeHidesThem)
{
    auto& window = app.window();
    auto* keys = app.getKeyMappings();

    // Command 1 opens the audio settings and command 2 the MIDI-in filter.
    EXPECT_TRUE (keys->containsMapping (1, ctrl (',')));
    EXPECT_TRUE (keys->containsMapping (2, ctrl ('M')));
    EXPECT_EQ (app.getCommandForID (2)->description, "Select Midi In chanel and pitch range");

    // Showing the settings window twice must add nothing to the desktop, so both presses reuse the
    // same window instead of creating one each time.
    const int windowsOnDesktop = juce::Desktop::getInstance().getNumComponents();
    for (int press = 0; press < 2; ++press)
    {
        EXPECT_TRUE (keys->keyPressed (ctrl (','), &window));
        EXPECT_TRUE (window.audioSettingsWindow.isVisible());
    }
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsOnDesktop);
    EXPECT_EQ (window.audioSettingsWindow.getWidth(), 500);
    EXPECT_EQ (window.audioSettingsWindow.getHeight(), 450);

    // The mapping was made with 'M' and this press uses 'm', and the test expects the lower-case
    // press to trigger it as well.
    EXPECT_TRUE (keys->keyPressed (ctrl ('m'), &window));
    auto& filterWindow = window.midiInFilterWindow;
    EXPECT_TRUE (filterWindow.isVisible());
    EXPECT_EQ (filterWindow.getContentComponent()->getWidth(), 400);

    struct Press
    {
        juce::KeyPress key;
        bool hides;
    };
    // Only a bare Escape hides the filter window and reports the key as used. Escape with shift or
    // alt, and any other key, leave it visible. The hiding press comes last so the earlier
    // visibility checks still see the window open.
    const Press presses[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('a'), false },
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE (press.key.getTextDescription());
        EXPECT_EQ (filterWindow.keyPressed (press.key), press.hides);
        EXPECT_EQ (filterWindow.isVisible(), ! press.hides);
    }

    // The close button hides, and the window can be shown again.
    window.audioSettingsWindow.closeButtonPressed();
    EXPECT_FALSE (window.audioSettingsWindow.isVisible());
    // false asks for a synchronous invocation, so the window is visible again as soon as the call
    // returns.
    EXPECT_TRUE (app.juce::ApplicationCommandManager::invokeDirectly (1, false));
    EXPECT_TRUE (window.audioSettingsWindow.isVisible());
}

TEST_F (MainWindowTest, ExitCtrlQAndTheCloseButtonAskTheApplicationToQuit)
{
    using Window = MainWindow;
    // Each way of quitting is counted once in quitRequests, so the expected count rises by one
    // after each route.
    EXPECT_TRUE (app.juce::ApplicationCommandManager::invokeDirectly (Window::quitCommand, false));
    EXPECT_EQ (app.quitRequests, 1);
    EXPECT_TRUE (
        app.getKeyMappings()->keyPressed (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0), &app.window()));
    EXPECT_EQ (app.quitRequests, 2);
    app.window().closeButtonPressed();
    EXPECT_EQ (app.quitRequests, 3);

    // The menu shows the key beside "Exit".
    juce::ApplicationCommandInfo info (Window::quitCommand);
    // getCommandInfo fills info for the quit command; its first default key press is what the menu
    // shows beside "Exit".
    app.window().getCommandInfo (Window::quitCommand, info);
    EXPECT_EQ (info.shortName, "Exit");
    EXPECT_EQ (info.defaultKeypresses.getFirst().getTextDescription(), "ctrl + Q");
}

TEST_F (MainWindowTest, MidiOutSwitchesTheToneToMidiOutput)
{
    auto& window = dynamic_cast<FondlineStandAloneApplication::FondlineMainWindow&> (app.window());
    // Selecting item 5 ("MIDI Out...") directly, as if it were chosen from the menu, both opens
    // the selector window and switches the processor's tone at once.
    window.menuItemSelected (5, 0);
    EXPECT_TRUE (window.midiOutSelectorWindow.isVisible());
    EXPECT_NE (dynamic_cast<MidiOutSelectorComponent*> (window.midiOutSelectorWindow.getContentComponent()), nullptr);
    EXPECT_EQ (app.getProcessor()->currentTone(), Tone::midiOutput);

    // The editor shows it: "MIDI Output" in the tone box, the volume disabled.
    auto* editor = dynamic_cast<BassEditor*> (app.getProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    // The tone box follows the processor later on the message thread, so the dispatch loop runs in
    // 20 ms steps, up to 250 times (about five seconds), until the box shows "MIDI Output".
    for (int i = 0; i < 250 && editor->toneBox->getText() != "MIDI Output"; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (editor->toneBox->getText(), "MIDI Output");
    EXPECT_FALSE (editor->volumeSlider->isEnabled());
}

TEST_F (MainWindowTest, TheWindowShowsTheProcessorsEditorOrAPanelOfItsSize)
{
    auto* content = app.window().getMainComponent();
    ASSERT_NE (content, nullptr);
    // The editor is the main component's content, placed at its top-left corner.
    const auto* editor = content->getContentComponent();
    EXPECT_EQ (editor->getPosition(), juce::Point<int>());
    // The content asks for the menu bar's height on top of the editor's; the
    // menu bar then takes it, and the editor fills the content exactly.
    EXPECT_EQ (content->getHeight(), editor->getHeight());
    EXPECT_EQ (content->getY(), juce::LookAndFeel::getDefaultLookAndFeel().getDefaultMenuBarHeight());
    EXPECT_EQ (content->getWidth(), editor->getWidth());
    // The main component offers no MIDI input callback of its own.
    EXPECT_EQ (content->GetMidiInputCallbackIfAny(), nullptr);
}

TEST_F (MainWindowTest, EachAuxiliaryWindowHasItsTitleOpensOnScreenBesideTheMainWindowAndClosesOnEscape)
{
    auto& window = dynamic_cast<FondlineStandAloneApplication::FondlineMainWindow&> (app.window());
    // The user area of the display that holds the main window. Every auxiliary window must open
    // fully inside it.
    const auto screen =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;

    struct Case
    {
        AuxiliaryWindow& window;
        std::function<void()> open;
        juce::String title;
        bool fitsBeside;
    };
    // The audio settings window is expected centred on the main window because it does not fit
    // beside it. The other two must open beside the main window without overlapping it.
    const Case cases[] = {
        { window.audioSettingsWindow, [&] { app.juce::ApplicationCommandManager::invokeDirectly (1, false); },
          "Audio & MIDI Settings", false },
        { window.midiInFilterWindow, [&] { app.juce::ApplicationCommandManager::invokeDirectly (2, false); },
          "Midi In Filter", true },
        { window.midiOutSelectorWindow, [&] { window.menuItemSelected (5, 0); }, "MIDI Out", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title.toStdString());
        c.open();
        ASSERT_TRUE (c.window.isVisible());
        EXPECT_EQ (c.window.getName(), c.title);

        const auto bounds = c.window.getScreenBounds();
        EXPECT_TRUE (screen.contains (bounds)) << bounds.toString() << " on " << screen.toString();
        if (c.fitsBeside)
            EXPECT_FALSE (bounds.intersects (window.getScreenBounds())) << bounds.toString();
        else
            EXPECT_EQ (bounds.getCentre(), window.getScreenBounds().getCentre());

        EXPECT_TRUE (c.window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (c.window.isVisible());
    }
}

TEST_F (MainWindowTest, TheMainWindowCarriesTheApplicationIcon)
{
    auto* peer = app.window().getPeer();
    ASSERT_NE (peer, nullptr);

    // JUCE sends its requests on its own connection: they reach the server
    // once it flushes, at the latest when the window is painted.
    std::pair<unsigned long, unsigned long> size { 0, 0 };
    // Runs the dispatch loop in 50 ms steps, up to 200 times (about ten seconds), until
    // windowIconSize reports a non-zero width.
    for (int attempt = 0; attempt < 200 && size.first == 0; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        size = windowIconSize (peer->getNativeHandle());
    }

    EXPECT_EQ (size.first, 64u);
    EXPECT_EQ (size.second, 64u);
}
