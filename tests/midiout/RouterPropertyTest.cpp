#include "RouterHarness.h"

#include "engine/BassPitch.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace MidiEvents;

namespace
{
/** What sounds on one output: a note-on starts (channel, note), a note-off
    of the same channel and note ends it, as a MIDI instrument hears them. */
struct Sounding
{
    std::set<std::pair<int, int>> notes;

    void hear (const juce::MidiMessage& m)
    {
        if (m.isNoteOn())
            notes.insert ({ m.getChannel(), m.getNoteNumber() });
        else if (m.isNoteOff())
            notes.erase ({ m.getChannel(), m.getNoteNumber() });
    }
};

/** The harness with both outputs feeding Sounding instead of text. */
struct SoundingRouter : RouterHarness
{
    SoundingRouter()
    {
        outputs.bass = std::make_unique<Device> ([this] (const juce::MidiMessage& m) { bassSounds.hear (m); });
        outputs.otherNotes = std::make_unique<Device> ([this] (const juce::MidiMessage& m) { otherSounds.hear (m); });
    }

    Sounding bassSounds, otherSounds;
};

/** A settings change as the application makes it: new values, then the
    router's all-notes removal. */
void changeSettings (SoundingRouter& r, std::mt19937& random)
{
    switch (random() % 4)
    {
        case 0:
            r.octaveTranspose = static_cast<int> (random() % 5);
            break;
        case 1:
            r.lowestNote = 35 + static_cast<int> (random() % 19);
            break;
        case 2:
            r.doNotRelease = ! r.doNotRelease;
            break;
        default:
            r.tone = r.tone == Tone::midiOutput
                         ? (random() % 2 == 0 ? Tone::builtInSynthesizer : Tone::externalInstrument)
                         : Tone::midiOutput;
            break;
    }
    r.router.removeAllNotesMidiProc();
}
} // namespace

TEST (MidiOutRouterProperty, AfterEveryKeyAndThePedalAreUpOnlyABassKeptByDoNotReleaseSounds)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        SoundingRouter r;
        r.doNotRelease = random() % 2 == 0;
        r.clock.ms = static_cast<uint32_t> (random()); // anywhere, wrapping included

        std::set<int> held;
        bool pedalDown = false;

        for (int step = 0; step < 300; ++step)
        {
            const uint32_t gaps[] = { 0, static_cast<uint32_t> (random() % 20), static_cast<uint32_t> (random() % 120),
                                      1000 };
            const uint32_t ms = r.clock.ms + gaps[random() % 4];
            const int note = 36 + static_cast<int> (random() % 30);
            const int action = static_cast<int> (random() % 100);

            if (action < 45)
            {
                r.play (ms, noteOn (note, 1 + static_cast<int> (random() % 127), 1 + static_cast<int> (random() % 16)));
                held.insert (note);
            }
            else if (action < 85 && ! held.empty())
            {
                auto it = held.begin();
                std::advance (it, static_cast<long> (random() % held.size()));
                r.play (ms, random() % 4 == 0 ? noteOn (*it, 0) : noteOff (*it));
                held.erase (it);
            }
            else if (action < 95)
            {
                pedalDown = ! pedalDown;
                r.play (ms, controller (64, pedalDown ? 64 + static_cast<int> (random() % 64) : 0));
            }
            else if (action < 97)
            {
                r.play (ms, controller (123, 0));
                held.clear();
            }
            else
            {
                r.clock.ms = ms;
                changeSettings (r, random);
            }

            // The other output sounds only keys held down.
            for (const auto& [channel, key] : r.otherSounds.notes)
                ASSERT_TRUE (held.count (key) == 1) << "other note " << key << " sounds without its key";
            ASSERT_LE (r.bassSounds.notes.size(), 2u);
        }

        for (const int key : held)
            r.play (r.clock.ms + 1, noteOff (key));
        r.play (r.clock.ms + 1, pedal (false));
        if (r.tone != Tone::midiOutput)
        {
            r.tone = Tone::midiOutput;
            r.router.removeAllNotesMidiProc();
        }

        EXPECT_TRUE (r.otherSounds.notes.empty());
        if (! r.doNotRelease)
        {
            EXPECT_TRUE (r.bassSounds.notes.empty());
            continue;
        }

        // A bass kept by do not release: at most one, ended by the next key...
        ASSERT_LE (r.bassSounds.notes.size(), 1u);
        r.play (r.clock.ms + 1000, noteOn (90, 100));
        const int newBass = BassPitch::midiBassNote (90, r.octaveTranspose, r.lowestNote);
        EXPECT_EQ (r.bassSounds.notes, (std::set<std::pair<int, int>> { { 1, newBass } }));
        // ...or by the next settings change.
        r.play (r.clock.ms + 1000, noteOff (90));
        r.router.removeAllNotesMidiProc();
        EXPECT_TRUE (r.bassSounds.notes.empty());
    }
}

