#include "RouterHarness.h"

#include "engine/BassPitch.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <set>

using namespace fondline;

using namespace MidiEvents;

namespace
{
/** What one output device hears, as a MIDI instrument hears it: a note-on
    starts (channel, note), a note-off of the same channel and note ends it,
    controller 64 holds or lifts the pedal of its channel. Checked strictly:
    a note-on for a note that sounds, a note-off for a note that does not, or
    All Notes Off on a channel where notes still sound (the router ends them
    one by one first) is a fault. */
struct Hearing
{
    std::set<std::pair<int, int>> notes;
    std::set<int> pedalDown;
    std::vector<std::string> faults;

    void hear (const juce::MidiMessage& m)
    {
        const int channel = m.getChannel();
        if (m.isNoteOn())
        {
            if (! notes.insert ({ channel, m.getNoteNumber() }).second)
                faults.push_back ("second note-on " + MidiEvents::describe (m));
        }
        else if (m.isNoteOff())
        {
            if (notes.erase ({ channel, m.getNoteNumber() }) == 0)
                faults.push_back ("note-off of a note not on: " + MidiEvents::describe (m));
        }
        else if (m.isSustainPedalOn())
            pedalDown.insert (channel);
        else if (m.isSustainPedalOff())
            pedalDown.erase (channel);
        else if (m.isAllNotesOff())
            for (const auto& [c, note] : notes)
                if (c == channel)
                    faults.push_back ("All Notes Off over note " + std::to_string (note));
    }

    bool silent() const { return notes.empty() && pedalDown.empty(); }
};

/** The harness with each output device feeding a Hearing, kept after the
    device is taken out as the selector takes it (another device chosen, or
    none). */
struct HearingRouter : RouterHarness
{
    HearingRouter()
    {
        bassHearing = install (outputs.bass);
        otherHearing = install (outputs.otherNotes);
    }

    Hearing* install (std::unique_ptr<MidiOutputDevice>& slot)
    {
        auto& hearing = hearings.emplace_back();
        outputs.exchange (slot,
                          std::make_unique<Device> ([&hearing] (const juce::MidiMessage& m) { hearing.hear (m); }));
        return &hearing;
    }

    /** As the selector changes a device: the router lets go of the old one,
        which is closed; the new one, if any, opens. */
    void changeDevice (std::unique_ptr<MidiOutputDevice>& slot, Hearing*& hearing, bool none)
    {
        router.takeDevice (slot).reset();
        if (hearing != nullptr)
        {
            EXPECT_TRUE (hearing->silent()) << "a device taken out still sounds";
        }
        hearing = none ? nullptr : install (slot);
    }

    std::deque<Hearing> hearings; // every device ever opened
    Hearing* bassHearing = nullptr;
    Hearing* otherHearing = nullptr;
};

/** A settings change as the application makes it: new values, then the
    router's all-notes removal. */
void changeSettings (HearingRouter& r, std::mt19937& random)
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

/** A channel box changed, or a channel setting out of range (the router clamps it). */
void changeChannel (HearingRouter& r, std::mt19937& random)
{
    auto& channel = random() % 2 == 0 ? r.bassChannel : r.otherNotesChannel;
    channel = static_cast<int> (random() % 20) - 2;
}

void changeDevice (HearingRouter& r, std::mt19937& random)
{
    const bool none = random() % 4 == 0;
    if (random() % 2 == 0)
        r.changeDevice (r.outputs.bass, r.bassHearing, none);
    else
        r.changeDevice (r.outputs.otherNotes, r.otherHearing, none);
}

/** After endEveryNote nothing sounds anywhere and no device ever heard a fault. */
void expectAllEnded (HearingRouter& r)
{
    r.router.endEveryNote();
    for (const auto& hearing : r.hearings)
    {
        EXPECT_TRUE (hearing.notes.empty());
        EXPECT_TRUE (hearing.pedalDown.empty());
        EXPECT_EQ (hearing.faults, std::vector<std::string>());
    }
}
} // namespace

TEST (MidiOutRouterProperty, EveryNoteEndsOnceWhereItStartedAndOnlyABassKeptByDoNotReleaseOutlastsItsKeys)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random (seed);
        HearingRouter r;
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
            r.clock.ms = ms;

            if (action < 40)
            {
                r.play (ms, noteOn (note, 1 + static_cast<int> (random() % 127), 1 + static_cast<int> (random() % 16)));
                held.insert (note);
            }
            else if (action < 75 && ! held.empty())
            {
                auto it = held.begin();
                std::advance (it, static_cast<long> (random() % held.size()));
                r.play (ms, random() % 4 == 0 ? noteOn (*it, 0) : noteOff (*it));
                held.erase (it);
            }
            else if (action < 85)
            {
                pedalDown = ! pedalDown;
                r.play (ms, controller (64, pedalDown ? 64 + static_cast<int> (random() % 64) : 0));
            }
            else if (action < 87)
            {
                r.play (ms, controller (123, 0));
                held.clear();
            }
            else if (action < 90)
            {
                changeSettings (r, random);
            }
            else if (action < 94)
            {
                changeChannel (r, random);
            }
            else if (action < 97)
            {
                changeDevice (r, random);
            }
            else if (action < 98)
            {
                r.router.endEveryNote(); // "Panic"; the keys stay down on the keyboard
                for (auto* hearing : { r.bassHearing, r.otherHearing })
                {
                    if (hearing != nullptr)
                    {
                        ASSERT_TRUE (hearing->silent());
                    }
                }
            }

            // The other output sounds only keys held down.
            if (r.otherHearing != nullptr)
            {
                for (const auto& [channel, key] : r.otherHearing->notes)
                    ASSERT_TRUE (held.count (key) == 1) << "other note " << key << " sounds without its key";
            }
            if (r.bassHearing != nullptr)
            {
                ASSERT_LE (r.bassHearing->notes.size(), 2u);
            }
        }

        // Both outputs open for the end, as the selector opens them.
        if (r.bassHearing == nullptr)
            r.bassHearing = r.install (r.outputs.bass);
        if (r.otherHearing == nullptr)
            r.otherHearing = r.install (r.outputs.otherNotes);

        for (const int key : held)
            r.play (r.clock.ms + 1, noteOff (key));
        r.play (r.clock.ms + 1, pedal (false));
        if (r.tone != Tone::midiOutput)
        {
            r.tone = Tone::midiOutput;
            r.router.removeAllNotesMidiProc();
        }

        EXPECT_TRUE (r.otherHearing->notes.empty());
        if (r.doNotRelease)
        {
            // A bass kept by do not release: at most one, ended by the next key.
            ASSERT_LE (r.bassHearing->notes.size(), 1u);
            r.play (r.clock.ms + 1000, noteOn (90, 100));
            const int newBass = BassPitch::midiBassNote (90, r.octaveTranspose, r.lowestNote);
            EXPECT_EQ (r.bassHearing->notes,
                       (std::set<std::pair<int, int>> { { std::clamp (r.bassChannel.load(), 1, 16), newBass } }));
            r.play (r.clock.ms + 1000, noteOff (90));
        }
        else
        {
            EXPECT_TRUE (r.bassHearing->notes.empty());
        }

        expectAllEnded (r);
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
    HearingRouter r;
    for (const auto& message : burst())
        r.play (r.clock.ms + 1, message);

    for (int note = 0; note < 128; ++note)
        r.play (r.clock.ms, noteOff (note));
    r.play (r.clock.ms, pedal (false));

    EXPECT_TRUE (r.bassHearing->notes.empty());
    EXPECT_TRUE (r.otherHearing->notes.empty());
    expectAllEnded (r);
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
