// The external instrument in the running application: choosing one while
// another plays, the "PLUGIN EDITOR" toggle and the "Plugin Editor" window,
// what a choice that fails leaves, and the instrument kept across a shutdown
// and a new start (its identifier in the settings, its state in the side
// file). The instruments are real: Kars, JX10 and the project's VST3 sine.

#include "AppTestSupport.h"

#include "tests/support/StubbedProcessor.h"
#include "tests/support/TestInstruments.h"

#include "hosting/ExternalInstrumentLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace fondline;

namespace
{
// Returns the first entry of testInstruments whose label matches; an unknown label throws
// logic_error, so a mistyped test parameter fails the test loudly instead of being taken as "not
// installed".
const Instrument& instrumentNamed (const std::string& label)
{
    for (const auto& instrument : testInstruments)
        if (label == instrument.label)
            return instrument;
    throw std::logic_error ("no test instrument " + label);
}

// Turns the loader's null result and error text into a runtime_error carrying that text, so a test
// that needs an instance outside the application stops with the loader's reason.
std::unique_ptr<juce::AudioPluginInstance> createExternalInstrumentOrFail (const juce::String& identifier)
{
    juce::String error;
    auto instrument = createExternalInstrument (identifier, error);
    if (instrument == nullptr)
        throw std::runtime_error (error.toStdString());
    return instrument;
}

// Largest absolute sample over both channels of the driver's last block, 0 when every sample is 0;
// for example a left sample of -0.4 and a right sample of 0.3 give 0.4.
float peakOf (const PlayerDriver& driver)
{
    float peak = 0.0f;
    for (const auto* channel : { &driver.left, &driver.right })
        for (const float sample : *channel)
            peak = std::max (peak, std::abs (sample));
    return peak;
}

// Each test drives a whole TestApplication in a temporary home; start and quit may be called
// several times in one test to model a shutdown and a new start. Members are built in declaration
// order and freed in reverse, so the GUI initialiser outlives the home and the application.
struct ExternalInstrumentTest : ::testing::Test
{
    void start()
    {
        // A fresh application each time, so a second start reads only what the first one left in
        // the settings and the side file.
        app = std::make_unique<TestApplication>();
        app->initialise ({});
    }

    void quit()
    {
        // The driver was made from this application's player, so it is dropped before the
        // application shuts down and is freed.
        driver.reset();
        app->shutdown();
        app.reset();
    }

    // Tests that already called quit leave app null and skip this; a test that stops early, for
    // example on a failed ASSERT, still shuts its application down.
    ~ExternalInstrumentTest() override
    {
        if (app != nullptr)
            quit();
    }

    // Dereferenced without a check: only valid between start and quit.
    StandaloneBassProcessor& processor() { return *app->getProcessor(); }

    // Throws rather than returning null when the processor's active editor is missing or of
    // another type, so later calls never touch a null editor.
    BassEditor& editor()
    {
        auto* editor = dynamic_cast<BassEditor*> (processor().getActiveEditor());
        if (editor == nullptr)
            throw std::logic_error ("the application shows no BassEditor");
        return *editor;
    }

    // Marks the test skipped with the reason absentReason gives when the instrument is not found
    // on this machine.
    void skipUnlessInstalled (const Instrument& instrument)
    {
        if (! isInstalled (instrument))
            GTEST_SKIP() << absentReason (instrument);
    }

    /** Starts the audio: the player prepares the processor at 48 kHz. */
    void startAudio() { driver = std::make_unique<PlayerDriver> (app->getPlayer()); }

    // Sends the message through the player's MIDI input callback with no source device, stamped
    // with the current time, as a keyboard would.
    void play (const juce::MidiMessage& message)
    {
        app->getPlayer().handleIncomingMidiMessage (nullptr, stampedNow (message));
    }

    /** The loudest sample of the next blocks. Keeps count of the bass notes
        sent to the instrument in place, which each note-off ends. */
    float blocks (int count)
    {
        // Processes count blocks through the driver and returns the loudest sample seen in any of
        // them, so one loud block among twenty is enough to pass an audible check.
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            driver->block();
            peak = std::max (peak, peakOf (*driver));
        }
        return peak;
    }

    // Scans every top-level component by its name prefix instead of asking the editor, so a window
    // the editor no longer points to would still be found.
    bool windowIsOnTheDesktop() const
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Desktop::getInstance().getComponent (i)->getName().startsWith ("Plugin Editor"))
                return true;
        return false;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryHome home;
    std::unique_ptr<TestApplication> app;
    std::unique_ptr<PlayerDriver> driver;
};

