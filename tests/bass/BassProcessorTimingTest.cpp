// The standalone's bass processor around settings changes and across time:
// which block ends the old bass, what the burst reaches, how press times age
// and how long the legato window lasts on the internal clock.

#include "BassProcessorHarness.h"

#include <gtest/gtest.h>

using namespace fondline;

using namespace MidiEvents;

namespace
{
/** Asks for the built-in synthesizer tone while a block is processed, as an
    editor on the message thread may at any moment: when controller 20
    passes through. */
struct RequestingMidBlock : BassProcessor
{
    using BassProcessor::BassProcessor;

    void byPassMidiMessage (const uint8_t* data, int numBytes, int time) override
    {
        if (numBytes == 3 && (data[0] & 0xF0) == 0xB0 && data[1] == 20)
            requestTone (Tone::builtInSynthesizer);
        BassProcessor::byPassMidiMessage (data, numBytes, time);
    }
};
} // namespace

TEST (BassProcessorTiming, AChangeRequestedDuringABlockWaitsForTheNextBlocksBurst)
{
    ProcessorHarness<RequestingMidBlock> bass (44100.0, true, true, juce::String(), Tone::externalInstrument, 0, 40,
                                               nullptr, false);
    bass.block ({ { 10, noteOn (60, 100) } });
    EXPECT_EQ (describe (bass.processor.generatedMidi()), (Lines { "on 48 100 @10" }));

    bass.block ({ { 5, controller (20, 0) } });
    EXPECT_EQ (bass.processor.currentTone(), Tone::externalInstrument) << "this block carried no burst";

    bass.block();
    EXPECT_EQ (describe (bass.processor.generatedMidi()), (Lines { "off 48 @0" }))
        << "the instrument hears the note-off";
    EXPECT_EQ (bass.processor.currentTone(), Tone::builtInSynthesizer);
}

TEST (BassProcessorTiming, TheBurstPassesTheChannelFilterAndComesBeforeTheBlocksOwnEvents)
{
    // The keyboard plays on channel 2 with the filter on that channel; the
    // burst's pedal-up and note-offs still reach the notes, and a key struck
    // at sample 0 of the burst block becomes the new bass.
    for (const Tone tone : { Tone::builtInSynthesizer, Tone::midiOutput })
    {
        BassProcessorHarness bass (tone);
        bass.processor.midiInFilter.filterMidiChannel = true;
        bass.processor.midiInFilter.midiChannel = 2;
        bass.block ({ { 0, pedal (true, 2) }, { 10, noteOn (60, 100, 2) } });

        bass.processor.requestOctaveTranspose (1);
        const auto out = bass.block ({ { 0, noteOn (64, 90, 2) } });

        EXPECT_FALSE (bass.processor.sustainPedalDown) << toInt (tone);
        ASSERT_EQ (bass.processor.heldKeys().size(), 1u) << toInt (tone);
        EXPECT_EQ (bass.processor.heldKeys().front().note, 64) << toInt (tone);
        EXPECT_EQ (bass.processor.currentVoice.state, voiceState::On) << toInt (tone);
        EXPECT_EQ (bass.processor.currentVoice.note, 64) << toInt (tone);
        if (tone == Tone::midiOutput)
        {
            EXPECT_EQ (out, (Lines { "off 48 @0", "on 52 90 @0" }));
        }
    }
}

TEST (BassProcessorTiming, AHostBlockLongerThanAnnouncedAgesThePressTimesByAllOfIt)
{
    // Prepared for 512 samples, handed 4096 (93 ms at 44.1 kHz): rendered in
    // eight pieces, one key pressed in the first and one in the sixth.
    BassProcessorHarness bass (Tone::builtInSynthesizer);
    const int length = 8 * BassProcessorHarness::blockSize;
    juce::AudioBuffer<float> audio (2, length);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (48, 100), 10);
    midi.addEvent (noteOn (55, 100), 3000);
    bass.processor.processBlock (audio, midi);

    ASSERT_EQ (bass.processor.heldKeys().size(), 2u);
    EXPECT_EQ (bass.processor.heldKeys()[0].pressTime, 2 * 10 - 2 * length);
    EXPECT_EQ (bass.processor.heldKeys()[1].pressTime, 2 * 3000 - 2 * length);

    // 55 went down 25 ms before this release: inside the legato window.
    bass.block ({ { 0, noteOff (48) } });
    EXPECT_EQ (bass.processor.currentVoice.state, voiceState::On);
    EXPECT_EQ (bass.processor.currentVoice.note, 55);
}

TEST (BassProcessorTiming, DoNotReleaseSwitchedOnAfterTheBassEndedLeavesItEnded)
{
    // Released: 48 was the bass and ended, 55 (pressed long before) did not
    // take over. Idle: nothing has sounded yet. Releasing 55 with "do not
    // release" now on must not bring a bass back.
    for (const bool played : { true, false })
    {
        BassProcessorHarness bass (Tone::builtInSynthesizer);
        if (played)
        {
            bass.block ({ { 0, noteOn (48, 100) }, { 0, noteOn (55, 100) } });
            bass.idle (8); // past the legato window
            bass.block ({ { 0, noteOff (48) } });
            bass.idle (100);
        }

        bass.processor.setSettingAtOnce (&BassLineEngine::Settings::doNotRelease, true);
        bass.block ({ { 0, noteOff (55) } });
        EXPECT_EQ (bass.processor.currentVoice.state, played ? voiceState::Released : voiceState::Idle) << played;
        bass.idle (1);
        EXPECT_EQ (bass.peak(), 0.0f) << played;
    }
}

TEST (BassProcessorTiming, TheLegatoWindowIsSixtyFiveMillisecondsOfTheInternalClock)
{
    // Device samples between the press of the upper key and the release of
    // the bass key: just inside and just outside 0.065 s of internal samples.
    struct Case
    {
        double rate;
        int inside, outside;
    };
    const Case cases[] = {
        { 44100.0, 2866, 2867 },    // 5733 internal samples at 88.2 kHz
        { 96000.0, 6239, 6241 },    // 6240, the device's own clock
        { 192000.0, 12478, 12482 }, // 6240 internal samples at 96 kHz
    };

    for (const auto& c : cases)
        for (const int gap : { c.inside, c.outside })
        {
            BassProcessorHarness bass (Tone::midiOutput, c.rate);
            const int block = BassProcessorHarness::blockSize;
            bass.block ({ { 0, noteOn (48, 100) } });
            const int pressAt = block + 88;
            bass.block ({ { pressAt - block, noteOn (55, 80) } });

            const int releaseAt = pressAt + gap;
            int blockStart = 2 * block;
            for (; releaseAt >= blockStart + block; blockStart += block)
                bass.block();

            const auto out = bass.block ({ { releaseAt - blockStart, noteOff (48) } });
            const bool movedOn = out.size() == 2 && out.back().rfind ("on 43 80", 0) == 0;
            EXPECT_EQ (movedOn, gap == c.inside) << c.rate << " Hz, " << gap << " samples";
        }
}
