// The application's JACK client end to end, on a JACK server of its own: a
// keyboard client plays into "midi_in" at chosen frames, a listener client
// records "out_1", "bass_out" and "keys_out" with the frames they carry.

#include "AppTestSupport.h"

#include "engine/BassPitch.h"

#include "tests/support/Fundamental.h"
#include "tests/support/JackServer.h"
#include "tests/support/NoteLedger.h"

#include <gtest/gtest.h>

#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

using namespace fondline;

namespace
{
/** Waits until condition holds, while the server's cycles go on. On a loaded
    machine the server runs slower than real time (it waits for every
    client in every period), so a wait measured on the wall clock alone
    fails while everything still works: this one gives up only when the
    cycles counted in cycles stop for ten seconds, or after two minutes. */
bool waitWhileCycling (const std::atomic<uint32_t>& cycles, const std::function<bool()>& condition)
{
    auto lastCycles = cycles.load();
    int still = 0;
    for (int waited = 0; waited < 120000 && still < 10000; waited += 5)
    {
        if (condition())
            return true;
        juce::Thread::sleep (5);
        const auto now = cycles.load();
        still = now == lastCycles ? still + 5 : 0;
        lastCycles = now;
    }
    return condition();
}

/** A client with one MIDI output, "keys", that plays each message given to
    it at its frame (or, when that frame has passed, at the next cycle's
    start) and notes the frame it went out at. */
class KeyboardClient
{
public:
    explicit KeyboardClient (const JackServer& server) : client (server.connect ("keyboard"))
    {
        if (client == nullptr)
            return;
        port = jack_port_register (client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, &KeyboardClient::process, this);
        jack_activate (client);
    }

    ~KeyboardClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connectTo (const char* destination) const
    {
        return client != nullptr && jack_connect (client, jack_port_name (port), destination) == 0;
    }

    /** The server's frame time now. */
    jack_nframes_t now() const { return jack_frame_time (client); }

    /** Plays message at frame; frames must not decrease from one call to the
        next. Returns the message's number, for sentFrame. */
    int play (const juce::MidiMessage& message, jack_nframes_t frame)
    {
        const auto index = (size_t)numEvents.load();
        auto& event = events.at (index);
        event.frame = frame;
        event.size = message.getRawDataSize();
        std::copy (message.getRawData(), message.getRawData() + event.size, event.bytes.begin());
        numEvents.store ((int)index + 1, std::memory_order_release);
        return (int)index;
    }

    /** Waits until everything given has gone out. */
    bool waitUntilPlayed() const
    {
        return waitWhileCycling (cycles, [this] { return numSent.load() == numEvents.load(); });
    }

    /** The frame the event-th message went out at. */
    jack_nframes_t sentFrame (int event) const { return events.at ((size_t)event).sentFrame; }

private:
    struct Event
    {
        jack_nframes_t frame = 0, sentFrame = 0;
        int size = 0;
        std::array<uint8_t, 3> bytes {};
    };

    static int process (jack_nframes_t frames, void* self)
    {
        auto& keyboard = *static_cast<KeyboardClient*> (self);
        ++keyboard.cycles;
        void* buffer = jack_port_get_buffer (keyboard.port, frames);
        jack_midi_clear_buffer (buffer);
        const auto cycleStart = jack_last_frame_time (keyboard.client);
        const int ready = keyboard.numEvents.load (std::memory_order_acquire);
        for (int index = keyboard.numSent.load(); index < ready; ++index)
        {
            auto& event = keyboard.events[(size_t)index];
            if ((int32_t)(event.frame - (cycleStart + frames)) >= 0)
                break;
            const auto offset = (int32_t)(event.frame - cycleStart) > 0 ? event.frame - cycleStart : 0u;
            jack_midi_event_write (buffer, offset, event.bytes.data(), (size_t)event.size);
            event.sentFrame = cycleStart + offset;
            keyboard.numSent.store (index + 1);
        }
        return 0;
    }

    jack_client_t* client;
    jack_port_t* port = nullptr;
    std::array<Event, 64> events;
    std::atomic<int> numEvents { 0 }, numSent { 0 };
    std::atomic<uint32_t> cycles { 0 };
};

/** A client that records what arrives at its MIDI inputs "bass" and "keys"
    (with the frame of each message) and at its audio input "audio". */
class ListenerClient
{
public:
    struct Received
    {
        int port = 0; ///< 0 "bass", 1 "keys"
        jack_nframes_t frame = 0;
        juce::MidiMessage message;
    };

