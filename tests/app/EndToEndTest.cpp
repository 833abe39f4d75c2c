// The real executable, started as a user starts it: a private X server, a
// temporary HOME and a JACK server on its dummy backend. xdotool clicks and
// types; the close button's request is sent as a window manager sends it.

#include "AppTestSupport.h"

#include "tests/support/Fundamental.h"
#include "tests/support/JackServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

using namespace fondline;

namespace
{
/** Runs a command line and returns its standard output, or nothing when it
    does not finish in time. */
juce::String run (const juce::StringArray& command, int timeoutMs = 10000)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
        process.kill();
    return output;
}

/** Records one output port of another client into memory. */
class JackRecorder
{
public:
    explicit JackRecorder (const JackServer& server) : client (server.connect ("recorder"))
    {
        if (client == nullptr)
            return;
        input = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, &JackRecorder::process, this);
        jack_activate (client);
    }

    ~JackRecorder()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connectFrom (const char* port)
    {
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (client != nullptr && jack_connect (client, port, jack_port_name (input)) == 0)
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    }

    /** The recording so far. */
    std::vector<float> take() const { return { samples.begin(), samples.begin() + (long)written.load() }; }

    double rate() const { return client != nullptr ? jack_get_sample_rate (client) : 48000.0; }

private:
    static int process (jack_nframes_t frames, void* self)
    {
        auto& recorder = *static_cast<JackRecorder*> (self);
        const auto* in = static_cast<const float*> (jack_port_get_buffer (recorder.input, frames));
        const auto start = recorder.written.load();
        const auto count = std::min<size_t> (frames, recorder.samples.size() - start);
        std::copy (in, in + count, recorder.samples.begin() + (long)start);
        recorder.written = start + count;
        return 0;
    }

    jack_client_t* client;
    jack_port_t* input = nullptr;
    std::vector<float> samples = std::vector<float> (48000 * 20);
    std::atomic<size_t> written { 0 };
};

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

struct EndToEndTest : ::testing::Test
{
    void start (const juce::StringArray& arguments = {})
    {
        // Through a shell that notes its process id and becomes the application.
        juce::StringArray command {
            "sh", "-c", "echo $$ > \"$0\"; shift; exec \"$@\"", pidFile.getFullPathName(), "-", FONDLINE_APP_PATH
        };
        command.addArray (arguments);
        ASSERT_TRUE (startQuietly (app, command));
        window =
            run ({ "timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Fondline$" }).trim();
        ASSERT_TRUE (window.isNotEmpty()) << "no window";
        window = juce::StringArray::fromLines (window)[0];

        // Mapped is not yet listening: give the window the moment a user's eye takes.
        juce::Thread::sleep (500);
    }

    Geometry geometry (const juce::String& id) const
    {
        Geometry g;
        for (const auto& line : juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", id })))
        {
            const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
            if (line.startsWith ("X="))
                g.x = value;
            else if (line.startsWith ("Y="))
                g.y = value;
            else if (line.startsWith ("WIDTH="))
                g.width = value;
            else if (line.startsWith ("HEIGHT="))
                g.height = value;
        }
        return g;
    }

    /** Moves to the spot and rests there a moment before clicking, as a hand
        does: a menu takes an item only once the pointer has settled on it. */
    void click (int x, int y) const
    {
        run ({ "xdotool", "mousemove", juce::String (x), juce::String (y) });
        juce::Thread::sleep (400);
        run ({ "xdotool", "click", "1" });
    }

    /** Opens "Menu" and chooses its last item, "Exit". On a loaded machine a
        click can come before the menu has settled where it was first seen;
        as a user would, the menu is closed and "Exit" chosen again while
        the application still runs. */
    void chooseExit()
    {
        for (int attempt = 0; attempt < 3 && app.isRunning(); ++attempt)
        {
            const auto main = geometry (window);
            click (main.x + 30, main.y + 12);
            const auto menu =
                run ({ "timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^menu$" }).trim();
            if (menu.isNotEmpty())
            {
                const auto popup = geometry (juce::StringArray::fromLines (menu)[0]);
                click (popup.x + 30, popup.y + popup.height - 12);
                if (app.waitForProcessToFinish (10000))
                    return;
            }
            run ({ "xdotool", "key", "Escape" });
            juce::Thread::sleep (500);
        }
    }

    /** What a window manager sends when its close button is pressed. */
    void pressCloseButton() const
    {
        Display* display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window)window.getLargeIntValue();
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", True);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom (display, "WM_DELETE_WINDOW", True);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
        XCloseDisplay (display);
    }

