// No note left sounding in the running application: whatever changes (the
// editor's controls, the menu, the MIDI-in filter window, the MIDI Out window,
// a restored state, quitting), every sink it stops feeding gets its ends: the
// synthesizer's voice, the hosted instrument and each MIDI output, on the
// channel each note went out on.

#include "AppTestSupport.h"

#include "app/MainWindow.h"
#include "app/MidiInFilterComponent.h"

#include "engine/readAndWriteDataChunk.h"

#include "tests/support/CountingInstrument.h"
#include "tests/support/MidiEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <thread>

using namespace fondline;

using namespace MidiEvents;

namespace
{
/** A MIDI output that keeps a ledger of what it is sent, and whether an All
    Notes Off came on each channel. */
struct RecordingOutput : MidiOutputDevice
{
    // Keeps references, not copies: every message lands in a ledger and a channel set that the
    // fixture owns, and the tests read those after the application has sent to this output.
    RecordingOutput (NoteLedger& ledgerToFill, std::set<int>& allNotesOffChannels)
        : ledger (ledgerToFill), allNotesOff (allNotesOffChannels)
    {
    }

    // Every message goes to the ledger, All Notes Off included; the set also records the channel
    // of each All Notes Off, so a test can require exactly {1} and not just some channel.
    void sendMessageNow (const juce::MidiMessage& message) override
    {
        ledger.take (message);
        if (message.isAllNotesOff())
            allNotesOff.insert (message.getChannel());
    }

    NoteLedger& ledger;
    std::set<int>& allNotesOff;
};

// Tone-box ids of two built-in tones, picked alongside BassEditor's midiOutputId and
// externalPluginId; heavyBassGuitarId is also the tone each random seed returns to before the next
// one starts.
constexpr int bassGuitarId = 35;
constexpr int heavyBassGuitarId = 66;

/** The application started with two recording MIDI outputs, the counting
    instrument loaded and the audio running block by block. */
struct NoteEndingTest : ::testing::Test
{
    // The order decides what the tests observe. The application is initialised, both MIDI output
    // slots are exchanged for recording ones and the counting instrument is installed, all before
    // the driver exists, so every driven block already feeds the recording sinks.
    NoteEndingTest()
    {
        app.initialise ({});
        app.midiOut.exchange (app.midiOut.bass, std::make_unique<RecordingOutput> (bassOut, bassAllNotesOff));
        app.midiOut.exchange (app.midiOut.otherNotes, std::make_unique<RecordingOutput> (keysOut, keysAllNotesOff));
        // The processor takes ownership through the unique_ptr; the fixture keeps the raw
        // instrument pointer only to read its ledger and never deletes it.
        processor().installExternalInstrument (std::unique_ptr<juce::AudioPluginInstance> (instrument),
                                               "counting instrument");
        driver = std::make_unique<PlayerDriver> (app.getPlayer());
    }

    ~NoteEndingTest() override { quit(); }

    // Idempotent through running: after a test has called it, the destructor's second call does
    // nothing. The driver is released before shutdown, so it drives no further block.
    void quit()
    {
        if (running)
        {
            driver.reset();
            app.shutdown();
            running = false;
        }
    }

    StandaloneBassProcessor& processor() { return *app.getProcessor(); }

    // The dynamic_cast result is dereferenced unchecked, so this requires an open active editor
    // that is a BassEditor.
    BassEditor& editor() { return *dynamic_cast<BassEditor*> (processor().getActiveEditor()); }

    MidiInFilterComponent& filterWindow()
    {
        return *dynamic_cast<MidiInFilterComponent*> (app.window().midiInFilterWindow.getContentComponent());
    }

    // Searches only the direct children of the MIDI Out window's content for a combo box with this
    // component name; an unknown name throws std::logic_error, which fails the calling test.
    juce::ComboBox& midiOutChannelBox (const juce::String& name)
    {
        auto& window = dynamic_cast<FondlineStandAloneApplication::FondlineMainWindow&> (app.window());
        for (auto* child : window.midiOutSelectorWindow.getContentComponent()->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getName() == name)
                return *box;
        throw std::logic_error ("no box " + name.toStdString());
    }

    /** As the device manager hands a message on: to the router, then to the player. */
    void play (const juce::MidiMessage& message)
    {
        app.midiProcessor->handleIncomingMidiMessage (nullptr, message);
        // The player gets the message stamped with the current time because it places messages
        // within a block by when they arrived; the router gets the message unchanged.
        app.getPlayer().handleIncomingMidiMessage (nullptr, stampedNow (message));
    }

    void blocks (int count)
    {
        for (int i = 0; i < count; ++i)
            driver->block();
    }