    explicit ListenerClient (const JackServer& server) : client (server.connect ("listener"))
    {
        if (client == nullptr)
            return;
        midiInputs[0] = jack_port_register (client, "bass", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        midiInputs[1] = jack_port_register (client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        audioInput = jack_port_register (client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, &ListenerClient::process, this);
        jack_activate (client);
    }

    ~ListenerClient()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connect (const char* source, const char* input) const
    {
        return client != nullptr
               && jack_connect (client, source, (juce::String ("listener:") + input).toRawUTF8()) == 0;
    }

    /** Everything received so far, in order. */
    std::vector<Received> received() const
    {
        std::vector<Received> all;
        for (int index = 0; index < numReceived.load (std::memory_order_acquire); ++index)
        {
            const auto& event = events[(size_t)index];
            all.push_back ({ event.port, event.frame, juce::MidiMessage (event.bytes.data(), event.size) });
        }
        return all;
    }

    /** The ledger of one port: what it was told, every note-on and note-off. */
    NoteLedger ledger (int port) const
    {
        NoteLedger ledger;
        for (const auto& event : received())
            if (event.port == port)
                ledger.take (event.message);
        return ledger;
    }

    /** Waits until condition holds of what was received. */
    bool waitFor (const std::function<bool()>& condition) const { return waitWhileCycling (cycles, condition); }

    /** Waits until condition holds, or timeoutMs of the wall clock passed:
        for a probe that is sent again when it takes long. */
    bool waitForAtMost (const std::function<bool()>& condition, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 5)
        {
            if (condition())
                return true;
            juce::Thread::sleep (5);
        }
        return condition();
    }

    /** The sound recorded from frame on, count samples (fewer when not yet recorded). */
    std::vector<float> sound (jack_nframes_t frame, size_t count) const
    {
        const auto first = (size_t)(frame - firstFrame.load());
        const auto end = std::min (first + count, written.load());
        return first < end ? std::vector<float> (samples.begin() + (long)first, samples.begin() + (long)end)
                           : std::vector<float>();
    }

private:
    struct Event
    {
        int port = 0;
        jack_nframes_t frame = 0;
        int size = 0;
        std::array<uint8_t, 3> bytes {};
    };

    static int process (jack_nframes_t frames, void* self)
    {
        auto& listener = *static_cast<ListenerClient*> (self);
        ++listener.cycles;
        const auto cycleStart = jack_last_frame_time (listener.client);
        for (int port = 0; port < 2; ++port)
        {
            void* buffer = jack_port_get_buffer (listener.midiInputs[(size_t)port], frames);
            for (uint32_t index = 0; index < jack_midi_get_event_count (buffer); ++index)
            {
                jack_midi_event_t in {};
                const int slot = listener.numReceived.load();
                if (jack_midi_event_get (&in, buffer, index) != 0 || in.size > 3 || slot >= (int)listener.events.size())
                    continue;
                auto& event = listener.events[(size_t)slot];
                event = { port, cycleStart + in.time, (int)in.size, {} };
                std::copy (in.buffer, in.buffer + in.size, event.bytes.begin());
                listener.numReceived.store (slot + 1, std::memory_order_release);
            }
        }

        const auto* audio = static_cast<const float*> (jack_port_get_buffer (listener.audioInput, frames));
        if (listener.written.load() == 0)
            listener.firstFrame = cycleStart;
        const auto start = listener.written.load();
        const auto count = std::min<size_t> (frames, listener.samples.size() - start);
        std::copy (audio, audio + count, listener.samples.begin() + (long)start);
        listener.written = start + count;
        return 0;
    }

    jack_client_t* client;
    std::array<jack_port_t*, 2> midiInputs {};
    jack_port_t* audioInput = nullptr;
    std::array<Event, 1024> events;
    std::atomic<int> numReceived { 0 };
    std::atomic<uint32_t> cycles { 0 };
    std::vector<float> samples = std::vector<float> ((size_t)JackServer::sampleRate * 30);
    std::atomic<size_t> written { 0 };
    std::atomic<jack_nframes_t> firstFrame { 0 };
};

constexpr int bassPort = 0, keysPort = 1;

/** The application on the JACK server, its ports connected to the keyboard
    and the listener. */
struct JackPortsTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (jack.running) << "jackd did not start (package jackd2)";
        home.chooseJackDevice();

        app.initialise ({});
        started = true;
        auto* device = app.getDeviceManager().getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->getTypeName(), "JACK");