/** Passes everything to the instrument it wraps and counts the notes it was
    sent that no note-off has ended yet. */
class NoteCounter : public StubbedProcessor<juce::AudioPluginInstance>
{
public:
    // The wrapper's only output bus has as many discrete channels as the wrapped instrument's
    // outputs, so buffers the host prepares fit the inner instrument.
    explicit NoteCounter (std::unique_ptr<juce::AudioPluginInstance> instrument)
        : StubbedProcessor (BusesProperties().withOutput (
            "Output", juce::AudioChannelSet::discreteChannels (instrument->getTotalNumOutputChannels()), true)),
          inner (std::move (instrument))
    {
    }

    // Counts before passing the events on, so the count covers exactly what the wrapped instrument
    // received. A note-on with velocity 0 is taken as a note-off by JUCE, and a note-off while the
    // count is 0 is ignored, so the count never goes negative.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (const auto event : midi)
        {
            const auto message = event.getMessage();
            if (message.isNoteOn())
                ++sounding;
            else if (message.isNoteOff() && sounding > 0)
                --sounding;
        }
        inner->processBlock (buffer, midi);
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override { inner->fillInPluginDescription (d); }
    const juce::String getName() const override { return inner->getName(); }
    void prepareToPlay (double rate, int samples) override { inner->prepareToPlay (rate, samples); }
    void releaseResources() override { inner->releaseResources(); }
    using juce::AudioPluginInstance::processBlock;
    // Claims MIDI input whatever the wrapped instrument reports, so the host always sends the
    // notes through.
    bool acceptsMidi() const override { return true; }
    void getStateInformation (juce::MemoryBlock& data) override { inner->getStateInformation (data); }
    void setStateInformation (const void* data, int size) override { inner->setStateInformation (data, size); }

    // Owns the wrapped instrument; every forwarded call goes to it.
    std::unique_ptr<juce::AudioPluginInstance> inner;
    // Notes on minus notes off since this wrapper was installed.
    int sounding = 0;
};

/** A blink of silence must not count: a bass note sounding stays above this
    for a whole block. */
constexpr float audible = 1.0e-3f;
/** What is left once every note has ended and the instrument's tail is over. */
constexpr float silent = 1.0e-5f;
/** Blocks of 512 samples at 48 kHz to let a released note's tail end: 3.2 s. */
constexpr int tailBlocks = 300;
} // namespace

//==============================================================================
struct Swap
{
    // Labels of entries in testInstruments, looked up with instrumentNamed.
    const char* from;
    const char* to;
};

// Used by GoogleTest when printing the parameter in failure output; gives the same "FromToTo" text
// as the name generator below.
void PrintTo (const Swap& swap, std::ostream* out)
{
    *out << swap.from << "To" << swap.to;
}

class SwapWhilePlaying : public ExternalInstrumentTest, public ::testing::WithParamInterface<Swap>
{
};

// Four swaps between the test instruments; the lambda joins the two labels with "To" to name each
// case, for example KarsLv2ToMdaJx10Lv2.
INSTANTIATE_TEST_SUITE_P (Instruments, SwapWhilePlaying,
                          ::testing::Values (Swap { "KarsLv2", "MdaJx10Lv2" }, Swap { "MdaJx10Lv2", "TestSineVst3" },
                                             Swap { "TestSineVst3", "KarsVst2" }, Swap { "KarsVst2", "TestSineVst3" }),
                          [] (const auto& test) { return std::string (test.param.from) + "To" + test.param.to; });