    /** Waits for the application to end; when it does not, the failure shows
        where each of its threads stands (through gdb, when installed). */
    ::testing::AssertionResult quits()
    {
        if (app.waitForProcessToFinish (30000))
            return ::testing::AssertionSuccess();
        const auto pid = pidFile.loadFileAsString().trim();
        const auto stacks = run ({ "timeout", "60", "gdb", "-p", pid, "-batch", "-ex", "thread apply all bt" }, 70000);
        return ::testing::AssertionFailure() << "the application did not quit; its threads:\n" << stacks;
    }

    void expectCleanExitWithEverySetting()
    {
        ASSERT_TRUE (quits());
        EXPECT_EQ (app.getExitCode(), 0u);

        auto keys = home.readSettings().getAllKeys();
        keys.sort (false);
        juce::StringArray expected {
            "audioDeviceState",  "channelFondline",  "channelNoFondline", "doNotRelease", "filter_midi_chanel",
            "filter_midi_range", "highest_note",     "lowest_note",       "lowestNote",   "midi_chanel",
            "moFondlineName",    "moNoFondlineName", "octaveTranspose",   "tone",         "toneIsMidiOut"
        };
        expected.sort (false);
        EXPECT_EQ (keys.joinIntoString (" "), expected.joinIntoString (" "));
    }

    TemporaryHome home;
    JackServer jack;
    juce::ChildProcess app;
    const juce::File pidFile = home.folder.getChildFile ("fondline.pid");
    juce::String window;
};
} // namespace

TEST_F (EndToEndTest, StartsOpensItsWindowAndQuitsThroughExitWritingEverySetting)
{
    start();
    const auto main = geometry (window);
    EXPECT_EQ (main.width, 750);
    chooseExit();
    expectCleanExitWithEverySetting();
}

TEST_F (EndToEndTest, QuitsThroughTheCloseButtonWritingEverySetting)
{
    start();
    pressCloseButton();
    expectCleanExitWithEverySetting();
}

TEST_F (EndToEndTest, AKeyClickedOnScreenPlaysTheBassLineThroughJack)
{
    // The device chosen last time: JACK's "system".
    home.chooseJackDevice();

    ASSERT_TRUE (jack.running) << "jackd did not start (package jackd2)";
    JackRecorder recorder (jack);
    start ({ "--keyboard" });
    ASSERT_TRUE (recorder.connectFrom ("Fondline:out_1"))
        << "no JACK output from the application: " << run ({ "jack_lsp" });

    // C2 (note 48) is the 8th of the 36 white keys that fill the width from
    // C1, below the menu bar (24) and the editor (155). The key is held until
    // 1.6 s of sound have been recorded; a press the application has not
    // answered within three seconds (a loaded machine, a window still
    // settling) is let go and made again, as a player would.
    const auto main = geometry (window);
    const int x = main.x + main.width * 15 / 72, y = main.y + 24 + 155 + 65;
    const auto enough = (size_t)(1.6 * recorder.rate());
    bool heard = false;
    for (int press = 0; press < 4 && ! heard; ++press)
    {
        run ({ "xdotool", "mousemove", juce::String (x), juce::String (y) });
        juce::Thread::sleep (300);
        run ({ "xdotool", "mousedown", "1" });

        size_t onset = 0;
        for (int waited = 0; waited < 100; waited += 1)
        {
            const auto sound = recorder.take();
            if (onset == 0)
            {
                const auto first =
                    std::find_if (sound.begin(), sound.end(), [] (float s) { return std::abs (s) > 0.01f; });
                if (first != sound.end())
                    onset = (size_t)(first - sound.begin()) + 1;
                else if (waited >= 30)
                    break;
            }
            if (onset != 0 && sound.size() > onset + enough)
            {
                heard = true;
                break;
            }
            juce::Thread::sleep (100);
        }
        run ({ "xdotool", "mouseup", "1" });
        juce::Thread::sleep (300);
    }

    const auto sound = recorder.take();
    chooseExit();
    expectCleanExitWithEverySetting();

    // The steady part of the note, from 0.3 s after it starts, in five
    // stretches of 0.25 s: the median of their pitches stands even when a
    // loaded machine made the server skip a period in one of them.
    const auto first = std::find_if (sound.begin(), sound.end(), [] (float s) { return std::abs (s) > 0.01f; });
    ASSERT_NE (first, sound.end()) << "silence";
    const auto stretch = (size_t)(0.25 * recorder.rate());
    const auto start = (size_t)(first - sound.begin()) + (size_t)(0.3 * recorder.rate());
    ASSERT_LE (start + 5 * stretch, sound.size());
    std::vector<double> pitches;
    for (size_t i = 0; i < 5; ++i)
        pitches.push_back (fundamental (
            { sound.begin() + (long)(start + i * stretch), sound.begin() + (long)(start + (i + 1) * stretch) },
            recorder.rate()));
    std::nth_element (pitches.begin(), pitches.begin() + 2, pitches.end());

    // Octave "-1" and lowest note E0: the bass of C2 is C1, 65.4 Hz.
    const double expected = 440.0 * std::pow (2.0, (36 - 69) / 12.0);
    EXPECT_NEAR (pitches[2], expected, expected * 0.03);
}