namespace
{
/** 10^5 incoming messages of every kind, malformed ones included: notes on
    any channel, running status left as bare data bytes, truncated channel
    messages, system and real-time messages, long system-exclusive ones. */
std::vector<juce::MidiMessage> burst()
{
    std::mt19937 random (7);
    const uint8_t longSysex[] = { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0x01, 0x02, 0x03, 0xF7 };

    std::vector<juce::MidiMessage> messages;
    messages.reserve (100000);
    while (messages.size() < 100000)
    {
        const int channel = 1 + static_cast<int> (random() % 16);
        const int note = static_cast<int> (random() % 128);
        switch (random() % 10)
        {
            case 0:
            case 1:
            case 2:
                messages.push_back (noteOn (note, 1 + static_cast<int> (random() % 127), channel));
                break;
            case 3:
            case 4:
                messages.push_back (noteOff (note, channel));
                break;
            case 5:
                messages.push_back (controller (64, static_cast<int> (random() % 128), channel));
                break;
            case 6:
                messages.push_back (controller (static_cast<int> (random() % 128), 1, channel));
                break;
            case 7:
            {
                uint8_t bytes[3] = { static_cast<uint8_t> (random()), static_cast<uint8_t> (random()),
                                     static_cast<uint8_t> (random()) };
                messages.emplace_back (bytes, 1 + static_cast<int> (random() % 3));
                break;
            }
            case 8:
                messages.push_back (juce::MidiMessage (0xF8));
                break;
            default:
                messages.emplace_back (longSysex, static_cast<int> (sizeof (longSysex)));
                break;
        }
    }
    return messages;
}
} // namespace

TEST (MidiOutRouterProperty, ABurstOfAnyMessagesLeavesNothingSounding)
{
    SoundingRouter r;
    for (const auto& message : burst())
        r.play (r.clock.ms + 1, message);

    for (int note = 0; note < 128; ++note)
        r.play (r.clock.ms, noteOff (note));
    r.play (r.clock.ms, pedal (false));

    EXPECT_TRUE (r.bassSounds.notes.empty());
    EXPECT_TRUE (r.otherSounds.notes.empty());
}

TEST (MidiOutRouterProperty, HandlingMessagesAllocatesNothing)
{
    RouterHarness h;
    size_t sent = 0;
    h.outputs.bass = std::make_unique<RouterHarness::Device> ([&] (const juce::MidiMessage&) { ++sent; });
    h.outputs.otherNotes = std::make_unique<RouterHarness::Device> ([&] (const juce::MidiMessage&) { ++sent; });
    h.doNotRelease = true;
    h.filter.filterMidiRange = true; // the filter runs too

    const auto messages = burst();

    AllocationCounter counter;
    for (const auto& message : messages)
        h.play (h.clock.ms + 1, message);
    h.router.removeAllNotesMidiProc();
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (sent, messages.size() / 2);
}
