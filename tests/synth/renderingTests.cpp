// The audio path: rate ranges and host-rate conversion, controller curves,
// transport, the bar phase, parameters and sliders, and blocks a host
// should not send but may.
#include "SynthVoiceDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace fondline;

namespace
{
/** A moving wave without filter, so that conversion errors show. */
struct MovingVoice : SynthVoiceDriver
{
    // Filter type 4 leaves the wave unfiltered, so whatever the rate conversion does reaches the
    // output. Note 57 is held from construction, so the first block already sounds.
    MovingVoice (double rate, int hostBlock) : SynthVoiceDriver (rate, hostBlock)
    {
        setFormula (patch.waveForm, "sin(VCO1)");
        patch.filterType = 4;
        noteOn (57);
    }
};

// Builds a buffer holding one raw message at the given host sample. Tests add further events to
// the returned buffer and assign it to the driver's midi before the next block.
juce::MidiBuffer message (std::initializer_list<uint8_t> bytes, int time = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (std::data (bytes), static_cast<int> (bytes.size()), time);
    return midi;
}

// Reports whatever the test last stored, always in 3/4. Changing playing or ppq between blocks is
// how the tests make the transport change.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 3, 4 });
        return info;
    }

    bool playing = false;
    double ppq = 0.0;
    double bpm = 90.0;
};
} // namespace

// Each case gives the host rate and block and the internal rate and block the voice must pick.
// 44100 is doubled to 88200, so 512 becomes 1024; 96000 stays as it is; 192000 is halved to 96000,
// where 101 host samples need 51 internal ones because the odd sample rounds up. The peak check
// shows the converted output is not silent.
TEST (Rendering, RateRanges)
{
    struct Case
    {
        double hostRate;
        int hostBlock;
        float internalRate;
        int internalLength;
    };
    for (const auto& c : { Case { 44100.0, 512, 88200.0f, 1024 }, Case { 96000.0, 512, 96000.0f, 512 },
                           Case { 192000.0, 101, 96000.0f, 51 } })
    {
        SCOPED_TRACE (c.hostRate);
        MovingVoice synth (c.hostRate, c.hostBlock);
        synth.block (c.hostBlock);
        EXPECT_EQ (synth.clock.getInternalRate(), c.internalRate);
        EXPECT_EQ (synth.voice.internalBlockLength, c.internalLength);
        EXPECT_GT (SynthVoiceDriver::peak (synth.last), 0.01f);
    }
}

// The random start phases, note values and noise come from the synthesizer's
// own generator: the C library's sequence from seed 1, whatever else in the
// process seeded or drew from rand() (JUCE's VST3 support seeds it with an
// address at start-up, which made the first block's level vary from run to run).
TEST (Rendering, RandomDrawsIgnoreTheProcessWideGenerator)
{
    // Seed 1 is drawn again here to build the expected start phases: one draw per indexed signal,
    // taken modulo 1000 and scaled to thousandths, so each phase lies between 0 and 0.999.
    std::srand (1);
    double expectedPhases[SignalBuffers::numIndexed];
    for (double& phase : expectedPhases)
        phase = (std::rand() % 1000) * 0.001;

    std::vector<float> reference;
    // Each seed, plus one extra draw, disturbs the process-wide sequence before the voice is
    // built. The phases and the rendered samples must still match the first run exactly.
    for (unsigned int seed : { 1u, 12345u, 777u })
    {
        SCOPED_TRACE (seed);
        std::srand (seed);
        std::rand();
        MovingVoice synth (192000.0, 101);
        for (int n = 0; n < SignalBuffers::numIndexed; ++n)
            EXPECT_EQ (synth.voice.buffers.oscillatorPhases[n][0], expectedPhases[n]);

        // Noise and a random value join the wave, and a second note mid-stream draws fresh values,
        // so any draw from the shared sequence would change the samples.
        ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, "sin(VCO1) + noise * rdm2"));
        std::vector<float> out = synth.render (0.01);
        synth.noteOn (45);
        const auto& more = synth.render (0.01);
        out.insert (out.end(), more.begin(), more.end());
        if (reference.empty())
            reference = out;
        EXPECT_EQ (out, reference);
    }
}

// At 44100 the voice runs at 88200, so each host sample must be the mean of two consecutive
// internal samples, computed in double and then rounded to float, which is why exact equality
// holds. The check reads the second of two blocks, and channel 1 must copy channel 0.
TEST (Rendering, PairsAveragedBelow88k)
{
    MovingVoice synth (44100.0, 512);
    synth.block (512);
    synth.block (512);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (synth.last[static_cast<size_t> (i)],
                   static_cast<float> ((synth.voice.buffers.mix[2 * i] + synth.voice.buffers.mix[2 * i + 1]) * 0.5))
            << i;
    EXPECT_EQ (synth.audio.getSample (1, 100), synth.audio.getSample (0, 100));
}