// Both instruments must be installed before the application starts; the audio runs from startAudio
// on, so every choice below is made while blocks are being processed.
TEST_P (SwapWhilePlaying, TheNewInstrumentIsPreparedPlaysTheNextKeysAndNoNoteHangs)
{
    const auto& from = instrumentNamed (GetParam().from);
    const auto& to = instrumentNamed (GetParam().to);
    skipUnlessInstalled (from);
    skipUnlessInstalled (to);

    start();
    startAudio();
    ASSERT_TRUE (editor().chooseExternalInstrument (from.identifier));
    blocks (1); // the tone changes at the end of the next block
    EXPECT_EQ (processor().currentTone(), Tone::externalInstrument);

    play (juce::MidiMessage::noteOn (1, 60, (uint8_t)100));
    // Twenty blocks keep the key held long enough for a slow attack to pass the audible threshold.
    EXPECT_GT (blocks (20), audible) << from.label << " plays the held key";

    // Chosen while the key is held and the first instrument sounds.
    ASSERT_TRUE (editor().chooseExternalInstrument (to.identifier));
    // The stored identifier follows the new choice at once, and the player must be pointing at the
    // application's processor again after the swap.
    EXPECT_EQ (processor().externalPluginPath, to.identifier);
    EXPECT_EQ (app->getPlayer().getCurrentProcessor(), &processor()) << "attached again after the swap";
    // Watched from here on, through the same swap.
    auto counter = std::make_unique<NoteCounter> (processor().installExternalInstrument (nullptr, to.identifier));
    // The reference is taken before the move, since counter is empty afterwards and the processor
    // owns the wrapper.
    auto& notes = *counter;
    processor().installExternalInstrument (std::move (counter), to.identifier);
    blocks (5);

    play (juce::MidiMessage::noteOff (1, 60));
    // tailBlocks of 512 samples at 48 kHz is 3.2 s, so the released note's tail has ended before
    // silence is measured.
    blocks (tailBlocks);
    EXPECT_LT (blocks (10), silent) << "nothing hangs after the key is up";

    // The note-off for 60 reached the counter while it stood at 0 and was ignored, so this note-on
    // brings it to exactly 1.
    play (juce::MidiMessage::noteOn (1, 57, (uint8_t)100));
    EXPECT_GT (blocks (20), audible) << to.label << " plays the next key";
    EXPECT_EQ (notes.sounding, 1);
    play (juce::MidiMessage::noteOff (1, 57));
    blocks (2);
    EXPECT_EQ (notes.sounding, 0) << "every note the new instrument was sent is ended";
    // Only an instrument marked deterministic and with an editor is expected to be silent one
    // block after its last note-off.
    if (to.deterministic && to.hasEditor)
    {
        // The sine is silent as soon as its note ends.
        EXPECT_LT (blocks (1), silent);
    }
}

//==============================================================================
class InstrumentEditorWindow : public ExternalInstrumentTest, public ::testing::WithParamInterface<const char*>
{
};

// One instrument with its own editor and one without, chosen by the hasEditor branch below.
INSTANTIATE_TEST_SUITE_P (Instruments, InstrumentEditorWindow, ::testing::Values ("TestSineVst3", "MdaJx10Lv2"),
                          [] (const auto& test) { return std::string (test.param); });

// The window is opened and closed twice on the same loaded instrument, once with Escape and once
// with the close button.
TEST_P (InstrumentEditorWindow, TheToggleOpensItAndEscapeOrTheCloseButtonCloseItAndSwitchTheToggleOff)
{
    const auto& instrument = instrumentNamed (GetParam());
    skipUnlessInstalled (instrument);
    start();
    auto& toggle = *editor().pluginEditorButton;
    // The toggle is hidden while no external instrument is loaded.
    EXPECT_FALSE (toggle.isVisible()) << "no instrument yet";

    ASSERT_TRUE (editor().chooseExternalInstrument (instrument.identifier));
    EXPECT_TRUE (toggle.isVisible());
    EXPECT_FALSE (toggle.getToggleState());

    for (const bool byEscape : { true, false })
    {
        SCOPED_TRACE (byEscape ? "Escape" : "close button");
        // A synchronous notification makes the editor open the window before this call returns, so
        // the pointer can be checked at once.
        toggle.setToggleState (true, juce::sendNotificationSync);
        auto* window = editor().externalPluginWindow.get();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isOnDesktop());
        EXPECT_EQ (window->getName(), "Plugin Editor: " + processor().externalInstance->getName());
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // Only the window's top-left corner has to fall inside the primary display's user area.
        EXPECT_TRUE (screen.contains (window->getScreenBounds().getTopLeft())) << window->getScreenBounds().toString();
        EXPECT_TRUE (windowIsOnTheDesktop());
        auto* content = window->getContentComponent();
        ASSERT_NE (content, nullptr);
        if (instrument.hasEditor)
            EXPECT_EQ (content, processor().externalInstance->getActiveEditor()) << "the instrument's own editor";
        else
            EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (content), nullptr)
                << "an instrument without an editor shows its parameters";

        // keyPressed returning true means the window handled Escape itself.
        if (byEscape)
            EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            window->closeButtonPressed();

        // Closing the window by either path destroys it, takes it off the desktop, releases the
        // instrument's editor and switches the toggle off while leaving it visible.
        EXPECT_EQ (editor().externalPluginWindow, nullptr);
        EXPECT_FALSE (windowIsOnTheDesktop());
        EXPECT_FALSE (toggle.getToggleState());
        EXPECT_TRUE (toggle.isVisible());
        EXPECT_EQ (processor().externalInstance->getActiveEditor(), nullptr);
    }
}

