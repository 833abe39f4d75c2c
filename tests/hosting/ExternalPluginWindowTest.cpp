// The "Plugin Editor" window and the instrument's editor in it: the keys and
// the close button that close it, and tearing down the processor or the
// window owner while the instrument's editor is showing.

#include "bass/BassProcessor.h"
#include "hosting/AudioProcessorWithExternalPlugin.h"
#include "hosting/ExternalInstrumentLoader.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
// Tests the window that shows a hosted instrument's editor, all under one JUCE GUI initialiser
// that gtest sets up before the first test and tears down after the last. WindowOwner plays the
// processor editor's part: it holds the toggle, opens an ExternalPluginWindow with the
// instrument's editor as owned content, and resets the window once the toggle reads off. The tests
// drive the window directly through key presses and the close button, then check that the toggle
// and the owner's window pointer agree. The last two tests destroy the processor or the owner
// while the editor is showing and check what remains.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// gtest takes ownership of the environment; the pointer is kept only so that registration happens
// during static initialisation, before any test runs.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

/** Stands in for the processor's editor: a "PLUGIN EDITOR" toggle whose
    switching off closes the window, as the editor's button handler does. */
struct WindowOwner : ExternalPluginWindowOwner, juce::Button::Listener
{
    // With the default null owner the window opens empty, which the key and close-button tests
    // rely on.
    explicit WindowOwner (ExternalPluginOwner* owner = nullptr) : ExternalPluginWindowOwner (&toggle, owner)
    {
        toggle.setClickingTogglesState (true);
        toggle.addListener (this);
    }

    // Removing the listener first stops the toggle, which is destroyed after this body, from
    // calling back into an owner being torn down.
    ~WindowOwner() override { toggle.removeListener (this); }

    void SetToneIsExternalPlugin() override {}

    void buttonClicked (juce::Button*) override {}

    void buttonStateChanged (juce::Button*) override
    {
        // Resetting destroys the window and the editor it owns as content; while the toggle is on,
        // notifications leave the window alone.
        if (! toggle.getToggleState())
            externalPluginWindow.reset();
    }

    /** Switches the toggle on and opens the window, showing the instrument's
        editor when there is an instrument. */
    void open()
    {
        // Set without notification, so no listener runs before the window exists; the toggle must
        // read on so that a later switch-off is a change.
        toggle.setToggleState (true, juce::dontSendNotification);
        externalPluginWindow = std::make_unique<ExternalPluginWindow> (this);
        if (pluginOwner != nullptr && pluginOwner->externalInstance != nullptr)
            externalPluginWindow->setContentOwned (pluginOwner->externalInstance->createEditorIfNeeded(), true);
        externalPluginWindow->setVisible (true);
    }

    juce::ToggleButton toggle { "PLUGIN EDITOR" };
};

std::unique_ptr<juce::AudioPluginInstance> sineInstrument()
{
    juce::String error;
    auto instrument = createExternalInstrument (FONDLINE_TEST_SINE_VST3, error);
    EXPECT_NE (instrument, nullptr) << error;
    return instrument;
}

//==============================================================================
struct KeyCase
{
    const char* name;
    juce::KeyPress key;
    bool closes;
};

void PrintTo (const KeyCase& keyCase, std::ostream* out)
{
    *out << keyCase.name;
}

class PluginWindowKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (PluginWindowKeys, OnlyAPlainEscapeClosesTheWindowAndSwitchesTheToggleOff)
{
    const auto& keyCase = GetParam();
    WindowOwner owner;
    owner.open();

    // Called directly, so no OS key event is needed; the return value tells whether the window
    // took the key.
    const bool consumed = owner.externalPluginWindow->keyPressed (keyCase.key);

    EXPECT_EQ (consumed, keyCase.closes);
    EXPECT_EQ (owner.toggle.getToggleState(), ! keyCase.closes);
    // A closing key must leave the window destroyed through the toggle's switch-off; any other key
    // leaves it open.
    EXPECT_EQ (owner.externalPluginWindow == nullptr, keyCase.closes);
}

using juce::KeyPress;
using juce::ModifierKeys;

// The last argument makes each case's name the test's suffix, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P (
    Keys, PluginWindowKeys,
    ::testing::Values (KeyCase { "Escape", KeyPress (KeyPress::escapeKey), true },
                       KeyCase { "ShiftEscape", KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false },
                       KeyCase { "CtrlEscape", KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0), false },
                       KeyCase { "AltEscape", KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0), false },
                       KeyCase { "Return", KeyPress (KeyPress::returnKey), false },
                       KeyCase { "LetterA", KeyPress ('a'), false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (PluginWindow, CloseButtonClosesTheWindowAndSwitchesTheToggleOff)
{
    WindowOwner owner;
    owner.open();

    owner.externalPluginWindow->closeButtonPressed();

    EXPECT_FALSE (owner.toggle.getToggleState());
    EXPECT_EQ (owner.externalPluginWindow, nullptr);
}

TEST (PluginWindow, ShowsTheInstrumentsEditor)
{
    BassProcessor processor (true, true, {}, Tone::externalInstrument, 0, 40, nullptr, false);
    processor.externalInstance = sineInstrument();
    ASSERT_NE (processor.externalInstance, nullptr);
    WindowOwner owner (&processor);

    owner.open();

    auto* editor = processor.externalInstance->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (owner.externalPluginWindow->getContentComponent(), editor);
    EXPECT_EQ (owner.externalPluginWindow->getName(), "Plugin Editor: " + processor.externalInstance->getName());

    owner.externalPluginWindow->closeButtonPressed();
    // Closing the window deleted the editor it owned, so the instance reports no active editor.
    EXPECT_EQ (processor.externalInstance->getActiveEditor(), nullptr);
}

TEST (PluginWindow, DestroyingTheProcessorFirstDeletesTheInstrumentsEditorBeforeTheInstrument)
{
    auto processor =
        std::make_unique<BassProcessor> (true, true, juce::String(), Tone::externalInstrument, 0, 40, nullptr, false);
    processor->externalInstance = sineInstrument();
    ASSERT_NE (processor->externalInstance, nullptr);
    WindowOwner owner (processor.get());
    owner.open();
    ASSERT_NE (owner.externalPluginWindow->getContentComponent(), nullptr);

    // The owner's raw pointer is cleared first so nothing reaches the processor after it is freed.
    owner.pluginOwner = nullptr;
    processor.reset();

    // The processor's destruction is expected to have taken the editor out of the window, which is
    // still open but empty.
    EXPECT_EQ (owner.externalPluginWindow->getContentComponent(), nullptr);
    // Synchronous notification, so the listener resets the window before the next check.
    owner.toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (owner.externalPluginWindow, nullptr);
}

TEST (PluginWindow, DestroyingTheWindowOwnerFirstClosesTheWindowAndLeavesTheInstrumentPlaying)
{
    BassProcessor processor (true, true, {}, Tone::externalInstrument, 0, 40, nullptr, false);
    processor.externalInstance = sineInstrument();
    ASSERT_NE (processor.externalInstance, nullptr);

    {
        WindowOwner owner (&processor);
        owner.open();
    }

    // With the owner gone the instrument stays alive without an editor, and no desktop window
    // carries the editor window's title prefix.
    EXPECT_EQ (processor.externalInstance->getActiveEditor(), nullptr);
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        EXPECT_FALSE (juce::Desktop::getInstance().getComponent (i)->getName().startsWith ("Plugin Editor"));
}
} // namespace