TEST (FondlineCommandLine, AnswersWithoutAWindowAndRefusesToStartWithoutADisplay)
{
    struct Case
    {
        const char* arguments;
        int status;
        const char* says;
    };
    // No display at all: only the answers that need none come.
    const Case cases[] = {
        { "--version", 0, "Fondline " FONDLINE_VERSION }, { "--help", 0, "usage: Fondline [--keyboard]" },
        { "--bogus", 2, "unknown option --bogus" },       { "", 1, "cannot open the display" },
        { "--keyboard", 1, "cannot open the display" },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.arguments);
        juce::ChildProcess process;
        juce::StringArray command { "env", "-u", "DISPLAY", FONDLINE_APP_PATH };
        if (*test.arguments != 0)
            command.add (test.arguments);
        ASSERT_TRUE (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
        const auto output = process.readAllProcessOutput();
        ASSERT_TRUE (process.waitForProcessToFinish (10000));
        EXPECT_EQ ((int)process.getExitCode(), test.status);
        EXPECT_TRUE (output.contains (test.says)) << output;
    }
}

//==============================================================================
TEST_F (EndToEndTest, TheInstrumentOfTheLastRunComesBackWithItsStateAndGoesAgainAtQuitting)
{
    const juce::String jx10 = "http://drobilla.net/plugins/mda/JX10";
    if (! juce::File ("/usr/lib/lv2/mda.lv2/manifest.ttl").exists())
        GTEST_SKIP() << "JX10 is not installed (Debian package mda-lv2)";

    // A state whose glide differs from JX10's own 0.3: if the program hands
    // the instrument these bytes, the state it saves at quitting has it.
    juce::StringPairArray values;
    values.set ("toneIsMidiOut", "2");
    values.set ("externalPluginPath", jx10);
    home.writeSettings (values);
    const auto sideFile = home.settingsFile().getSiblingFile ("Fondline_external_plugin_state_information");
    ASSERT_TRUE (juce::File (FONDLINE_TEST_DATA_DIR "/instruments/jx10-glide.ttl").copyFileTo (sideFile));

    start();
    pressCloseButton();
    ASSERT_TRUE (quits());
    EXPECT_EQ (app.getExitCode(), 0u);

    EXPECT_EQ (home.readSettings()["externalPluginPath"], jx10);
    EXPECT_EQ (home.readSettings()["toneIsMidiOut"], "2");
    const auto saved = sideFile.loadFileAsString();
    EXPECT_TRUE (saved.contains ("lv2:symbol \"glide\" ;\n\t\tpset:value 0.125")) << saved;
    EXPECT_TRUE (saved.contains ("lv2:symbol \"env_rel\"")) << "the whole state, as the instrument gives it";
}

TEST_F (EndToEndTest, ASavedInstrumentThatNoLongerLoadsStartsWithoutItAndKeepsItsState)
{
    juce::StringPairArray values;
    values.set ("toneIsMidiOut", "2");
    values.set ("externalPluginPath", "/usr/lib/vst/Uninstalled-vst.so");
    home.writeSettings (values);
    const auto sideFile = home.settingsFile().getSiblingFile ("Fondline_external_plugin_state_information");
    ASSERT_TRUE (sideFile.replaceWithText ("state of the lost instrument"));

    start();
    pressCloseButton();
    ASSERT_TRUE (quits());
    EXPECT_EQ (app.getExitCode(), 0u);

    EXPECT_EQ (sideFile.loadFileAsString(), "state of the lost instrument");
    EXPECT_EQ (home.readSettings()["externalPluginPath"], "/usr/lib/vst/Uninstalled-vst.so");
}