// A second choice made while the first instrument's window is open must close that window and
// leave the toggle visible but off.
TEST_F (ExternalInstrumentTest, ChoosingASecondInstrumentClosesTheFirstsWindowAndShowsTheToggleOff)
{
    const auto& first = instrumentNamed ("TestSineVst3");
    const auto& second = instrumentNamed ("MdaJx10Lv2");
    skipUnlessInstalled (first);
    skipUnlessInstalled (second);
    start();
    startAudio();
    ASSERT_TRUE (editor().chooseExternalInstrument (first.identifier));
    // The tone box names the instance that actually loaded, not the identifier.
    EXPECT_EQ (editor().toneBox->getText(), "External Plugin: " + processor().externalInstance->getName());
    editor().pluginEditorButton->setToggleState (true, juce::sendNotificationSync);
    ASSERT_NE (editor().externalPluginWindow, nullptr);

    ASSERT_TRUE (editor().chooseExternalInstrument (second.identifier));
    EXPECT_EQ (editor().toneBox->getText(), "External Plugin: " + processor().externalInstance->getName())
        << "the box names the instrument that plays";

    EXPECT_EQ (editor().externalPluginWindow, nullptr);
    EXPECT_FALSE (windowIsOnTheDesktop());
    EXPECT_FALSE (editor().pluginEditorButton->getToggleState());
    EXPECT_TRUE (editor().pluginEditorButton->isVisible());
    EXPECT_EQ (processor().externalPluginPath, second.identifier);
    // The audio keeps running after the swap.
    blocks (2);
}

// Choosing a built-in tone closes the window and hides the toggle but keeps the external instance
// loaded; choosing "External Plugin" again reuses it without opening the chooser.
TEST_F (ExternalInstrumentTest, ABuiltInToneClosesTheWindowAndHidesTheToggleAndExternalPluginReusesTheInstrument)
{
    const auto& sine = instrumentNamed ("TestSineVst3");
    skipUnlessInstalled (sine);
    start();
    ASSERT_TRUE (editor().chooseExternalInstrument (sine.identifier));
    auto* instrument = processor().externalInstance.get();
    editor().pluginEditorButton->setToggleState (true, juce::sendNotificationSync);
    int chooserOpened = 0;
    // The chooser is replaced by a counter, so no dialog opens and each request is counted.
    editor().openInstrumentChooser = [&] (BassEditor&) { ++chooserOpened; };

    // Selecting id 1 with a synchronous notification switches to a built-in tone immediately.
    editor().toneBox->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (editor().externalPluginWindow, nullptr);
    EXPECT_FALSE (editor().pluginEditorButton->isVisible());
    EXPECT_EQ (processor().externalInstance.get(), instrument);

    editor().toneBox->setSelectedId (BassEditor::externalPluginId, juce::sendNotificationSync);
    // Running the message loop for 20 ms gives an asynchronously posted chooser request the chance
    // to run, so a count of 0 shows none was posted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (chooserOpened, 0) << "the loaded instrument is used again";
    EXPECT_EQ (processor().externalInstance.get(), instrument);
    EXPECT_TRUE (editor().pluginEditorButton->isVisible());
    EXPECT_EQ (processor().currentTone(), Tone::externalInstrument);
}