    // Sets the tone synchronously, then drives one block, since a settings change on the processor
    // is applied at the end of a block.
    void chooseTone (int id)
    {
        editor().toneBox->setSelectedId (id, juce::sendNotificationSync);
        blocks (1);
    }

    // On and Held both count as sounding, so a voice still in Held fails the silence checks.
    bool synthesizerVoiceSounds()
    {
        const auto state = processor().currentVoice.state;
        return state == voiceState::On || state == voiceState::Held;
    }

    // Checks all four sinks at once: nothing sounding in the instrument's ledger or either
    // output's ledger, no stray note-off counted in any of them, and a silent synthesizer voice.
    // On failure, describeSounding lists what still sounds and when labels the check.
    void expectEverySinkSilent (const std::string& when)
    {
        SCOPED_TRACE (when);
        EXPECT_EQ (instrument->ledger.soundingNotes(), 0) << instrument->ledger.describeSounding();
        EXPECT_EQ (bassOut.soundingNotes(), 0) << bassOut.describeSounding();
        EXPECT_EQ (keysOut.soundingNotes(), 0) << keysOut.describeSounding();
        EXPECT_EQ (instrument->ledger.strayNoteOffs, 0);
        EXPECT_EQ (bassOut.strayNoteOffs, 0);
        EXPECT_EQ (keysOut.strayNoteOffs, 0);
        EXPECT_FALSE (synthesizerVoiceSounds());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TemporaryHome home;
    TestApplication app;
    NoteLedger bassOut, keysOut;
    std::set<int> bassAllNotesOff, keysAllNotesOff;
    CountingInstrument* instrument = new CountingInstrument;
    std::unique_ptr<PlayerDriver> driver;
    bool running = true;
};
} // namespace

// The bool parameter is whether "do not release" is on while the keys are played.
class Quitting : public NoteEndingTest, public ::testing::WithParamInterface<bool>
{
};

INSTANTIATE_TEST_SUITE_P (DoNotRelease, Quitting, ::testing::Bool());

TEST_P (Quitting, EndsEveryNoteOnBothMidiOutputsLiftsThePedalAndSendsAllNotesOff)
{
    const bool doNotRelease = GetParam();
    // With the MIDI Output tone the bass notes go to the bass output, and the asserts below show
    // the pedal reaching the other-notes output.
    chooseTone (BassEditor::midiOutputId);
    if (doNotRelease)
    {
        editor().doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
        blocks (1);
    }
    play (pedal (true));
    play (noteOn (48, 100));
    play (noteOn (55, 90));
    // With "do not release" on, both keys go up and the pedal is lifted and pressed again, yet one
    // bass note still sounds, so quitting must end a note that no key holds.
    if (doNotRelease)
    {
        play (noteOff (48));
        play (noteOff (55));
        play (pedal (false));
        play (pedal (true));
    }
    // Two keys are down but only one note sounds on the bass output, in both parameter cases.
    ASSERT_EQ (bassOut.soundingNotes(), 1);
    ASSERT_TRUE (keysOut.anyPedalDown());

    // After the shutdown, each output must have its note ended, its pedal lifted and exactly one
    // All Notes Off, on channel 1.
    quit();
    EXPECT_EQ (bassOut.soundingNotes(), 0) << bassOut.describeSounding();
    EXPECT_EQ (keysOut.soundingNotes(), 0) << keysOut.describeSounding();
    EXPECT_FALSE (keysOut.anyPedalDown());
    EXPECT_EQ (bassAllNotesOff, std::set<int> { 1 });
    EXPECT_EQ (keysAllNotesOff, std::set<int> { 1 });
}

TEST_F (NoteEndingTest, QuittingWaitsForTheBlockThatEndsTheInstrumentsNote)
{
    chooseTone (BassEditor::externalPluginId);
    play (noteOn (48, 100));
    // One block carries the note-on to the instrument, which receives MIDI only inside blocks.
    blocks (1);
    ASSERT_EQ (instrument->ledger.soundingNotes(), 1);

    // The audio runs on while the application quits; it stops by itself
    // once a block has ended every note.
    const auto before = processor().finishedNoteOffBursts();
    // endEveryNoteAndWait blocks this thread while the second thread drives blocks. That loop
    // stops only once the burst count moves past before, so join returns after the block that
    // ended the note.
    std::thread audio (
        [this, before]
        {
            while (processor().finishedNoteOffBursts() == before)
                driver->block();
        });
    app.endEveryNoteAndWait (60000);
    audio.join();

    EXPECT_GT (processor().finishedNoteOffBursts(), before);
    EXPECT_EQ (instrument->ledger.soundingNotes(), 0);
}

TEST_F (NoteEndingTest, KeysANewMidiInFilterHidesEndOnEverySinkAndTheBassLineGoesOn)
{
    // Each tone sends notes to a different sink: the bass output, the instrument or the
    // synthesizer voice.
    for (const int tone : { BassEditor::midiOutputId, BassEditor::externalPluginId, heavyBassGuitarId })
    {
        SCOPED_TRACE (tone);
        chooseTone (tone);
        auto& filter = filterWindow();
        // The channel filter is turned off first so that the channel-2 keys reach the sinks.
        filter.channelButton.setToggleState (false, juce::sendNotificationSync);
        blocks (1);

        play (noteOn (48, 100, 2));
        play (noteOn (55, 100, 2));
        blocks (1);

        // Only channel 1 passes from now on: the held keys' note-offs never will.
        filter.channelBox.setSelectedId (1, juce::sendNotificationSync);
        // Turning the filter on for channel 1 must itself end the channel-2 notes, because their
        // note-offs below are filtered out.
        filter.channelButton.setToggleState (true, juce::sendNotificationSync);
        blocks (1);
        play (noteOff (48, 2));
        play (noteOff (55, 2));
        blocks (1);
        expectEverySinkSilent ("after the filter changed");

        // A channel-1 key afterwards must sound on whichever sink the tone uses, which shows the
        // engine still takes new notes after the forced ending.
        play (noteOn (60, 100, 1));
        blocks (1);
        EXPECT_TRUE (synthesizerVoiceSounds() || bassOut.soundingNotes() == 1
                     || instrument->ledger.soundingNotes() == 1)
            << "the bass line is not frozen";
        EXPECT_EQ (processor().currentVoice.note, 60);
        play (noteOff (60, 1));
        blocks (1);
        expectEverySinkSilent ("after the last key");
    }
}

TEST_F (NoteEndingTest, PanicEndsEveryNoteOnEverySinkTheKeptBassIncludedAndLiftsThePedal)
{
    // "Do not release" is set once and stays on for all three tones, so a bass note is kept after
    // its key goes up.
    editor().doNotReleaseButton->setToggleState (true, juce::sendNotificationSync);
    for (const int tone : { BassEditor::midiOutputId, BassEditor::externalPluginId, heavyBassGuitarId })
    {
        SCOPED_TRACE (tone);
        chooseTone (tone);
        // Key 48 goes up with the pedal down and 55 still held, which leaves both kept bass and a
        // pedal for Panic to clear.
        play (noteOn (48, 100));
        play (pedal (true));
        play (noteOn (55, 100));
        play (noteOff (48));
        blocks (1);

        // Command+'.' is looked up in the application's key mappings; keyPressed returns true only
        // if a mapping handled it.
        const auto panic = juce::KeyPress ('.', juce::ModifierKeys::commandModifier, 0);
        ASSERT_TRUE (app.getKeyMappings()->keyPressed (panic, &app.window()));
        blocks (1);
        expectEverySinkSilent ("after Panic");
        EXPECT_FALSE (keysOut.anyPedalDown());
        // Panic clears the processor's pedal flag but leaves the doNotRelease setting as it was.
        EXPECT_FALSE (processor().sustainPedalDown);
        EXPECT_TRUE (processor().currentSettings().doNotRelease) << "Panic changes no setting";

        // The real key-up and pedal-up that come after Panic must not count as stray note-offs or
        // sound anything again.
        play (noteOff (55));
        play (pedal (false));
        blocks (1);
        expectEverySinkSilent ("after the keys went up");
    }
}

//==============================================================================
namespace
{
/** A random performance with random user actions from every source. */
struct RandomSession
{
    // Seeded, so the seed named by the test's trace replays the same sequence of actions.
    RandomSession (NoteEndingTest& testToDrive, unsigned seed) : test (testToDrive), random (seed) {}

