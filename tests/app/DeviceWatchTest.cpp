// Devices that come and go while the application runs: MIDI inputs plugged
// in and pulled out (a device list of the test's making), and the JACK
// server stopping and coming back.

#include "AppTestSupport.h"

#include "app/MainWindow.h"

#include "devices/MidiInputWatcher.h"

#include "tests/support/JackServer.h"
#include "tests/support/NoteLedger.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fondline;

namespace
{
juce::MidiDeviceInfo device (const char* name)
{
    // For example, device ("A") has the name "A" and the identifier "id-A".
    return { name, juce::String ("id-") + name };
}

/** A MIDI output that keeps a ledger of what it is sent. */
struct LedgerOutput : MidiOutputDevice
{
    // The ledger is held by reference, so it must outlive the output.
    explicit LedgerOutput (NoteLedger& ledgerToFill) : ledger (ledgerToFill) {}
    void sendMessageNow (const juce::MidiMessage& message) override { ledger.take (message); }
    NoteLedger& ledger;
};

// The names are joined by spaces in the order they were reported; an empty list gives "", as the
// step table writes it.
juce::String names (const std::vector<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray all;
    for (const auto& each : devices)
        all.add (each.name);
    return all.joinIntoString (" ");
}
} // namespace

TEST (MidiInputWatcher, ReportsEachDeviceThatCameOrWentOnce)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Array<juce::MidiDeviceInfo> present { device ("A"), device ("B") };
    std::vector<juce::MidiDeviceInfo> added, removed;
    // The last callback lists the devices present; checkNow compares that list with the one it saw
    // before and reports each difference.
    MidiInputWatcher watcher ([&] (const auto& info) { added.push_back (info); },
                              [&] (const auto& info) { removed.push_back (info); }, [&] { return present; });

    struct Step
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        const char* added;
        const char* removed;
    };
    // The order matters only in reports: in the fifth step, the removed devices come as "C A", the
    // order of the list before.
    const Step steps[] = {
        { { device ("A"), device ("B") }, "", "" },  // nothing changed
        { { device ("A") }, "", "B" },               // pulled out
        { { device ("C"), device ("A") }, "C", "" }, // plugged in, the order changed
        { { device ("C"), device ("A") }, "", "" },  // reported once
        { { device ("B") }, "B", "C A" },            // everything at once
        { {}, "", "B" },
    };
    for (const auto& step : steps)
    {
        added.clear();
        removed.clear();
        // The list is changed first, and then checkNow compares it with the one the watcher saw
        // last.
        present = step.devices;
        watcher.checkNow();
        EXPECT_EQ (names (added), step.added);
        EXPECT_EQ (names (removed), step.removed);
    }
}

//==============================================================================
struct DeviceWatchTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    // The application is declared after the JUCE initialiser, so it is destroyed before JUCE is
    // shut down.
    TestApplication app;
};