// With no instrument loaded, picking "External Plugin" opens the chooser, and a failed or
// cancelled choice leaves the box showing the built-in tone.
TEST_F (ExternalInstrumentTest, TheMenuItemOpensTheChooserAndACancelledChoiceShowsTheToneThatPlays)
{
    start();
    int chooserOpened = 0;
    editor().openInstrumentChooser = [&] (BassEditor&) { ++chooserOpened; };

    editor().SetToneIsExternalPlugin();
    EXPECT_EQ (editor().toneBox->getSelectedId(), BassEditor::externalPluginId);
    // The chooser opens asynchronously, so the count is checked only after the message loop has
    // run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (chooserOpened, 1);
    EXPECT_EQ (processor().currentTone(), Tone::builtInSynthesizer) << "nothing chosen yet";

    // An identifier no loader knows makes the choice fail; the box then shows the built-in tone
    // again.
    EXPECT_FALSE (editor().chooseExternalInstrument ("urn:fondline:no-such-instrument"));
    EXPECT_EQ (editor().toneBox->getText(), "Heavy Bass Guitar") << "the box shows what still plays";
    EXPECT_EQ (processor().currentTone(), Tone::builtInSynthesizer);
}

//==============================================================================
TEST_F (ExternalInstrumentTest, AChoiceThatFailsChangesNothingAndSaysWhyInOneLine)
{
    // Sets up paths that are not instruments, then checks that choosing each one fails without
    // disturbing the instrument in place.
    const auto& sine = instrumentNamed ("TestSineVst3");
    skipUnlessInstalled (sine);

    const auto folder = home.folder.getChildFile ("not-plugins");
    // An empty directory whose name ends in .vst3.
    folder.getChildFile ("Empty.vst3").createDirectory();
    folder.getChildFile ("notes.txt").replaceWithText ("not a plug-in");
    // A file that starts like an ELF header with 0x7f and "ELF" and holds nothing more.
    folder.getChildFile ("garbage.so")
        .replaceWithText ("\x7f"
                          "ELF but nothing else");
    // A real shared library with no plug-in entry point.
    juce::File ("/usr/lib/x86_64-linux-gnu/libz.so.1").copyFileTo (folder.getChildFile ("libz.so"));

    start();
    startAudio();
    ASSERT_TRUE (editor().chooseExternalInstrument (sine.identifier));
    auto* instrument = processor().externalInstance.get();

    // Six bad identifiers: a text file, the empty bundle, the fake library, a real library, a file
    // that does not exist, and with the empty name the folder itself.
    for (const auto* name : { "notes.txt", "Empty.vst3", "garbage.so", "libz.so", "missing.so", "" })
    {
        // An empty name stands for the folder's own path.
        const auto identifier =
            juce::String (name).isEmpty() ? folder.getFullPathName() : folder.getChildFile (name).getFullPathName();
        SCOPED_TRACE (identifier);
        EXPECT_FALSE (editor().chooseExternalInstrument (identifier));
        // After each failure the same instance and identifier stay in place.
        EXPECT_EQ (processor().externalInstance.get(), instrument);
        EXPECT_EQ (processor().externalPluginPath, sine.identifier);
        EXPECT_TRUE (editor().instrumentMessage.isVisible());
        EXPECT_TRUE (editor().instrumentMessage.getText().isNotEmpty());
        // The message shown must be a single line: no carriage return or line feed.
        EXPECT_FALSE (editor().instrumentMessage.getText().containsAnyOf ("\r\n"));
        // One block after each failure shows the audio still runs.
        blocks (1);
    }

    // A failed choice followed by a good one hides the message again.
    EXPECT_FALSE (editor().chooseExternalInstrument ("urn:fondline:no-such-instrument"));
    EXPECT_TRUE (editor().chooseExternalInstrument (sine.identifier));
    EXPECT_FALSE (editor().instrumentMessage.isVisible()) << "a good choice clears the message";
}

//==============================================================================
namespace
{
/** An instrument with nothing to keep: its state is empty. */
struct StatelessInstrument : NoteCounter
{
    using NoteCounter::NoteCounter;
    // Whatever the wrapped instrument would report, the state handed out is empty.
    void getStateInformation (juce::MemoryBlock& data) override { data.reset(); }
};

// Asks the instrument for its state into a new, empty block.
juce::MemoryBlock stateOf (juce::AudioPluginInstance& instrument)
{
    juce::MemoryBlock state;
    instrument.getStateInformation (state);
    return state;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The side file's path as the application itself computes it.
const juce::File sideFile()
{
    return ApplicationShellWithInstrument::GetExternalPluginStateInformationFile();
}
} // namespace

TEST_F (ExternalInstrumentTest, TheSideFileLivesBesideTheSettingsFile)
{
    // The side file has a fixed name in the same folder as the settings file.
    EXPECT_EQ (sideFile(), home.settingsFile().getSiblingFile ("Fondline_external_plugin_state_information"));
}

// The state saved at quit must be the exact bytes the instrument reported, and the next start must
// hand the edited bytes to a new instance.
TEST_F (ExternalInstrumentTest, QuittingWithAnInstrumentKeepsItsStateAndTheNextStartHandsItExactlyThoseBytes)
{
    const auto& jx10 = instrumentNamed ("MdaJx10Lv2");
    skipUnlessInstalled (jx10);

    start();
    ASSERT_TRUE (editor().chooseExternalInstrument (jx10.identifier));
    // The state is taken before quit, from the instance the choice loaded.
    const auto saved = stateOf (*processor().externalInstance);
    quit();

    EXPECT_EQ (home.readSettings()["externalPluginPath"], jx10.identifier);
    EXPECT_EQ (home.readSettings()["toneIsMidiOut"], "2");
    EXPECT_EQ (contentsOf (sideFile()), saved);
    // No file whose name contains "temp" may remain in the folder after the side file is written.
    EXPECT_EQ (sideFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*temp*"), 0)
        << "no temporary file left behind";

    // The glide of the saved preset changed, so the instrument shows whether
    // it was handed these bytes.
    const auto glide = juce::String ("lv2:symbol \"glide\" ;\n\t\tpset:value ");
    // The side file is read as text, and glide's stored value is changed from 0.30000001 to 0.125
    // before the next start; if the new instance shows 0.125, it was given these bytes.
    auto text = sideFile().loadFileAsString();
    ASSERT_TRUE (text.contains (glide + "0.30000001"));
    text = text.replace (glide + "0.30000001", glide + "0.125");
    ASSERT_TRUE (sideFile().replaceWithText (text));

    start();
    ASSERT_NE (processor().externalInstance, nullptr);
    EXPECT_EQ (processor().externalPluginPath, jx10.identifier);
    // The name check on the next line guards the index: parameter 3 must be Glide for the value
    // check to mean anything.
    auto* parameter = processor().externalInstance->getParameters()[3];
    EXPECT_EQ (parameter->getName (32), "Glide");
    // 0.125 is exact in float, so a tolerance of 1e-6 only absorbs rounding in the instrument's
    // own conversion.
    EXPECT_NEAR (parameter->getValue(), 0.125f, 1.0e-6f);
    EXPECT_EQ (editor().toneBox->getSelectedId(), BassEditor::externalPluginId);
    EXPECT_EQ (editor().toneBox->getText(), "External Plugin: " + processor().externalInstance->getName());
    EXPECT_TRUE (editor().pluginEditorButton->isVisible());
    EXPECT_FALSE (editor().pluginEditorButton->getToggleState());
    EXPECT_FALSE (editor().instrumentMessage.isVisible());
}

// The side file is written before any start, so its folder is created here.
TEST_F (ExternalInstrumentTest, AnInstrumentWithEmptyStateLeavesNoSideFileAndNoInstrumentLeavesItUntouched)
{
    const auto& sine = instrumentNamed ("TestSineVst3");
    skipUnlessInstalled (sine);
    sideFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (sideFile().replaceWithText ("kept from an earlier run"));

    // No instrument: neither the side file nor the key is touched.
    juce::StringPairArray values;
    values.set ("externalPluginPath", "/somewhere/Earlier.so");
    home.writeSettings (values);
    start();
    quit();
    EXPECT_EQ (sideFile().loadFileAsString(), "kept from an earlier run");
    EXPECT_EQ (home.readSettings()["externalPluginPath"], "/somewhere/Earlier.so");

    start();
    // The instance is made outside the application and wrapped so that it reports an empty state;
    // quitting with it removes the existing side file and stores the sine's identifier.
    auto instrument = createExternalInstrumentOrFail (sine.identifier);
    processor().installExternalInstrument (std::make_unique<StatelessInstrument> (std::move (instrument)),
                                           sine.identifier);
    quit();
    EXPECT_FALSE (sideFile().exists());
    EXPECT_EQ (home.readSettings()["externalPluginPath"], sine.identifier);
}

// The settings name an instrument that no longer loads: the start must come up with none, say
// which file failed, open the chooser, and keep both the identifier and the side file for later.
TEST_F (ExternalInstrumentTest, ASavedInstrumentThatNoLongerLoadsStartsWithNoneAndSaysSo)
{
    sideFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (sideFile().replaceWithText ("state of the lost instrument"));
    juce::StringPairArray values;
    values.set ("toneIsMidiOut", "2");
    values.set ("externalPluginPath", "/usr/lib/vst/Uninstalled-vst.so");
    home.writeSettings (values);

    start();
    int chooserOpened = 0;
    editor().openInstrumentChooser = [&] (BassEditor&) { ++chooserOpened; };
    // The chooser is replaced before the message loop runs, so the request posted during start is
    // counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor().externalInstance, nullptr);
    EXPECT_TRUE (processor().externalPluginPath.isEmpty());
    EXPECT_TRUE (editor().instrumentMessage.isVisible());
    EXPECT_TRUE (editor().instrumentMessage.getText().contains ("Uninstalled-vst.so"));
    EXPECT_EQ (chooserOpened, 1) << "the chooser offers another";
    EXPECT_FALSE (editor().pluginEditorButton->isVisible());
    // Two blocks with no instrument loaded show the audio runs without one.
    startAudio();
    blocks (2);
    quit();

    // Kept for when the instrument is back.
    EXPECT_EQ (sideFile().loadFileAsString(), "state of the lost instrument");
    EXPECT_EQ (home.readSettings()["externalPluginPath"], "/usr/lib/vst/Uninstalled-vst.so");
}

TEST_F (ExternalInstrumentTest, ATruncatedEmptyOrGarbageSideFileStillLoadsTheInstrument)
{
    const auto& jx10 = instrumentNamed ("MdaJx10Lv2");
    const auto& kars = instrumentNamed ("KarsVst2");
    skipUnlessInstalled (jx10);
    skipUnlessInstalled (kars);

    // A fixed seed gives the same 4096 random bytes on every run.
    juce::Random random (14);
    juce::MemoryBlock garbage (4096);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = static_cast<char> (random.nextInt (256));

    for (const auto* instrument : { &jx10, &kars })
    {
        // A valid state taken from a fresh instance made outside the application; half of its
        // bytes give the truncated case.
        auto good = stateOf (*createExternalInstrumentOrFail (instrument->identifier));
        const juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

        // Each instrument meets three side files, one start and quit each: six starts in all.
        for (const auto& [name, bytes] :
             { std::pair { "truncated", truncated }, std::pair { "empty", juce::MemoryBlock() },
               std::pair { "garbage", garbage } })
        {
            SCOPED_TRACE (juce::String (instrument->label) + ", " + name + " side file");
            juce::StringPairArray values;
            values.set ("toneIsMidiOut", "2");
            values.set ("externalPluginPath", instrument->identifier);
            home.writeSettings (values);
            // The settings and side file are rewritten before each start, since the quit before it
            // overwrote them.
            ASSERT_TRUE (sideFile().replaceWithData (bytes.getData(), bytes.getSize()));

            start();
            EXPECT_NE (processor().externalInstance, nullptr);
            EXPECT_EQ (processor().externalPluginPath, instrument->identifier);
            startAudio();
            // A note played for ten blocks exercises the instance that was handed the damaged
            // state.
            play (juce::MidiMessage::noteOn (1, 60, (uint8_t)100));
            blocks (10);
            quit();
        }
    }
}

// A plain file takes the settings folder's name, so neither the settings nor the side file can be
// written there; quitting must still finish.
TEST_F (ExternalInstrumentTest, ASideFileThatCannotBeWrittenIsNotFatal)
{
    const auto& sine = instrumentNamed ("TestSineVst3");
    skipUnlessInstalled (sine);
    // The settings folder's name is taken by a file, so nothing can be written there.
    ASSERT_TRUE (home.folder.getChildFile (".Fondline").replaceWithText ("in the way"));

    start();
    ASSERT_TRUE (editor().chooseExternalInstrument (sine.identifier));
    quit();

    // The file in the way keeps its contents.
    EXPECT_EQ (home.folder.getChildFile (".Fondline").loadFileAsString(), "in the way");
}

TEST_F (ExternalInstrumentTest, QuittingWithTheInstrumentsWindowOpenClosesItFirst)
{
    const auto& sine = instrumentNamed ("TestSineVst3");
    skipUnlessInstalled (sine);
    start();
    startAudio();
    ASSERT_TRUE (editor().chooseExternalInstrument (sine.identifier));
    editor().pluginEditorButton->setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (windowIsOnTheDesktop());

    // Quitting with the instrument's window open must take it off the desktop.
    quit();

    EXPECT_FALSE (windowIsOnTheDesktop());
}