    // Both bounds are inclusive: pick (1, 2) yields 1 or 2.
    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }

    void step()
    {
        // Between two actions the editor's timer has shown what the engine holds.
        test.editor().showEngineState();

        // Sixteen equally likely cases: a key press has 3 chances in 16, a release 2 in 16, and
        // every other action 1 in 16.
        switch (pick (0, 15))
        {
            case 0:
            case 1:
            case 2:
                // Notes 28 to 90 on channel 1 or 2, with a velocity from 1 to 127 chosen in press.
                press (pick (28, 90), pick (1, 2));
                break;
            case 3:
            case 4:
                releaseOne();
                break;
            case 5:
                test.play (pedal (pick (0, 1) == 1, pick (1, 2)));
                break;
            case 6:
                test.play (controller (123, 0, pick (1, 2)));
                break;
            case 7:
                test.blocks (pick (1, 3));
                break;
            case 8:
                test.editor().octaveTransposeBox->setSelectedItemIndex (pick (0, 4), juce::sendNotificationSync);
                break;
            case 9:
                test.editor().lowestNoteBox->setSelectedItemIndex (pick (0, 18), juce::sendNotificationSync);
                break;
            case 10:
                test.editor().doNotReleaseButton->setToggleState (pick (0, 1) == 1, juce::sendNotificationSync);
                break;
            case 11:
            {
                // Four tones, so pick (0, 3) reaches every index.
                const int tones[] = { BassEditor::midiOutputId, BassEditor::externalPluginId, bassGuitarId,
                                      heavyBassGuitarId };
                test.editor().toneBox->setSelectedId (tones[pick (0, 3)], juce::sendNotificationSync);
                break;
            }
            case 12:
                // Selects the MIDI Out item of the window's menu, as a user choosing it would.
                test.app.window().menuItemSelected (MainWindow::midiOutItem, 0);
                break;
            case 13:
                changeFilter();
                break;
            case 14:
                // Picks one of the two channel boxes of the MIDI Out window and sets it to an id
                // from 1 to 3.
                test.midiOutChannelBox (pick (0, 1) == 0 ? "Channel Fondline Box" : "Channel No Fondline Box")
                    .setSelectedId (pick (1, 3), juce::sendNotificationSync);
                break;
            case 15:
                restoreState();
                break;
        }
    }

