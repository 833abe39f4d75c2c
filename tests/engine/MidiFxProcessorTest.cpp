/*
 * Drives the MIDI effect block by block through the harness and compares its MIDI output as text
 * lines. At the defaults a key becomes a bass note one octave lower on channel 1. Other messages
 * pass, except the sustain pedal and All Notes Off, and audio is left alone. Settings requested
 * while prepared take effect at the end of the next block, which begins with a note-off burst
 * ending the sounding bass at its old pitch. While unprepared, they apply at once.
 */
#include "MidiFxHarness.h"

#include <gtest/gtest.h>

using namespace fondline;

using namespace MidiEvents;

TEST (MidiFxProcessor, BassNoteOnChannelOneAtTheKeysPosition)
{
    MidiFxHarness fx;
    // Key 60 on channel 5 at sample 10 becomes bass note 48 at the same sample; a line without
    // "ch" is on channel 1.
    EXPECT_EQ (fx.block ({ { 10, noteOn (60, 100, 5) } }), (Lines { "on 48 100 @10" }));
    EXPECT_EQ (fx.block ({ { 5, noteOff (60, 5) } }), (Lines { "off 48 @5" }));
    EXPECT_EQ (fx.block(), Lines {}) << "a block with no MIDI yields no MIDI";
}

TEST (MidiFxProcessor, PassesEveryOtherMessageButPedalAndAllNotesOff)
{
    MidiFxHarness fx;
    const auto sysex = juce::MidiMessage::createSysExMessage ("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    // CC 64 at sample 5 and CC 123 at sample 6 are consumed. The pitch wheel, volume controller
    // and system-exclusive message keep their channels and sample positions.
    EXPECT_EQ (fx.block ({ { 3, juce::MidiMessage::pitchWheel (2, 1000) },
                           { 4, controller (7, 99, 3) },
                           { 5, pedal (true) },
                           { 6, controller (123, 0) },
                           { 7, sysex } }),
               (Lines { "bend 1000 ch2 @3", "cc 7 99 ch3 @4", "raw f0 01 02 03 04 05 06 07 08 09 f7 @7" }));
}

TEST (MidiFxProcessor, VelocityComesBackUnchanged)
{
    MidiFxHarness fx;
    // Every velocity from 1 to 127 is checked; only the first output line, the note-on, is
    // compared.
    for (int velocity = 1; velocity <= 127; ++velocity)
    {
        const auto out = fx.block ({ { 0, noteOn (60, velocity) }, { 1, noteOff (60) } });
        ASSERT_EQ (out.front(), "on 48 " + std::to_string (velocity) + " @0");
    }
}

TEST (MidiFxProcessor, ConsecutiveReleasesSendOneNoteOff)
{
    MidiFxHarness fx;
    // With doNotRelease off, the key's note-off ends the bass at once, so the later All Notes Off
    // finds nothing sounding. Key 48 sounds as 36.
    fx.processor.setSettingAtOnce (&BassLineEngine::Settings::doNotRelease, false);
    fx.block ({ { 0, noteOn (48, 100) } });
    // The bass is released, then All Notes Off releases again in the same block.
    EXPECT_EQ (fx.block ({ { 1, noteOff (48) }, { 2, controller (123, 0) } }), (Lines { "off 36 @1" }));
}

TEST (MidiFxProcessor, OctaveChangeEndsTheOldBassWithTheOldOctave)
{
    MidiFxHarness fx;
    // Keys 60, 64 and 67 are held with 60 lowest, so the bass is 48.
    fx.block ({ { 0, noteOn (60, 100) }, { 0, noteOn (64, 100) }, { 1, noteOn (67, 100) } });

    // Index 2 is three octaves down: afterwards key 84 gives 84 − 36 = 48, while index 0 turns 60
    // into 60 − 12 = 48.
    fx.processor.requestOctaveTranspose (2); // "-3"
    EXPECT_EQ (fx.processor.currentSettings().octaveTranspose, 0) << "applied at the end of the next block";
    // The burst ends only the sounding bass, once at sample 0, and clears every held key rather
    // than moving the bass to another key.
    EXPECT_EQ (fx.block(), (Lines { "off 48 @0" })) << "no bass handed on from key to key by the burst";
    EXPECT_EQ (fx.processor.currentSettings().octaveTranspose, 2);
    EXPECT_TRUE (fx.processor.heldKeys().empty()) << "the burst ended every key";

    EXPECT_EQ (fx.block ({ { 0, noteOn (84, 100) } }), (Lines { "on 48 100 @0" }));
}

TEST (MidiFxProcessor, ANoteStartedInTheBurstBlockEndsAtThePitchItWasSent)
{
    // The burst block still plays with the old settings; its note must not be
    // left hanging when the new settings apply.
    MidiFxHarness fx;
    // Index 18 becomes lowestNote 53, that is 35 + 18, matching index 0 giving 35 further down.
    fx.processor.requestLowestNote (18); // "F1"
    const auto first = fx.block ({ { 100, noteOn (60, 100) } });
    EXPECT_EQ (first, (Lines { "on 48 100 @100" }));
    EXPECT_EQ (fx.processor.currentSettings().lowestNote, 53);
    // The note-off uses the pitch actually sent, 48, even though lowestNote is already 53.
    EXPECT_EQ (fx.block ({ { 0, noteOff (60) } }), (Lines { "off 48 @0" }));
}

TEST (MidiFxProcessor, SettingsApplyAtOnceWhileAudioIsNotPrepared)
{
    MidiFxProcessor processor;
    processor.requestOctaveTranspose (4);
    processor.requestLowestNote (0);
    EXPECT_EQ (processor.currentSettings().octaveTranspose, 4);
    EXPECT_EQ (processor.currentSettings().lowestNote, 35);
    // The burst is recorded as pending even though both settings changed immediately.
    EXPECT_TRUE (processor.noteOffBurstPending());
}

TEST (MidiFxProcessor, PluginProperties)
{
    MidiFxProcessor processor;
    EXPECT_EQ (processor.getName(), "Fondline MIDI FX");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBusCount (false), 0);
    EXPECT_EQ (processor.currentSettings().octaveTranspose, 0);
    EXPECT_EQ (processor.currentSettings().lowestNote, 40);
    EXPECT_EQ (processor.currentTone(), Tone::midiOutput);
    EXPECT_FALSE (processor.currentSettings().doNotRelease);
}

