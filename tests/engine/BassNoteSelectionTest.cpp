#include "engine/BassPitch.h"

#include "MidiFxHarness.h"

#include <gtest/gtest.h>

using namespace fondline;

using namespace MidiEvents;

TEST (BassPitch, OctaveAndMidiBassNoteForEachSetting)
{
    struct Case
    {
        int octaveTranspose, lowestNote, played, k, midiBass;
    };
    const Case cases[] = {
        { 0, 40, 64, 0, 52 },  // "-1", "E0"
        { 0, 40, 45, 0, 33 },  // 45 >= 40 still drops one octave
        { 0, 40, 39, -1, 39 }, // below the lowest note: the key itself
        { 2, 40, 60, 1, 36 },  // "-3" would go below E0: only two octaves
        { 4, 40, 100, 4, 40 }, // "-5" where it fits
        { 4, 53, 52, -1, 52 }, // below "F1" with any octave
        { 4, 35, 35, 0, 23 },  // lowest "B-1" exactly
        { 1, 40, 127, 1, 103 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (BassPitch::octaveFor (c.played, c.octaveTranspose, c.lowestNote), c.k) << c.played;
        EXPECT_EQ (BassPitch::midiBassNote (c.played, c.octaveTranspose, c.lowestNote), c.midiBass) << c.played;
    }
}

TEST (BassPitch, LowestNoteNames)
{
    EXPECT_EQ (BassPitch::lowestNoteFromName ("B-1"), 35);
    EXPECT_EQ (BassPitch::lowestNoteFromName ("E0"), 40);
    EXPECT_EQ (BassPitch::lowestNoteFromName ("C#1"), 49);
    EXPECT_EQ (BassPitch::lowestNoteFromName ("F1"), 53);
    EXPECT_EQ (BassPitch::lowestNoteFromName ("F#1"), -1);
    EXPECT_EQ (BassPitch::lowestNoteFromName ("E"), -1);
    EXPECT_EQ (BassPitch::lowestNoteFromName (""), -1);
}

TEST (BassNoteSelection, LowestKeyOfAChordWhateverTheOrder)
{
    MidiFxHarness fx;
    // 52 first, then 48 takes over, 55 does nothing.
    EXPECT_EQ (fx.block ({ { 0, noteOn (52, 90) }, { 10, noteOn (48, 91) }, { 20, noteOn (55, 92) } }),
               (Lines { "on 40 90 @0", "off 40 @10", "on 36 91 @10" }));

    // Releasing a key that is not the bass changes nothing audible.
    fx.idle (10);
    EXPECT_EQ (fx.block ({ { 5, noteOff (52) } }), Lines {});
    EXPECT_EQ (fx.block ({ { 5, noteOff (48) }, { 6, noteOff (55) } }), (Lines { "off 36 @5" }));
}

TEST (BassNoteSelection, ReStrikingTheBassEndsItFirstAndKeepsPressTime)
{
    MidiFxHarness fx;
    fx.block ({ { 100, noteOn (48, 60) } });
    fx.block ({ { 0, pedal (true) }, { 10, noteOff (48) } });
    EXPECT_EQ (fx.block ({ { 20, noteOn (48, 110) } }), (Lines { "off 36 @20", "on 36 110 @20" }));

    ASSERT_EQ (fx.processor.heldKeys().size(), 1u);
    const auto& entry = fx.processor.heldKeys().front();
    EXPECT_EQ (entry.state, voiceState::On);
    EXPECT_EQ (entry.pressTime, 100 - 3 * MidiFxHarness::blockSize) << "press time of the first strike, aged";
    EXPECT_DOUBLE_EQ (entry.velocity, 110.0 / 127.0);
}

TEST (BassNoteSelection, LegatoWindowIs65msOfTheHostClock)
{
    // At 44.1 kHz the window is 2866.5 samples: the next key takes over when
    // it was pressed at most 2866 samples before the bass key goes up.
    for (const int gap : { 2866, 2867 })
    {
        MidiFxHarness fx;
        fx.block ({ { 0, noteOn (48, 100) } });
        const int pressAt = 600; // second block, position 88
        const int releaseAt = pressAt + gap;
        fx.block ({ { pressAt - MidiFxHarness::blockSize, noteOn (55, 80) } });

        int blockStart = 2 * MidiFxHarness::blockSize;
        while (releaseAt >= blockStart + MidiFxHarness::blockSize)
        {
            fx.block();
            blockStart += MidiFxHarness::blockSize;
        }

        const auto out = fx.block ({ { releaseAt - blockStart, noteOff (48) } });
        const auto at = " @" + std::to_string (releaseAt - blockStart);

        if (gap == 2866)
            EXPECT_EQ (out, (Lines { "off 36" + at, "on 43 80" + at })) << "moves to 55 with no release between";
        else
            EXPECT_EQ (out, (Lines { "off 36" + at })) << "the bass ends, 55 stays silent";
    }
}

TEST (BassNoteSelection, SustainPedalHoldsTheBassUntilLifted)
{
    MidiFxHarness fx;
    fx.block ({ { 0, noteOn (48, 100) }, { 1, noteOn (52, 100) }, { 2, pedal (true) } });
    fx.idle (20);

    // Releasing the bass key queues a hold; releasing other keys removes them.
    EXPECT_EQ (fx.block ({ { 3, noteOff (48) }, { 4, noteOff (52) } }), Lines {});
    ASSERT_EQ (fx.processor.heldKeys().size(), 1u);
    EXPECT_EQ (fx.processor.heldKeys().front().note, 48);
    EXPECT_EQ (fx.processor.heldKeys().front().state, voiceState::Held);
    EXPECT_EQ (fx.processor.currentVoice.state, voiceState::Held);

    // A higher key does not take over a bass held by the pedal.
    EXPECT_EQ (fx.block ({ { 5, noteOn (60, 100) } }), Lines {});
    fx.idle (20);

    // Lifting the pedal releases the bass and removes the held entries.
    EXPECT_EQ (fx.block ({ { 6, pedal (false) } }), (Lines { "off 36 @6" }));
    ASSERT_EQ (fx.processor.heldKeys().size(), 1u);
    EXPECT_EQ (fx.processor.heldKeys().front().note, 60);
}

TEST (BassNoteSelection, DoNotReleaseKeepsTheBassUntilAnyNextKey)
{
    MidiFxHarness fx;
    fx.processor.setSettingAtOnce (&BassLineEngine::Settings::doNotRelease, true);

    fx.block ({ { 0, noteOn (48, 100) } });
    EXPECT_EQ (fx.block ({ { 0, noteOff (48) } }), Lines {});
    EXPECT_EQ (fx.processor.currentVoice.state, voiceState::Held);
    EXPECT_EQ (fx.processor.currentVoice.heldByDoNotRelease, 1);

    // Even a key above the old bass becomes the new bass.
    EXPECT_EQ (fx.block ({ { 7, noteOn (60, 100) } }), (Lines { "off 36 @7", "on 48 100 @7" }));

    // A key above a key still held does not.
    fx.block ({ { 0, noteOff (60) } });
    fx.block ({ { 0, noteOn (50, 90) }, { 1, noteOn (55, 90) } });
    EXPECT_EQ (fx.processor.lastBassNoteSent(), 50);
}

TEST (BassNoteSelection, PedalDoesNotEndABassKeptByDoNotRelease)
{
    MidiFxHarness fx;
    fx.processor.setSettingAtOnce (&BassLineEngine::Settings::doNotRelease, true);
    fx.block ({ { 0, pedal (true) }, { 1, noteOn (48, 100) }, { 2, noteOff (48) } });
    EXPECT_EQ (fx.block ({ { 0, pedal (false) } }), Lines {});
    EXPECT_EQ (fx.processor.lastBassNoteSent(), 48);
}

TEST (BassNoteSelection, AllNotesOffEndsTheBassAndEmptiesTheList)
{
    MidiFxHarness fx;
    fx.block ({ { 0, noteOn (48, 100) }, { 0, noteOn (55, 100) }, { 0, noteOn (60, 100) } });
    EXPECT_EQ (fx.block ({ { 9, controller (123, 0) } }), (Lines { "off 36 @9" }));
    EXPECT_TRUE (fx.processor.heldKeys().empty());
}

TEST (BassNoteSelection, LegatoNeverMovesToAKeyAlreadyReleasedUnderThePedal)
{
    // 52 is struck and released under the pedal, 48 takes the bass and is
    // released too; lifting the pedal soon after must end 48 rather than hand
    // the bass to 52, which nobody holds any more.
    MidiFxHarness fx;
    const auto out = fx.block ({ { 0, pedal (true) },
                                 { 10, noteOn (52, 100) },
                                 { 20, noteOff (52) },
                                 { 30, noteOn (48, 100) },
                                 { 40, noteOff (48) },
                                 { 50, pedal (false) } });

    EXPECT_EQ (out, (Lines { "on 40 100 @10", "off 40 @30", "on 36 100 @30", "off 36 @50" }));
    EXPECT_TRUE (fx.processor.heldKeys().empty());
}