    void press (int note, int channel)
    {
        test.play (noteOn (note, pick (1, 127), channel));
        held[note] = channel;
    }

    void releaseOne()
    {
        // With no key held there is nothing to release, and the step does nothing.
        if (held.empty())
            return;
        auto it = held.begin();
        // An offset from 0 to size - 1 always lands on an element.
        std::advance (it, pick (0, static_cast<int> (held.size()) - 1));
        test.play (noteOff (it->first, it->second));
        held.erase (it);
    }

    void releaseEverything()
    {
        for (const auto& [note, channel] : held)
            test.play (noteOff (note, channel));
        held.clear();
        // The pedal goes up on both channels because earlier steps may have pressed it on either.
        for (const int channel : { 1, 2 })
            test.play (pedal (false, channel));
    }

    void changeFilter()
    {
        auto& filter = test.filterWindow();
        switch (pick (0, 3))
        {
            case 0:
                filter.channelButton.setToggleState (pick (0, 1) == 1, juce::sendNotificationSync);
                break;
            case 1:
                filter.channelBox.setSelectedId (pick (1, 2), juce::sendNotificationSync);
                break;
            case 2:
                filter.rangeButton.setToggleState (pick (0, 1) == 1, juce::sendNotificationSync);
                break;
            default:
            {
                // The maximum is drawn from low to 127, so the range's minimum never exceeds its
                // maximum.
                const int low = pick (0, 70);
                filter.rangeSlider.setMinAndMaxValues (low, pick (low, 127), juce::sendNotificationSync);
            }
        }
    }

    void restoreState()
    {
        const char* patches[] = { "Bass Guitar", "Heavy Bass Guitar" };
        const Tone tones[] = { Tone::builtInSynthesizer, Tone::midiOutput, Tone::externalInstrument };
        juce::MemoryBlock state;
        // The block holds the name, then the volume, then the settings: octave index 0 to 4,
        // lowest note 35 to 53, a tone and the "do not release" flag.
        writeDataChunkWithTextEdit (state, "PGNM", patches[pick (0, 1)]);
        writeFloatChunk (state, "VOLU", 0.5f);
        BassLineEngine::writeSettings (state, { pick (0, 4), pick (35, 53), tones[pick (0, 2)], pick (0, 1) == 1 });
        // The state is restored directly on the processor, without the editor, as a host would
        // restore it.
        test.processor().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    NoteEndingTest& test;
    std::mt19937 random;
    std::map<int, int> held; ///< note -> channel it was pressed on
};
} // namespace

TEST_F (NoteEndingTest, RandomPerformancesAndChangesFromEverySourceLeaveEverySinkBalanced)
{
    // Thirty seeds of 300 steps each share one application, so each seed starts from what the
    // previous one left, apart from the reset tone.
    for (unsigned seed = 1; seed <= 30; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        RandomSession session (*this, seed);
        for (int i = 0; i < 300; ++i)
            session.step();

        // Every key and the pedal up, "do not release" off: nothing may sound.
        session.releaseEverything();
        editor().showEngineState();
        // "Do not release" goes off so nothing is kept once the keys are up; two blocks carry the
        // releases and the setting change.
        editor().doNotReleaseButton->setToggleState (false, juce::sendNotificationSync);
        blocks (2);
        expectEverySinkSilent ("all keys up");

        // The application quits: nothing sounds and no pedal is down.
        app.endEveryNote();
        blocks (1);
        expectEverySinkSilent ("after quitting");
        EXPECT_FALSE (keysOut.anyPedalDown());

        // The next seed starts from the default tone, with nothing held.
        chooseTone (heavyBassGuitarId);
    }
}
