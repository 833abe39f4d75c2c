// Over many random performances the bass line never hangs a note: per note
// number, note-ons minus note-offs is always 0 or 1, at most one bass note
// sounds at a time, and once every key and the pedal are up nothing sounds
// (but a bass kept by "do not release", until a settings change ends it).

#include "MidiFxHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <set>

using namespace fondline;

namespace
{
struct Performance
{
    explicit Performance (unsigned seed) : random (seed) {}

    int pick (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }
    bool chance (int percent) { return pick (1, 100) <= percent; }

    /** A block of random playing. Chords land within a few samples (inside
        the legato window) or spread over the block (outside it at small
        block sizes only after several blocks). */
    std::vector<MidiFxHarness::Timed> nextBlock()
    {
        std::vector<MidiFxHarness::Timed> events;
        const int count = chance (40) ? 0 : pick (1, 6);
        int position = pick (0, 50);

        for (int i = 0; i < count && position < MidiFxHarness::blockSize; ++i)
        {
            const int channel = pick (1, 3);
            const int what = pick (1, 100);

            if (what <= 40)
            {
                const int note = pick (24, 96);
                if (held.count (note) == 0 || chance (10)) // sometimes a re-strike without release
                    events.push_back ({ position, MidiEvents::noteOn (note, pick (1, 127), channel) });
                held.insert (note);
            }
            else if (what <= 80 && ! held.empty())
            {
                auto it = held.begin();
                std::advance (it, pick (0, static_cast<int> (held.size()) - 1));
                events.push_back ({ position, MidiEvents::noteOff (*it, channel) });
                held.erase (it);
            }
            else if (what <= 95)
            {
                events.push_back ({ position, MidiEvents::pedal (chance (50), channel) });
            }
            else
            {
                events.push_back ({ position, MidiEvents::controller (123, 0, channel) });
                held.clear();
            }

            position += chance (50) ? pick (0, 3) : pick (20, 400);
        }
        return events;
    }

    /** Lifts every key still down and the pedal. */
    std::vector<MidiFxHarness::Timed> letGo()
    {
        std::vector<MidiFxHarness::Timed> events;
        for (const int note : held)
            events.push_back ({ 0, MidiEvents::noteOff (note) });
        events.push_back ({ 1, MidiEvents::pedal (false) });
        held.clear();
        return events;
    }

    std::mt19937 random;
    std::set<int> held;
};

/** Counts, per note number, the note-ons the output has not ended yet, as a
    receiver that gives every note-on its own voice would. */
struct Listener
{
    void hear (const juce::MidiBuffer& out)
    {
        for (const auto event : out)
        {
            const auto m = event.getMessage();
            if (! m.isNoteOnOrOff())
                continue;

            ASSERT_EQ (m.getChannel(), 1);
            const int note = m.getNoteNumber();
            if (m.isNoteOn())
            {
                ASSERT_EQ (open[static_cast<size_t> (note)], 0) << "a second note-on of " << note;
                ASSERT_EQ (sounding(), 0) << "a second bass note started with " << note;
                ++open[static_cast<size_t> (note)];
            }
            else
            {
                ASSERT_EQ (open[static_cast<size_t> (note)], 1) << "note-off " << note << " matches no note-on";
                --open[static_cast<size_t> (note)];
            }
        }
    }

    int sounding() const { return std::accumulate (open.begin(), open.end(), 0); }

    std::array<int, 128> open {};
};
} // namespace

TEST (BassLineProperty, NoBassNoteIsLeftSoundingOnceEverythingIsUp)
{
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        Performance performance (seed);
        MidiFxHarness fx;
        Listener listener;

        for (int block = 0; block < 150; ++block)
        {
            if (performance.chance (3))
                fx.processor.requestOctaveTranspose (performance.pick (0, 4));
            if (performance.chance (3))
                fx.processor.requestLowestNote (performance.pick (0, 18));
            if (performance.chance (3))
                fx.processor.requestDoNotRelease (! fx.processor.requestedSettings().doNotRelease);

            fx.block (performance.nextBlock());
            listener.hear (fx.midi);
            if (testing::Test::HasFatalFailure())
                return;
        }

        fx.block (performance.letGo());
        listener.hear (fx.midi);
        fx.block();
        listener.hear (fx.midi);

        ASSERT_TRUE (fx.processor.heldKeys().empty());
        const auto& voice = fx.processor.currentVoice;
        const bool kept = voice.state == voiceState::Held && voice.heldByDoNotRelease != 0;
        ASSERT_EQ (listener.sounding(), kept ? 1 : 0) << "a hanging bass note";

        // A settings change ends even a bass kept by "do not release".
        fx.processor.requestOctaveTranspose (fx.processor.currentSettings().octaveTranspose);
        fx.block();
        listener.hear (fx.midi);
        ASSERT_EQ (listener.sounding(), 0) << "a hanging bass note";
    }
}