        ASSERT_TRUE (keyboard.connectTo ("Fondline:midi_in"));
        ASSERT_TRUE (listener.connect ("Fondline:bass_out", "bass"));
        ASSERT_TRUE (listener.connect ("Fondline:keys_out", "keys"));
        ASSERT_TRUE (listener.connect ("Fondline:out_1", "audio"));

        // The server puts new connections in order in its own time; until it
        // has, a message may miss a client. A controller that means nothing
        // passes through to both outputs once the path is in place.
        const auto probe = juce::MidiMessage::controllerEvent (1, 20, 0);
        bool through = false;
        for (int attempt = 0; attempt < 20 && ! through; ++attempt)
        {
            keyboard.play (probe, soon());
            through = listener.waitForAtMost (
                [&]
                {
                    const auto all = listener.received();
                    return std::count_if (all.begin(), all.end(),
                                          [&] (const auto& event) { return event.message.isController(); })
                           >= 2;
                },
                2000);
        }
        ASSERT_TRUE (through) << "no message came through the application";
    }

    void TearDown() override { quit(); }

    void quit()
    {
        if (started)
            app.shutdown();
        started = false;
    }

    /** A frame far enough ahead for the keyboard to play at it. */
    jack_nframes_t soon() const { return keyboard.now() + JackServer::sampleRate / 2; }

    static jack_nframes_t seconds (double time) { return (jack_nframes_t)(time * JackServer::sampleRate); }

    /** Plays the chord C3 E3 G3 at frame; returns the first note's number. */
    int playChord (jack_nframes_t frame)
    {
        int first = -1;
        for (const int note : chord)
        {
            const int number = keyboard.play (juce::MidiMessage::noteOn (1, note, (juce::uint8)100), frame);
            first = first < 0 ? number : first;
        }
        return first;
    }

    bool portsHaveNotesOn()
    {
        return listener.waitFor (
            [this] {
                return listener.ledger (bassPort).soundingNotes() == 1
                       && listener.ledger (keysPort).soundingNotes() == 2;
            });
    }

    bool portsAreSilent()
    {
        return listener.waitFor (
            [this]
            {
                const auto bass = listener.ledger (bassPort), keys = listener.ledger (keysPort);
                return bass.soundingNotes() == 0 && keys.soundingNotes() == 0 && ! keys.anyPedalDown();
            });
    }

    /** What the listener received, a line each, for failure messages. */
    std::string receivedText() const
    {
        std::string text;
        for (const auto& event : listener.received())
            text += std::string (event.port == bassPort ? "bass_out " : "keys_out ") + std::to_string (event.frame)
                    + " " + event.message.getDescription().toStdString() + "\n";
        return text;
    }

    void expectNoStrayNoteOffs()
    {
        EXPECT_EQ (listener.ledger (bassPort).strayNoteOffs, 0);
        EXPECT_EQ (listener.ledger (keysPort).strayNoteOffs, 0);
    }

    static constexpr int chord[] = { 48, 52, 55 };

    TemporaryHome home;
    JackServer jack;
    KeyboardClient keyboard { jack };
    ListenerClient listener { jack };
    TestApplication app;
    bool started = false;
};
} // namespace