// At 192000 the voice runs at half rate, so each internal sample fills two host samples. The
// lengths sum to 704, so the pairs line up from the start. An odd block leaves the second copy of
// its last internal sample for the next block, and the pairwise check across block edges fails if
// that copy is lost or comes out different.
TEST (Rendering, HalfRateRepeatsEverySampleAcrossOddBlocks)
{
    MovingVoice synth (192000.0, 101);
    std::vector<float> out;
    for (int n : { 101, 101, 100, 101, 100, 100, 101 })
    {
        const auto& samples = synth.block (n);
        out.insert (out.end(), samples.begin(), samples.end());
    }
    ASSERT_EQ (out.size() % 2, 0u);
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_EQ (out[i], out[i + 1]) << i;
    EXPECT_GT (SynthVoiceDriver::peak (out), 0.01f);
}

// The 14-bit value built from the two data bytes maps the centre, 0x2000, to 0 and the two ends to
// exactly 1 and -1. The event at host sample 10 lands at internal index 20 after doubling, and
// index 1023 shows the value holds to the block's end.
TEST (Rendering, PitchBendScaling)
{
    struct Case
    {
        uint8_t lsb, msb;
        double value;
    };
    SynthVoiceDriver synth;
    ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, "ptb"));
    for (const auto& c : { Case { 0x00, 0x40, 0.0 }, Case { 0x7F, 0x7F, 1.0 }, Case { 0x00, 0x00, -1.0 } })
    {
        synth.midi = message ({ 0xE0, c.lsb, c.msb }, 10);
        synth.block (512);
        EXPECT_EQ (synth.voice.buffers.pitchBend[20], c.value);
        EXPECT_EQ (synth.voice.buffers.pitchBend[1023], c.value);
    }
}

// Host times 100 and 200 become internal indices 200 and 400. Each curve keeps its old value up to
// the sample before and has its new one from then on, and the second block starts from the carried
// values. Controller value 127 and pressure 127 both give 1.
TEST (Rendering, ControllerCurvesStepAtTheirTimesAndCarryOn)
{
    SynthVoiceDriver synth;
    ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, "mdw + aft"));
    synth.midi = message ({ 0xB0, 1, 127 }, 100);
    synth.midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 127), 200);
    synth.block (512);
    EXPECT_EQ (synth.voice.buffers.modWheel[199], 0.0);
    EXPECT_EQ (synth.voice.buffers.modWheel[200], 1.0);
    EXPECT_EQ (synth.voice.buffers.keyPressure[399], 0.0);
    EXPECT_EQ (synth.voice.buffers.keyPressure[400], 1.0);

    synth.block (512);
    EXPECT_EQ (synth.voice.buffers.modWheel[0], 1.0);
    EXPECT_EQ (synth.voice.buffers.keyPressure[1023], 1.0);
}

// The first block sets bend and mod wheel to full and presses the sustain pedal. When the play
// head turns to playing, the bend is still full at internal index 599 and reset from 600, which is
// host sample 300 doubled. A third block while still playing sets the bend again and must keep it.
TEST (Rendering, TransportChangesResetControllersOncePerChange)
{
    SynthVoiceDriver synth;
    ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, "ptb * mdw"));
    TestPlayHead head;
    synth.setPlayHead (&head);

    synth.midi = message ({ 0xE0, 0x7F, 0x7F });
    synth.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    synth.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    synth.block (512);
    EXPECT_EQ (synth.voice.buffers.pitchBend[1023], 1.0);
    EXPECT_TRUE (synth.sustainPedalDown);

    head.playing = true;
    head.ppq = 4.0;
    synth.midi = message ({ 0xB0, 7, 100 }, 300); // the resets land after the block's last message
    synth.block (512);
    EXPECT_EQ (synth.voice.buffers.pitchBend[599], 1.0);
    EXPECT_EQ (synth.voice.buffers.pitchBend[600], 0.0);
    EXPECT_EQ (synth.voice.buffers.modWheel[600], 0.0);
    EXPECT_FALSE (synth.sustainPedalDown);

    synth.midi = message ({ 0xE0, 0x7F, 0x7F });
    synth.block (512); // still playing: no reset
    EXPECT_EQ (synth.voice.buffers.pitchBend[1023], 1.0);

    // While playing the bar phase follows the host: ppq 4 in 3/4 is 1/3 bar past a bar line.
    EXPECT_NEAR (synth.voice.buffers.barPhase[0], 4.0 * 4 / (3 * 4) - 1.0, 1e-12);
    // Detaches the play head before the test ends, since head is declared after synth and is
    // destroyed first.
    synth.setPlayHead (nullptr);
}

