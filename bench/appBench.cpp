// The application's costs, each beside a baseline measured in the same run:
//  - one audio period of 64 frames at 48 kHz, through a JACK server on the
//    dummy backend, the player driving the processor with the default tone
//    and a key held, against the bare processor's processBlock on the same
//    period;
//  - the CPU time the application uses per second of wall-clock time with
//    its window open and nothing playing, against an empty JUCE window.
// Needs jackd (Debian package jackd2) and a display (a private Xvfb is
// started when none answers).
#include "app/FilteringPlayer.h"
#include "app/FondlineStandAloneApplication.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <ctime>

using namespace fondline;

namespace
{
constexpr double rate = 48000.0;
constexpr int period = 64;

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1.0e-9;
}

juce::MidiMessage stampedNoteOn (int note)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8)100)
        .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
}

void bareProcessBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    StandaloneBassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 0, 40, nullptr, false);
    processor.setRateAndBufferSizeDetails (rate, period);
    processor.prepareToPlay (rate, period);
    juce::AudioBuffer<float> audio (2, period);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), 0);

    for (auto _ : state)
    {
        processor.processBlock (audio, midi);
        midi.clear();
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}
BENCHMARK (bareProcessBlock)->Unit (benchmark::kMicrosecond);

/** A JACK server on the dummy backend, stopped with SIGTERM so that it
    leaves no registration behind (JACK keeps only a few). */
class JackServer
{
public:
    JackServer()
    {
        process.start ({ "sh", "-c",
                         "echo $$ > " + pidFile.getFullPathName()
                             + "; exec jackd -r -n fondline-bench -d dummy -r 48000 -p 64 >/dev/null 2>&1" },
                       0);
        setenv ("JACK_DEFAULT_SERVER", "fondline-bench", 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~JackServer()
    {
        if (const int pid = pidFile.loadFileAsString().getIntValue(); pid > 0 && process.isRunning())
            ::kill (pid, SIGTERM);
        if (! process.waitForProcessToFinish (10000))
            process.kill();
        pidFile.deleteFile();
    }

private:
    juce::File pidFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("fondline-bench.pid");
    juce::ChildProcess process;
};

/** Times the player's work in each audio callback. */
struct TimedCallback : juce::AudioIODeviceCallback
{
    explicit TimedCallback (juce::AudioIODeviceCallback& callbackToTime) : timed (callbackToTime) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        const auto start = juce::Time::getHighResolutionTicks();
        timed.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
        lastSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        ++callbacks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { timed.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { timed.audioDeviceStopped(); }

    juce::AudioIODeviceCallback& timed;
    std::atomic<double> lastSeconds { 0.0 };
    std::atomic<long> callbacks { 0 };
};

void playerCallbackThroughJack (benchmark::State& state)
{
    JackServer jack;
    juce::ScopedJuceInitialiser_GUI gui;
    StandaloneBassProcessor processor (true, true, {}, Tone::builtInSynthesizer, 0, 40, nullptr, false);
    FilteringPlayer player;
    player.setProcessor (&processor);
    TimedCallback timed (player);

    juce::AudioDeviceManager devices;
    bool opened = false;
    for (int attempt = 0; attempt < 100 && ! opened; ++attempt)
    {
        devices.setCurrentAudioDeviceType ("JACK", true);
        if (auto* type = devices.getCurrentDeviceTypeObject())
            type->scanForDevices();
        opened = devices.initialise (0, 2, nullptr, false).isEmpty() && devices.getCurrentAudioDevice() != nullptr;
        if (! opened)
            juce::Thread::sleep (50);
    }
    if (! opened)
    {
        state.SkipWithError ("no JACK server (jackd2)");
        return;
    }

    devices.addAudioCallback (&timed);
    player.handleIncomingMidiMessage (nullptr, stampedNoteOn (48));

    for (auto _ : state)
    {
        const long seen = timed.callbacks;
        while (timed.callbacks == seen)
            juce::Thread::sleep (1);
        state.SetIterationTime (timed.lastSeconds);
    }

    devices.removeAudioCallback (&timed);
    devices.closeAudioDevice();
    player.setProcessor (nullptr);
    state.counters["period_frames"] = devices.getCurrentAudioDevice() != nullptr
                                          ? devices.getCurrentAudioDevice()->getCurrentBufferSizeSamples()
                                          : period;
}
BENCHMARK (playerCallbackThroughJack)->UseManualTime()->Iterations (5000)->Unit (benchmark::kMicrosecond);

/** Runs the message loop for one second; reports CPU seconds per second. */
void idleSecond (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double cpu = processCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        state.SetIterationTime (processCpuSeconds() - cpu);
    }
}

void emptyWindowIdle (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::DocumentWindow window ("empty", juce::Colours::lightgrey, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    window.centreWithSize (750, 179);
    window.setVisible (true);
    idleSecond (state);
}
BENCHMARK (emptyWindowIdle)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);

struct BenchApplication : FondlineStandAloneApplication
{
    void systemRequestedQuit() override {}
};

void applicationIdle (benchmark::State& state)
{
    // A temporary HOME and no sound server: the window open, nothing playing.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("fondline-bench-home-" + juce::Uuid().toString());
    home.createDirectory();
    const juce::String previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("JACK_DEFAULT_SERVER", "fondline-bench-none", 1);
    {
        juce::ScopedJuceInitialiser_GUI gui;
        BenchApplication app;
        app.initialise ({});
        idleSecond (state);
        app.shutdown();
    }
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}
BENCHMARK (applicationIdle)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace
