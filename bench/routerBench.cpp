// Cost of the MIDI-output router per incoming message, for typical playing
// and for a dense worst case, against a baseline that forwards the same
// message to one recording output device (the least a MIDI-input callback
// can do).

#include "midiout/MidiOutRouter.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace fondline;

namespace
{
struct Timed
{
    uint32_t ms;
    juce::MidiMessage message;
};

/** Typical playing: four-note chords rolled over 90 ms, held and released,
    with the pedal and a modulation controller now and then. */
std::vector<Timed> typicalPlaying()
{
    std::vector<Timed> messages;
    std::mt19937 random (3);
    uint32_t ms = 0;
    for (int chord = 0; chord < 64; ++chord)
    {
        const int root = 36 + static_cast<int> (random() % 24);
        for (int i = 0; i < 4; ++i)
            messages.push_back ({ ms += 30, juce::MidiMessage::noteOn (1, root + 4 * i, (juce::uint8)90) });
        messages.push_back ({ ms += 100, juce::MidiMessage::controllerEvent (1, 1, chord % 128) });
        messages.push_back ({ ms += 100, juce::MidiMessage::controllerEvent (1, 64, chord % 2 == 0 ? 127 : 0) });
        for (int i = 0; i < 4; ++i)
            messages.push_back ({ ms += 5, juce::MidiMessage::noteOff (1, root + 4 * i) });
    }
    return messages;
}

/** Dense worst case: every key struck from the top down within the chord
    window, so each one takes the bass, then pedal changes, pitch bends and
    every key released. */
std::vector<Timed> densePlaying()
{
    std::vector<Timed> messages;
    uint32_t ms = 0;
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int note = 0; note < 128; ++note)
            messages.push_back ({ ms, juce::MidiMessage::noteOn (1, 127 - note, (juce::uint8)100) });
        for (int i = 0; i < 32; ++i)
        {
            messages.push_back ({ ms, juce::MidiMessage::controllerEvent (1, 64, i % 2 == 0 ? 127 : 0) });
            messages.push_back ({ ms, juce::MidiMessage::pitchWheel (1, 8192 + i) });
        }
        for (int note = 0; note < 128; ++note)
            messages.push_back ({ ms, juce::MidiMessage::noteOff (1, note) });
        ms += 1000;
    }
    return messages;
}

/** An output device that records what it is sent into a ring of kept
    messages (no allocation once the ring is full of short messages). */
struct Recorder final : MidiOutputDevice
{
    Recorder() : ring (1024) {}

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        ring[next] = message;
        next = (next + 1) % ring.size();
    }

    std::vector<juce::MidiMessage> ring;
    size_t next = 0;
};

/** The device behind a pointer the compiler cannot see through, as the
    router's devices are. */
std::unique_ptr<MidiOutputDevice> opaqueRecorder()
{
    MidiOutputDevice* device = new Recorder();
    benchmark::DoNotOptimize (device);
    return std::unique_ptr<MidiOutputDevice> (device);
}

struct Clock final : MillisecondClock
{
    uint32_t ms = 0;
    uint32_t now() const noexcept override { return ms; }
};

void report (benchmark::State& state, const std::vector<Timed>& messages)
{
    state.counters["ns/message"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * static_cast<double> (messages.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void forward (benchmark::State& state, const std::vector<Timed>& messages)
{
    Clock clock;
    auto device = opaqueRecorder();
    for (auto _ : state)
        for (const auto& timed : messages)
        {
            clock.ms = timed.ms;
            device->sendMessageNow (timed.message);
        }
    report (state, messages);
}

void route (benchmark::State& state, const std::vector<Timed>& messages)
{
    Clock clock;
    MidiOutputSlots outputs;
    outputs.bass = opaqueRecorder();
    outputs.otherNotes = opaqueRecorder();
    const std::atomic<int> bassChannel { 2 }, otherNotesChannel { 1 };
    const std::atomic<int> octaveTranspose { 0 }, lowestNote { 40 };
    const std::atomic<Tone> tone { Tone::midiOutput };
    const std::atomic<bool> doNotRelease { false };
    MidiOutRouter router (
        outputs, bassChannel, otherNotesChannel,
        [&] {
            return BassLineEngine::Settings { octaveTranspose, lowestNote, tone, doNotRelease };
        },
        nullptr, clock);

    for (auto _ : state)
        for (const auto& timed : messages)
        {
            clock.ms = timed.ms;
            router.handleIncomingMidiMessage (nullptr, timed.message);
        }
    report (state, messages);
}

void BM_ForwardTypical (benchmark::State& state)
{
    forward (state, typicalPlaying());
}
void BM_RouteTypical (benchmark::State& state)
{
    route (state, typicalPlaying());
}
void BM_ForwardDense (benchmark::State& state)
{
    forward (state, densePlaying());
}
void BM_RouteDense (benchmark::State& state)
{
    route (state, densePlaying());
}
} // namespace

BENCHMARK (BM_ForwardTypical);
BENCHMARK (BM_RouteTypical);
BENCHMARK (BM_ForwardDense);
BENCHMARK (BM_RouteDense);