// After one second the phase is half a turn on from where it started, wrapped into one turn, and
// the running time reads one second.
TEST (Rendering, WithoutPlayHeadTheBarPhaseRunsAtHalfACyclePerSecond)
{
    SynthVoiceDriver synth;
    const double start = synth.voice.buffers.barPhase[0];
    synth.render (1.0); // 44100 samples: 86 blocks of 512 and one of 68
    // The final host block of 68 samples becomes 136 internal samples at 88200, so the last index
    // is 135 rather than 1023.
    const int last = synth.voice.internalBlockLength - 1;
    EXPECT_NEAR (synth.voice.buffers.barPhase[last], std::fmod (start + 0.5, 1.0), 1e-6);
    EXPECT_NEAR (synth.voice.buffers.runningTime[last], 1.0, 1e-6);
}

// With internal audio switched off, the block writes silence both to the returned samples and to
// channel 1. The queued note-on is still applied and the event queue is emptied.
TEST (Rendering, DisabledInternalAudioIsSilentButAppliesRecords)
{
    struct Muted : MovingVoice
    {
        Muted() : MovingVoice (44100.0, 512) {}
        bool InternalAudioIsEnabled() override { return false; }
    } synth;

    // Sized to two channels so that channel 1 can be read back.
    synth.audio.setSize (2, 512);
    const auto& out = synth.block (512);
    EXPECT_EQ (SynthVoiceDriver::peak (out), 0.0f);
    EXPECT_EQ (synth.audio.getSample (1, 7), 0.0f);
    EXPECT_EQ (synth.currentVoice.state, voiceState::On);
    EXPECT_TRUE (synth.voiceEvents.empty());
}

// Volume is parameter 0. The clamp acts before it, so a huge constant still comes out at exactly
// half scale.
TEST (Rendering, VolumeAndClamp)
{
    SynthVoiceDriver synth;
    ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, "100"));
    synth.patch.filterType = 4;
    synth.noteOn (40);
    synth.setParameter (0, 0.5f);
    synth.block (512);
    EXPECT_FLOAT_EQ (synth.last[100], 0.5f); // 100 x 0.05 clamped to 1, then halved
}

// The warning looks at the voice output before the volume. A constant 16 gives 0.8 and stays
// quiet, 18 gives 0.9 and raises the flag, and -18 shows that the size counts, not the sign.
// exchange reads the flag and clears it in one step.
TEST (Rendering, OutputPastTheWarningLevelRaisesTheFlag)
{
    struct Case
    {
        const char* formula;
        bool raised;
    };
    for (const auto& c : { Case { "16", false }, Case { "18", true }, Case { "-18", true } })
    {
        SCOPED_TRACE (c.formula);
        SynthVoiceDriver synth;
        ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, c.formula)); // times the voice's 0.05
        synth.patch.filterType = 4;
        synth.noteOn (40);
        synth.setParameter (0, 0.0f); // the volume does not hide it
        synth.render (0.1);
        EXPECT_EQ (synth.outputOverLevel.exchange (false), c.raised);
    }
}

// There are 11 parameters: volume, portamento and X1 to X9. An index past them gives an empty
// name. The listener hears only the two valid sets; setting index 11 produces no notification.
TEST (Rendering, Parameters)
{
    SynthVoiceDriver synth;
    EXPECT_EQ (synth.getNumParameters(), 11);
    EXPECT_EQ (synth.getParameterName (0), "volume");
    EXPECT_EQ (synth.getParameterName (1), "portamento");
    EXPECT_EQ (synth.getParameterName (2), "X1");
    EXPECT_EQ (synth.getParameterName (10), "X9");
    EXPECT_EQ (synth.getParameterName (11), "");

    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            changes.push_back ({ index, value });
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> changes;
    } listener;
    synth.addListener (&listener);
    synth.setParameterAndNotifyingHostIfItHasToBe (1, 0.25f);
    synth.setParameterAndNotifyingHostIfItHasToBe (3, 0.75f);
    synth.setParameterAndNotifyingHostIfItHasToBe (11, 1.0f); // no such parameter
    synth.removeListener (&listener);

    EXPECT_EQ (synth.getParameter (1), 0.25f);
    EXPECT_EQ (synth.getParameter (3), 0.75f);
    EXPECT_EQ (synth.getParameterText (3), "0.75");
    // Parameter 3 is X2, which fills the second slider buffer.
    EXPECT_EQ (synth.voice.buffers.sliders[1][0], 0.75);
    ASSERT_EQ (listener.changes.size(), 2u);
    EXPECT_EQ (listener.changes[1], std::make_pair (3, 0.75f));
}