TEST (MidiFxProcessor, AudioPassesThroughUntouched)
{
    MidiFxHarness fx;
    fx.midi.clear();
    // Channel 0 gets the even samples and channel 1 the odd ones, so samples (0,0) and (1,1) both
    // go in at 0.25.
    for (int i = 0; i < MidiFxHarness::blockSize; ++i)
        fx.audio.setSample (i % 2, i, 0.25f);

    fx.processor.processBlock (fx.audio, fx.midi);
    EXPECT_EQ (fx.audio.getSample (0, 0), 0.25f);
    EXPECT_EQ (fx.audio.getSample (1, 1), 0.25f);
}

TEST (MidiFxProcessor, TheSettingsChangeBurstComesBeforeTheBlocksOwnEvents)
{
    // A key pressed at sample 0 of the burst block becomes the bass and stays.
    MidiFxHarness fx;
    fx.processor.requestOctaveTranspose (1);
    // The key at sample 0 is handled after the burst, with the old settings, so the burst does not
    // end it and it stays held as the bass.
    EXPECT_EQ (fx.block ({ { 0, noteOn (60, 100) } }), (Lines { "on 48 100 @0" }));
    ASSERT_EQ (fx.processor.heldKeys().size(), 1u);
    EXPECT_EQ (fx.block ({ { 9, noteOff (60) } }), (Lines { "off 48 @9" }));
}

TEST (MidiFxProcessor, ASettingsChangeEndsABassKeptByDoNotRelease)
{
    MidiFxHarness fx;
    fx.processor.setSettingAtOnce (&BassLineEngine::Settings::doNotRelease, true);
    // doNotRelease keeps bass 48 sounding after its key is lifted, with no key held.
    fx.block ({ { 0, noteOn (60, 100) }, { 5, noteOff (60) } });
    fx.processor.requestLowestNote (18);
    // The settings change ends that kept bass and marks the current voice Released.
    EXPECT_EQ (fx.block(), (Lines { "off 48 @0" }));
    EXPECT_EQ (fx.processor.currentVoice.state, voiceState::Released);
}

TEST (MidiFxProcessor, AllSoundOffEndsEveryNoteTheKeptBassIncludedClearsThePedalAndPassesOn)
{
    MidiFxHarness fx;
    fx.processor.requestDoNotRelease (true);
    fx.block();
    // Key 60 is lifted with the pedal down and key 64 then joins, so bass 48 is still sounding
    // when the reset arrives.
    fx.block ({ { 0, noteOn (60, 100) }, { 1, pedal (true) }, { 2, noteOff (60) }, { 3, noteOn (64, 90) } });

    // CC 120 is passed on at its own position first, then the sounding bass 48 is ended at the
    // same sample.
    EXPECT_EQ (fx.block ({ { 7, controller (120, 0) } }), (Lines { "cc 120 0 @7", "off 48 @7" }));
    EXPECT_TRUE (fx.processor.heldKeys().empty());
    EXPECT_FALSE (fx.processor.sustainPedalDown);
    EXPECT_TRUE (fx.processor.currentSettings().doNotRelease) << "a reset changes no setting";

    // At octave index 0, key 55 gives 43.
    EXPECT_EQ (fx.block ({ { 0, noteOn (55, 100) } }), (Lines { "on 43 100 @0" })) << "the bass line goes on";
}
