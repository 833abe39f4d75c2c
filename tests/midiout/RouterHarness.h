#pragma once

#include "midiout/MidiOutRouter.h"

#include "engine/MidiInFilter.h"
#include "tests/support/MidiEvents.h"

#include <functional>
#include <string>
#include <vector>

namespace fondline
{
/** The router as the application sets it up, with the tone on MIDI output
    and both outputs open, but with an injected clock and two recording
    devices. Settings, channels and the filter are the harness's to change. */
struct RouterHarness
{
    struct Clock : MillisecondClock
    {
        uint32_t ms = 0;
        uint32_t now() const noexcept override { return ms; }
    };

    /** A device that hands every message to a function. */
    struct Device : MidiOutputDevice
    {
        explicit Device (std::function<void (const juce::MidiMessage&)> f) : receive (std::move (f)) {}
        void sendMessageNow (const juce::MidiMessage& message) override { receive (message); }
        std::function<void (const juce::MidiMessage&)> receive;
    };

    RouterHarness()
    {
        outputs.bass = record (bass);
        outputs.otherNotes = record (other);
    }

    /** A device that writes each message as "on 36 100 ch2 @ms" into lines. */
    std::unique_ptr<MidiOutputDevice> record (std::vector<std::string>& lines)
    {
        return std::make_unique<Device> (
            [this, &lines] (const juce::MidiMessage& m)
            { lines.push_back (MidiEvents::describe (m) + " @" + std::to_string (clock.ms)); });
    }

    void play (uint32_t ms, const juce::MidiMessage& message)
    {
        clock.ms = ms;
        router.handleIncomingMidiMessage (nullptr, message);
    }

    Clock clock;
    std::vector<std::string> bass, other;
    MidiOutputSlots outputs;
    std::atomic<int> bassChannel { 1 }, otherNotesChannel { 1 };
    std::atomic<int> octaveTranspose { 0 }, lowestNote { 40 };
    std::atomic<Tone> tone { Tone::midiOutput };
    std::atomic<bool> doNotRelease { false };
    MidiInFilter filter;
    MidiOutRouter router {
        outputs,           bassChannel,
        otherNotesChannel, [&] { return BassLineEngine::Settings { octaveTranspose, lowestNote, tone, doNotRelease }; },
        &filter,           clock
    };
};
} // namespace fondline