TEST_F (JackPortsTest, AChordAndThePedalAtMidiInPlayTheBassAtTheirFramesOnTheAudioAndTheMidiPorts)
{
    const auto start = soon();
    const int chordPlayed = playChord (start);
    const int pedalDown = keyboard.play (juce::MidiMessage::controllerEvent (1, 64, 127), start + seconds (0.5));
    int keysUp = -1;
    for (const int note : chord)
        keysUp = keyboard.play (juce::MidiMessage::noteOff (1, note), start + seconds (0.7));
    const int pedalUp = keyboard.play (juce::MidiMessage::controllerEvent (1, 64, 0), start + seconds (0.9));
    ASSERT_TRUE (keyboard.waitUntilPlayed());
    const auto chordAt = keyboard.sentFrame (chordPlayed), pedalDownAt = keyboard.sentFrame (pedalDown),
               keysUpAt = keyboard.sentFrame (keysUp), pedalUpAt = keyboard.sentFrame (pedalUp);
    ASSERT_TRUE (portsAreSilent()) << receivedText();

    // The bass line on "bass_out", the other keys and the pedal on
    // "keys_out", each at the frame of the message it answers.
    const auto& processor = *app.getProcessor();
    const int bass = BassPitch::midiBassNote (48, processor.currentSettings().octaveTranspose,
                                              processor.currentSettings().lowestNote);
    struct Expected
    {
        int port;
        jack_nframes_t frame;
        juce::MidiMessage message;
    };
    const std::vector<Expected> expected {
        { bassPort, chordAt, juce::MidiMessage::noteOn (1, bass, (juce::uint8)100) },
        { keysPort, chordAt, juce::MidiMessage::noteOn (1, 52, (juce::uint8)100) },
        { keysPort, chordAt, juce::MidiMessage::noteOn (1, 55, (juce::uint8)100) },
        { keysPort, pedalDownAt, juce::MidiMessage::controllerEvent (1, 64, 127) },
        { keysPort, keysUpAt, juce::MidiMessage::noteOff (1, 52) },
        { keysPort, keysUpAt, juce::MidiMessage::noteOff (1, 55) },
        { bassPort, pedalUpAt, juce::MidiMessage::noteOff (1, bass) },
        { keysPort, pedalUpAt, juce::MidiMessage::controllerEvent (1, 64, 0) },
    };
    // By frame, then "bass_out" before "keys_out", each port's in its order.
    std::vector<ListenerClient::Received> received;
    for (const auto& event : listener.received())
        if (event.frame >= chordAt)
            received.push_back (event);
    std::stable_sort (received.begin(), received.end(),
                      [] (const auto& a, const auto& b)
                      { return a.frame != b.frame ? a.frame < b.frame : a.port < b.port; });
    // While the server still sorts its new connections, a message may pass
    // the application a cycle late, at the same place in the cycle.
    ASSERT_EQ (received.size(), expected.size()) << "chord at " << chordAt << ", keys up at " << keysUpAt << "\n"
                                                 << receivedText();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("message " + std::to_string (i) + ": " + received[i].message.getDescription().toStdString());
        EXPECT_EQ (received[i].port, expected[i].port);
        EXPECT_TRUE (received[i].frame == expected[i].frame
                     || received[i].frame == expected[i].frame + JackServer::period)
            << received[i].frame << " for " << expected[i].frame;
        EXPECT_EQ (received[i].message.getDescription(), expected[i].message.getDescription());
    }

    // The synthesizer's bass starts within a period of the chord's arrival,
    // at C1 (octave "-1" of C2, above the lowest note E0), 65.4 Hz.
    const auto sound = listener.sound (received[0].frame, (size_t)seconds (0.45));
    const auto onset = std::find_if (sound.begin(), sound.end(), [] (float s) { return std::abs (s) > 1.0e-4f; });
    ASSERT_NE (onset, sound.end()) << "silence";
    EXPECT_LE (onset - sound.begin(), JackServer::period);
    const auto steady = listener.sound (received[0].frame + seconds (0.15), (size_t)seconds (0.3));
    const double c1 = 440.0 * std::pow (2.0, (36 - 69) / 12.0);
    EXPECT_NEAR (fundamental (steady, JackServer::sampleRate), c1, c1 * 0.03);
}

TEST_F (JackPortsTest, EveryNoteOnAtThePortsEndsAfterAToneChangeAPanicAndQuitting)
{
    auto& processor = *app.getProcessor();

    // A tone change while the chord is held.
    playChord (soon());
    ASSERT_TRUE (portsHaveNotesOn()) << receivedText();
    processor.requestTone (Tone::midiOutput);
    EXPECT_TRUE (portsAreSilent()) << "after the tone change\n" << receivedText();
    for (const int note : chord)
        keyboard.play (juce::MidiMessage::noteOff (1, note), soon());
    ASSERT_TRUE (keyboard.waitUntilPlayed());

    // Panic, the pedal down.
    const auto next = soon();
    keyboard.play (juce::MidiMessage::controllerEvent (1, 64, 127), next);
    playChord (next);
    ASSERT_TRUE (portsHaveNotesOn()) << receivedText();
    app.endEveryNote();
    EXPECT_TRUE (portsAreSilent()) << "after Panic\n" << receivedText();
    keyboard.play (juce::MidiMessage::controllerEvent (1, 64, 0), soon());
    for (const int note : chord)
        keyboard.play (juce::MidiMessage::noteOff (1, note), soon());
    ASSERT_TRUE (keyboard.waitUntilPlayed());

    // Quitting with the chord held.
    playChord (soon());
    ASSERT_TRUE (portsHaveNotesOn()) << receivedText();
    quit();
    EXPECT_TRUE (portsAreSilent()) << "after quitting\n" << receivedText();
    expectNoStrayNoteOffs();
}