// Setting a slider to the value it already has leaves its buffer alone, as the surviving marker
// shows. A new value refills every place.
TEST (Rendering, SliderBuffersRefillOnlyOnChange)
{
    SynthVoiceDriver synth;
    synth.setParameter (2, 0.5f);
    double* slider = synth.voice.buffers.sliders[0];
    slider[3] = 123.0; // a marker a refill would overwrite
    synth.setParameter (2, 0.5f);
    EXPECT_EQ (slider[3], 123.0);
    synth.setParameter (2, 0.6f);
    EXPECT_FLOAT_EQ (static_cast<float> (slider[3]), 0.6f);

    // A slider written while a block ran takes its last value throughout.
    slider[synth.voice.getInternalBlockSize() - 1] = 0.9;
    synth.block (512);
    EXPECT_EQ (slider[0], 0.9);
}

// A 1000-sample host block, against an announced 256, is rendered in several pieces. The pedal
// message at sample 900 falls in the last piece and must still be applied, and the output must
// stay finite and audible.
TEST (Rendering, HostBlocksLongerThanAnnouncedArePlayedInPieces)
{
    MovingVoice synth (44100.0, 256);
    synth.midi = message ({ 0xB0, 64, 127 }, 900);
    const auto& out = synth.block (1000);
    EXPECT_TRUE (SynthVoiceDriver::allFinite (out));
    EXPECT_GT (SynthVoiceDriver::peak (out), 0.01f);
    EXPECT_TRUE (synth.sustainPedalDown);
}

TEST (Rendering, AnEmptyBlockStillAppliesItsRecords)
{
    MovingVoice synth (44100.0, 512);
    synth.block (512);
    synth.noteOff();
    synth.block (0);
    EXPECT_EQ (synth.currentVoice.state, voiceState::Released);
    synth.render (3.1);
    EXPECT_EQ (synth.currentVoice.state, voiceState::Idle);
}

// Seed 11 makes the run repeatable. Each rate gets a random factory patch and 150 blocks of 0 to
// 699 samples, so both empty blocks and blocks beyond the announced 256 occur. Each block carries
// up to five random three-byte messages, with occasional note records timed up to 2047, past the
// block's end. Every block must stay finite and within plus or minus 1.
TEST (Rendering, RandomBlocksAndMessagesKeepTheOutputFiniteAndBounded)
{
    std::mt19937 random (11);
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SynthVoiceDriver synth (rate, 256);
        synth.load (true, static_cast<int> (random() % PatchLibrary::numFactoryPatches));
        SCOPED_TRACE (synth.patch.programName + " at " + juce::String (rate));
        for (int k = 0; k < 150; ++k)
        {
            const int length = static_cast<int> (random() % 700); // 0 and beyond the announced 256 too
            for (int m = static_cast<int> (random() % 6); m > 0; --m)
            {
                // The first byte always has its top bit set and the data bytes are always below
                // 0x80, so each message is a status byte from 0x80 to 0xFF followed by two data
                // bytes.
                const uint8_t bytes[] = { static_cast<uint8_t> (0x80 | (random() % 0x80)),
                                          static_cast<uint8_t> (random() % 0x80),
                                          static_cast<uint8_t> (random() % 0x80) };
                // An empty block puts its messages at time 0, since a remainder by zero is
                // undefined.
                synth.midi.addEvent (bytes, 3,
                                     length > 0 ? static_cast<int> (random() % static_cast<unsigned> (length)) : 0);
            }
            if (random() % 4 == 0)
                synth.noteOn (static_cast<int> (random() % 128), 1 + static_cast<int> (random() % 127),
                              static_cast<int> (random() % 2048));
            if (random() % 5 == 0)
                synth.noteOff (static_cast<int> (random() % 2048));

            const auto& out = synth.block (length);
            ASSERT_TRUE (SynthVoiceDriver::allFinite (out)) << "block " << k;
            ASSERT_LE (SynthVoiceDriver::peak (out), 1.0f) << "block " << k;
        }
    }
}