TEST_F (DeviceWatchTest, AKeyboardPulledOutLetsGoOfWhatItHeldAndOfNothingElse)
{
    // Two keyboards on the MIDI outputs: A holds the pedal and the bass key,
    // B a key above it.
    const auto a = device ("A"), b = device ("B");
    // The inputs are set before initialise, so the watcher's first list already holds both
    // keyboards.
    app.midiInputs = { a, b };
    app.initialise ({});
    NoteLedger bassOut, keysOut;
    app.midiOut.exchange (app.midiOut.bass, std::make_unique<LedgerOutput> (bassOut));
    app.midiOut.exchange (app.midiOut.otherNotes, std::make_unique<LedgerOutput> (keysOut));
    // MIDI output mode sends notes to the two ledger outputs rather than to the built-in
    // synthesizer.
    app.getProcessor()->requestTone (Tone::midiOutput);

    // As the device manager hands a device's message on.
    const auto play = [this] (const juce::MidiDeviceInfo& from, const juce::MidiMessage& message)
    {
        // The key is recorded as held by the device's identifier before the message is handled, so
        // that pulling out A can release what A holds.
        app.getHeldKeys().take (from.identifier, message);
        app.handleAsDeviceMessage (message);
    };
    // Controller 64 at 127 is the pedal pressed down; note 48 from A goes to the bass output, and
    // note 60 from B to the other notes.
    play (a, juce::MidiMessage::controllerEvent (1, 64, 127));
    play (a, juce::MidiMessage::noteOn (1, 48, 0.8f));
    play (b, juce::MidiMessage::noteOn (1, 60, 0.8f));
    ASSERT_EQ (bassOut.soundingNotes(), 1);
    ASSERT_EQ (keysOut.soundingNotes(), 1);

    // Past the router's chord window, so that B's key is no late bass key.
    juce::Thread::sleep ((int)MidiOutRouter::chordWindowMs + 30);
    app.midiInputs = { b };
    // The watcher now sees that A is gone and releases only what A held.
    app.getMidiInputWatcher()->checkNow();
    EXPECT_EQ (bassOut.soundingNotes(), 0) << "the bass A held";
    EXPECT_FALSE (keysOut.anyPedalDown()) << "the pedal A held";
    EXPECT_EQ (keysOut.soundingNotes(), 1) << "the key B holds";
    // No note-off may be sent for a note that was not sounding.
    EXPECT_EQ (bassOut.strayNoteOffs + keysOut.strayNoteOffs, 0);

    // B lets go itself.
    play (b, juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (keysOut.soundingNotes(), 0);
    app.shutdown();
}

TEST_F (DeviceWatchTest, WithoutAnyAudioDeviceTheWindowSaysSo)
{
    app.initialise ({});
    // This test needs a machine with no audio device that can be opened.
    ASSERT_EQ (app.getDeviceManager().getCurrentAudioDevice(), nullptr) << "this machine has a sound card";

    const auto& line = app.window().audioMessage;
    EXPECT_TRUE (line.isVisible());
    EXPECT_TRUE (line.getText().contains ("no audio device could be opened")) << line.getText();
    app.shutdown();
}

TEST_F (DeviceWatchTest, WhenTheJackServerStopsTheWindowSaysSoAndTheSoundComesBackWithTheServer)
{
    JackServer jack;
    ASSERT_TRUE (jack.running) << "jackd did not start (package jackd2)";
    home.chooseJackDevice();
    app.initialise ({});
    auto& devices = app.getDeviceManager();
    const auto& line = app.window().audioMessage;
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (line.isVisible());

    // The device learns of the shutdown on the message thread.
    jack.stop();
    // The message loop is run in 10 ms steps for up to 10 s, until the device notices that it has
    // closed.
    for (int waited = 0; waited < 10000 && devices.getCurrentAudioDevice()->isOpen(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    app.getAudioDeviceWatcher()->checkNow();
    EXPECT_TRUE (line.isVisible());
    EXPECT_TRUE (line.getText().contains ("The JACK server stopped")) << line.getText();
    // With the server gone, the JACK MIDI ports are reported as closed.
    EXPECT_FALSE (app.getJackMidiPorts().open.load());

    // Back with the server, ports and all, without the user's help.
    ASSERT_TRUE (jack.start());
    // A single check is enough to reopen the device once the server is back.
    app.getAudioDeviceWatcher()->checkNow();
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_FALSE (line.isVisible());
    EXPECT_TRUE (app.getJackMidiPorts().open.load());
    auto* client = jack.connect ("patchbay");
    ASSERT_NE (client, nullptr);
    EXPECT_NE (jack_port_by_name (client, "Fondline:midi_in"), nullptr);
    EXPECT_NE (jack_port_by_name (client, "Fondline:bass_out"), nullptr);
    jack_client_close (client);

    app.shutdown();
}

TEST_F (DeviceWatchTest, WhenTheJackServerChangesItsPeriodTheProcessorIsPreparedForTheNewBlockSize)
{
    JackServer jack;
    ASSERT_TRUE (jack.running) << "jackd did not start (package jackd2)";
    home.chooseJackDevice();
    app.initialise ({});
    auto& processor = *app.getProcessor();
    ASSERT_EQ (processor.getBlockSize(), JackServer::period);

    auto* client = jack.connect ("patchbay");
    ASSERT_NE (client, nullptr);
    // A period four times longer is asked for; the loop below waits up to 10 s for the processor
    // to be prepared with the new block size.
    ASSERT_EQ (jack_set_buffer_size (client, 4 * JackServer::period), 0);
    for (int waited = 0; waited < 10000 && processor.getBlockSize() != 4 * JackServer::period; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (processor.getBlockSize(), 4 * JackServer::period);
    // After being prepared again, the device is still playing.
    EXPECT_TRUE (app.getDeviceManager().getCurrentAudioDevice()->isPlaying());
    jack_client_close (client);

    app.shutdown();
}
