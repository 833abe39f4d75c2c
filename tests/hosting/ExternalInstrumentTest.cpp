/*
 * Tests the standalone's bass processor in its external-instrument tone with real plug-ins from
 * createExternalInstrument, and the loader on identifiers that must fail. ToneTwo builds a
 * prepared processor around a given instrument and plays blocks of the fixed key schedule from
 * playing(). ObservedInstrument wraps the real instrument so tests can see the bass notes it was
 * sent, its last output block, its own allocations, and its preparation, release and deletion.
 * Parameterized tests run once per installed test instrument and are skipped otherwise. JUCE is
 * initialised once for the whole run by a global environment, as plug-in creation needs the
 * message thread.
 */
#include "bass/BassProcessor.h"
#include "hosting/ExternalInstrumentLoader.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MidiEvents.h"
#include "tests/support/TestInstruments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

using namespace fondline;

using namespace MidiEvents;

namespace
{
/** Plug-in creation runs on the message thread: the test thread is it. */
class JuceEnvironment : public ::testing::Environment
{
public:
    // Creating the initialiser here and destroying it in TearDown keeps JUCE alive across every
    // test in the run.
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// Google Test takes ownership of the environment and calls SetUp before the first test and
// TearDown after the last.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);

//==============================================================================
const auto& instruments = testInstruments;

// Shared by every ToneTwo and every directly driven instance, so their outputs line up block for
// block.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** The standalone's bass processor in tone 2 at 48 kHz: octave -1, lowest
    note 40, so key 60 gives the MIDI bass note 48. */
struct ToneTwo
{
    // The instrument is handed over before preparation so prepareToPlay reaches it, and parameter
    // 0 is set to the volume the tests vary. The MIDI buffer is reserved so adding a block's input
    // does not grow it.
    explicit ToneTwo (std::unique_ptr<juce::AudioPluginInstance> instrument, Tone tone = Tone::externalInstrument,
                      float volume = 1.0f)
        : processor (true, true, {}, tone, 0, 40, nullptr, false)
    {
        processor.externalInstance = std::move (instrument);
        processor.setParameterAndNotifyingHostIfItHasToBe (0, volume);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        midi.ensureSize (8192);
    }

    // Releases the processor, which in turn releases the instrument, before both are destroyed.
    ~ToneTwo() { processor.releaseResources(); }

    // Every channel is prefilled with fill, so tests can tell what the processor wrote from what
    // it left; positions are sample offsets within the block.
    void block (const std::vector<std::pair<int, juce::MidiMessage>>& input = {}, float fill = 0.0f)
    {
        midi.clear();
        for (const auto& [position, message] : input)
            midi.addEvent (message, position);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), fill, blockSize);

        processor.processBlock (audio, midi);
    }

    BassProcessor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer midi;
};

/** Key 60 held from the first block for the given number of blocks; key 64
    and 67 join and leave to move nothing (60 stays lowest); the rest of the
    time all keys are up. */
std::vector<std::pair<int, juce::MidiMessage>> playing (int blockIndex)
{
    // Blocks are 512 samples at 48 kHz, so block 40 lifts key 60 about 0.43 s in (40 × 512 + 200
    // samples). Block 45 then presses key 57 alone, which gives bass 45.
    switch (blockIndex)
    {
        case 0:
            return { { 10, noteOn (60, 100) } };
        case 5:
            return { { 100, noteOn (64, 90) }, { 300, noteOn (67, 80) } };
        case 10:
            return { { 0, noteOff (64) }, { 5, noteOff (67) } };
        case 40:
            return { { 200, noteOff (60) } };
        case 45:
            return { { 0, noteOn (57, 110) } };
        default:
            return {};
    }
}

// The last scheduled event is in block 45, leaving fifteen blocks for the last note to sound.
constexpr int playedBlocks = 60;

std::unique_ptr<juce::AudioPluginInstance> load (const Instrument& instrument)
{
    juce::String error;
    // On failure the loader returns null and fills error. The EXPECT reports this but lets the
    // caller carry on with null.
    auto instance = createExternalInstrument (instrument.identifier, error);
    EXPECT_NE (instance, nullptr) << instrument.label << ": " << error;
    return instance;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    // The largest absolute sample over all channels, used as the loudness figure.
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));
    return peak;
}

float toDecibels (float level)
{
    // The −200 dB floor turns silence into a finite figure for printing.
    return juce::Decibels::gainToDecibels (level, -200.0f);
}

//==============================================================================
/** Forwards to a real instrument and watches it: counts, apart, what its
    processing allocates (so the processor's own share can be told from the
    instrument's), keeps a copy of its last output block and the bass notes
    it was sent, and notes preparation, release and deletion. */
class ObservedInstrument : public juce::AudioPluginInstance
{
public:
    // The output bus has as many discrete channels as the wrapped instrument, so the processor
    // sizes its buffers for the real instrument.
    explicit ObservedInstrument (std::unique_ptr<juce::AudioPluginInstance> instrument)
        : juce::AudioPluginInstance (BusesProperties().withOutput (
            "Output", juce::AudioChannelSet::discreteChannels (instrument->getTotalNumOutputChannels()), true)),
          inner (std::move (instrument))
    {
    }

    void fillInPluginDescription (juce::PluginDescription& description) const override
    {
        inner->fillInPluginDescription (description);
    }
    const juce::String getName() const override { return inner->getName(); }
    void prepareToPlay (double sampleRate, int samples) override
    {
        // Records what the processor prepared with, and sizes lastOutput here so the copy in
        // processBlock normally needs no new memory.
        preparedRate = sampleRate;
        preparedBlockSize = samples;
        lastOutput.setSize (getTotalNumOutputChannels(), samples);
        inner->prepareToPlay (sampleRate, samples);
    }
    void releaseResources() override
    {
        ++releases;
        inner->releaseResources();
    }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Counts until the end of this call, so allocations covers the note scan, the wrapped
        // instrument's processing and the copy.
        AllocationCounter counter;
        // A three-byte message with status 0x9n and velocity above zero is a note-on; the last one
        // in the block is kept.
        for (const auto event : midi)
            if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
                lastNoteOn = event.data[1];

        inner->processBlock (buffer, midi);

        // With avoidReallocating set, the storage sized in prepareToPlay is reused when this block
        // is no larger.
        lastOutput.setSize (buffer.getNumChannels(), buffer.getNumSamples(), false, false, true);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            lastOutput.copyFrom (channel, 0, buffer, channel, 0, buffer.getNumSamples());
        allocations += counter.count();
    }
    using juce::AudioPluginInstance::processBlock;
    double getTailLengthSeconds() const override { return inner->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return inner->acceptsMidi(); }
    bool producesMidi() const override { return inner->producesMidi(); }
    // No editor is offered, whatever the wrapped instrument has.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return inner->getNumPrograms(); }
    int getCurrentProgram() override { return inner->getCurrentProgram(); }
    void setCurrentProgram (int index) override { inner->setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return inner->getProgramName (index); }
    void changeProgramName (int index, const juce::String& name) override { inner->changeProgramName (index, name); }
    void getStateInformation (juce::MemoryBlock& data) override { inner->getStateInformation (data); }
    void setStateInformation (const void* data, int size) override { inner->setStateInformation (data, size); }

    // Owned, so deleting the wrapper deletes the real instrument.
    std::unique_ptr<juce::AudioPluginInstance> inner;
    std::size_t allocations = 0;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
    int releases = 0;
    int lastNoteOn = -1;
    juce::AudioBuffer<float> lastOutput;
    // When set, the destructor marks the flag, so a test can see when the processor lets go of the
    // instrument.
    bool* deletedFlag = nullptr;

    ~ObservedInstrument() override
    {
        if (deletedFlag != nullptr)
            *deletedFlag = true;
    }
};

//==============================================================================
class HostedInstrument : public ::testing::TestWithParam<Instrument>
{
protected:
    void SetUp() override
    {
        // Instruments not installed on this machine are skipped with a reason instead of failing.
        if (! isInstalled (GetParam()))
            GTEST_SKIP() << absentReason (GetParam());
    }
};

std::string labelOf (const ::testing::TestParamInfo<Instrument>& info)
{
    return info.param.label;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (Instruments, HostedInstrument, ::testing::ValuesIn (instruments), labelOf);

/** The instruments that render the same samples from the same state (Kars
    plucks with random noise, so two instances never agree). */
class DeterministicInstrument : public HostedInstrument
{
};

// Only instruments marked deterministic, for the test that needs two fresh instances to agree
// sample for sample.
std::vector<Instrument> deterministicInstruments()
{
    std::vector<Instrument> result;
    for (const auto& instrument : instruments)
        if (instrument.deterministic)
            result.push_back (instrument);
    return result;
}

INSTANTIATE_TEST_SUITE_P (Instruments, DeterministicInstrument, ::testing::ValuesIn (deterministicInstruments()),
                          labelOf);

TEST_P (HostedInstrument, LoadsAsAnInstrumentWithAudioOutput)
{
    // Seeded with text so the check below shows that a successful load clears the error.
    juce::String error = "stale";
    auto instance = createExternalInstrument (GetParam().identifier, error);
    ASSERT_NE (instance, nullptr) << error;
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_GE (instance->getTotalNumOutputChannels(), 1);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->getName().isEmpty());

    std::cout << "[ figures  ] " << GetParam().label << ": \"" << instance->getName() << "\", "
              << instance->getTotalNumInputChannels() << " in / " << instance->getTotalNumOutputChannels()
              << " out, format " << instance->getPluginDescription().pluginFormatName
              << (instance->getPluginDescription().isInstrument ? ", instrument" : "") << std::endl;
}

TEST_P (HostedInstrument, ToneTwoPlaysTheBassLineAudibly)
{
    // The raw pointer stays valid while the processor owns the wrapper, so the test can read what
    // the instrument saw.
    auto observed = std::make_unique<ObservedInstrument> (load (GetParam()));
    auto* instrument = observed.get();
    ToneTwo bass (std::move (observed));

    float peak = 0.0f, peakWhileHeld = 0.0f;
    for (int i = 0; i < playedBlocks; ++i)
    {
        bass.block (playing (i));
        peak = std::max (peak, peakOf (bass.audio));
        // Blocks 0 to 39 are those with key 60 held, so peakWhileHeld measures the bass while it
        // should sound.
        if (i < 40)
            peakWhileHeld = std::max (peakWhileHeld, peakOf (bass.audio));
        if (i == 0)
        {
            // Key 60 is pressed at sample 10 of block 0, so its bass note-on reaches the
            // instrument within the same block.
            EXPECT_EQ (instrument->lastNoteOn, 48) << "key 60 at octave -1 sends bass note 48 to the instrument";
        }
    }
    // Block 45's key 57 is the last note-on sent: 57 − 12 = 45.
    EXPECT_EQ (instrument->lastNoteOn, 45) << "key 57 alone at the end";
    // 0.001 is −60 dBFS, and the 4.0 limit below is about +12 dBFS.
    EXPECT_GT (peakWhileHeld, 0.001f) << "peak " << toDecibels (peakWhileHeld) << " dBFS";
    EXPECT_LE (peak, 4.0f) << "no runaway";
    std::cout << "[ figures  ] " << GetParam().label << ": peak " << toDecibels (peak) << " dBFS over " << playedBlocks
              << " blocks of " << blockSize << std::endl;
}

TEST_P (HostedInstrument, VolumeZeroGivesSilence)
{
    auto observed = std::make_unique<ObservedInstrument> (load (GetParam()));
    auto* instrument = observed.get();
    // Volume 0 with every block prefilled at 0.5, so zeros written by the processor can be told
    // from input left in place.
    ToneTwo bass (std::move (observed), Tone::externalInstrument, 0.0f);
    // Only the first two channels of the stereo buffer, and no more than the instrument has, carry
    // its sound.
    const int channels = std::min (2, instrument->getTotalNumOutputChannels());

    float instrumentPeak = 0.0f;
    for (int i = 0; i < playedBlocks; ++i)
    {
        bass.block (playing (i), 0.5f);
        instrumentPeak = std::max (instrumentPeak, peakOf (instrument->lastOutput));
        for (int channel = 0; channel < channels; ++channel)
            for (int s = 0; s < blockSize; ++s)
                ASSERT_EQ (bass.audio.getSample (channel, s), 0.0f) << "block " << i << " channel " << channel;

        // A mono instrument leaves the second channel as it was handed in.
        for (int channel = channels; channel < 2; ++channel)
            ASSERT_EQ (juce::FloatVectorOperations::findMinAndMax (bass.audio.getReadPointer (channel), blockSize),
                       juce::Range<float> (0.5f, 0.5f));
    }
    // Shows the silence above came from the volume, not from an instrument that produced nothing.
    EXPECT_GT (instrumentPeak, 0.001f) << "the instrument itself did sound";
}

TEST_P (HostedInstrument, VolumeOneCopiesTheInstrumentUnscaledAndOtherVolumesScaleIt)
{
    // What the instrument rendered inside the processor against what the
    // processor hands out: the same at volume 1, exactly half at volume 0.5.
    auto observedFull = std::make_unique<ObservedInstrument> (load (GetParam()));
    auto observedHalf = std::make_unique<ObservedInstrument> (load (GetParam()));
    auto* fullInstrument = observedFull.get();
    auto* halfInstrument = observedHalf.get();
    // Two separate instances play the same keys, one at each volume. Each is compared only with
    // its own instrument's output, so instruments that are not deterministic still qualify.
    ToneTwo full (std::move (observedFull), Tone::externalInstrument, 1.0f);
    ToneTwo half (std::move (observedHalf), Tone::externalInstrument, 0.5f);
    const int channels = std::min (2, fullInstrument->getTotalNumOutputChannels());

    float peak = 0.0f;
    for (int i = 0; i < playedBlocks; ++i)
    {
        full.block (playing (i), 0.25f);
        half.block (playing (i), 0.25f);

        for (int channel = 0; channel < channels; ++channel)
            for (int s = 0; s < blockSize; ++s)
            {
                ASSERT_EQ (full.audio.getSample (channel, s), fullInstrument->lastOutput.getSample (channel, s))
                    << "block " << i << " channel " << channel << " sample " << s;
                // Exact equality, with no tolerance: the processor's output must be exactly half
                // the instrument's.
                ASSERT_EQ (half.audio.getSample (channel, s), 0.5f * halfInstrument->lastOutput.getSample (channel, s))
                    << "block " << i << " channel " << channel << " sample " << s;
            }

        peak = std::max (peak, peakOf (fullInstrument->lastOutput));
    }

    EXPECT_GT (peak, 0.001f) << "the comparison is of sound, not of silence";
}

TEST_P (DeterministicInstrument, ToneTwoSoundsLikeTheInstrumentPlayedDirectlyWithTheBassLine)
{
    // The processor at volume 1 against a second, fresh instance of the
    // instrument driven directly with the bass MIDI of a tone-1 processor
    // given the same keys. Two direct instances are compared first: the
    // instrument must render the same samples from the same state.
    auto playDirectly =
        [] (juce::AudioPluginInstance& instrument, juce::MidiBuffer& midi, juce::AudioBuffer<float>& audio)
    {
        audio.clear();
        instrument.processBlock (audio, midi);
    };

    // Three views of the same keys: the processor at volume 1, a MIDI-output processor without an
    // instrument whose buffer after each block holds the bass line, and two fresh instances driven
    // with that MIDI.
    ToneTwo full (load (GetParam()), Tone::externalInstrument, 1.0f);
    ToneTwo midiOnly (nullptr, Tone::midiOutput);
    auto direct = load (GetParam());
    auto twin = load (GetParam());
    // The comparison needs both direct instances, so a failed load stops the test here.
    ASSERT_NE (direct, nullptr);
    ASSERT_NE (twin, nullptr);
    for (auto* instrument : { direct.get(), twin.get() })
    {
        instrument->setRateAndBufferSizeDetails (rate, blockSize);
        instrument->prepareToPlay (rate, blockSize);
    }

    const int outputs = direct->getTotalNumOutputChannels();
    juce::AudioBuffer<float> directAudio (outputs, blockSize), twinAudio (outputs, blockSize);
    juce::MidiBuffer twinMidi;
    const int channels = std::min (2, outputs);

    float peak = 0.0f;
    for (int i = 0; i < playedBlocks; ++i)
    {
        full.block (playing (i));
        midiOnly.block (playing (i));

        // Each instance gets its own copy of the MIDI, since processBlock may change the buffer it
        // is given.
        twinMidi = midiOnly.midi;
        playDirectly (*direct, midiOnly.midi, directAudio);
        playDirectly (*twin, twinMidi, twinAudio);

        // Every output channel of the two direct instances must agree before the processor is
        // compared with them.
        for (int channel = 0; channel < outputs; ++channel)
            ASSERT_TRUE (std::equal (directAudio.getReadPointer (channel),
                                     directAudio.getReadPointer (channel) + blockSize,
                                     twinAudio.getReadPointer (channel)))
                << "two fresh instances differ in block " << i;

        for (int channel = 0; channel < channels; ++channel)
            for (int s = 0; s < blockSize; ++s)
                ASSERT_EQ (full.audio.getSample (channel, s), directAudio.getSample (channel, s))
                    << "block " << i << " channel " << channel << " sample " << s;

        peak = std::max (peak, peakOf (directAudio));
    }

    // These instances belong to no processor, so the test releases them itself.
    for (auto* instrument : { direct.get(), twin.get() })
        instrument->releaseResources();

    EXPECT_GT (peak, 0.001f) << "the comparison is of sound, not of silence";
}

TEST_P (HostedInstrument, SteadyStateBlocksAllocateNothingOfTheProcessorsOwn)
{
    auto counted = std::make_unique<ObservedInstrument> (load (GetParam()));
    auto* instrument = counted.get();
    ToneTwo bass (std::move (counted));

    // Warm up: the scratch buffer is sized by the first block.
    for (int i = 0; i < playedBlocks; ++i)
        bass.block (playing (i));

    std::size_t total = 0;
    // Allocations made before the measured blocks are set aside, so only those during them are
    // subtracted.
    const std::size_t instrumentBefore = instrument->allocations;
    // Two hundred blocks give one hundred presses and one hundred lifts.
    constexpr int measuredBlocks = 200;
    for (int i = 0; i < measuredBlocks; ++i)
    {
        // Keys keep changing: every block sends bass note-ons and note-offs.
        std::vector<std::pair<int, juce::MidiMessage>> input;
        // Even blocks press 48 + i mod 12 and send CC 7; odd blocks lift the note pressed just
        // before. For example, block 14 presses 50 and block 15 lifts 50.
        if (i % 2 == 0)
            input = { { 3, noteOn (48 + i % 12, 100) }, { 7, controller (7, 64) } };
        else
            input = { { 11, noteOff (48 + (i - 1) % 12) } };

        bass.midi.clear();
        for (const auto& [position, message] : input)
            bass.midi.addEvent (message, position);

        // Calls processBlock directly instead of ToneTwo::block, so filling the input is not
        // counted.
        AllocationCounter counter;
        bass.processor.processBlock (bass.audio, bass.midi);
        total += counter.count();
    }

    const std::size_t ofTheInstrument = instrument->allocations - instrumentBefore;
    // The wrapper counts everything inside the instrument's processBlock, so what is left of the
    // total is the processor's own.
    EXPECT_EQ (total - ofTheInstrument, 0u) << "the processor's own allocations";
    std::cout << "[ figures  ] " << GetParam().label << ": allocations in " << measuredBlocks
              << " steady-state blocks: " << total << " in all, " << ofTheInstrument << " inside the instrument"
              << std::endl;
}

TEST_P (HostedInstrument, TheProcessorPreparesReleasesAndFinallyDeletesTheInstrument)
{
    auto counted = std::make_unique<ObservedInstrument> (load (GetParam()));
    auto* instrument = counted.get();
    bool deleted = false;
    instrument->deletedFlag = &deleted;

    {
        // Built in its own scope, so leaving the scope destroys the processor and, with it, the
        // instrument.
        BassProcessor processor (true, true, {}, Tone::externalInstrument, 0, 40, nullptr, false);
        processor.externalInstance = std::move (counted);
        processor.setRateAndBufferSizeDetails (44100.0, 256);
        processor.prepareToPlay (44100.0, 256);
        // prepareToPlay hands the instrument the same rate and block size it was given.
        EXPECT_EQ (instrument->preparedRate, 44100.0);
        EXPECT_EQ (instrument->preparedBlockSize, 256);

        processor.releaseResources();
        EXPECT_EQ (instrument->releases, 1);

        // Prepared again after the release, so the next block runs on a re-prepared instrument.
        processor.prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> audio (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (noteOn (60, 100), 0);
        processor.processBlock (audio, midi);
        // After a block, the processor's scratch buffer matches the instrument's channel count and
        // the block length.
        EXPECT_EQ (processor.externalBuffer.getNumChannels(), instrument->getTotalNumOutputChannels());
        EXPECT_EQ (processor.externalBuffer.getNumSamples(), 256);
        processor.releaseResources();
        // Releasing resources does not delete the instrument; only destroying the processor does.
        EXPECT_FALSE (deleted);
    }

    EXPECT_TRUE (deleted);
}

//==============================================================================
TEST (ExternalInstrumentLoader, UnknownOrBrokenPlugInsFailCleanlyWithOneLineReason)
{
    // A uniquely named temporary path, turned into a folder for the bad files.
    const auto folder = juce::File::createTempFile ("fondline-hosting");
    ASSERT_TRUE (folder.createDirectory());
    const auto textAsSo = folder.getChildFile ("not-a-plugin.so");
    ASSERT_TRUE (textAsSo.replaceWithText ("this is a text file, not a shared object\n"));
    const auto emptyBundle = folder.getChildFile ("Empty.vst3");
    ASSERT_TRUE (emptyBundle.createDirectory());
    const auto textAsVst3 = folder.getChildFile ("text.vst3");
    ASSERT_TRUE (textAsVst3.replaceWithText ("not a bundle"));

    // Each identifier must fail. They include a text file with a shared-object name, missing
    // files, an empty and a fake bundle, two identifiers that are not file paths, a file that is
    // no plug-in, an empty string and a bare name.
    juce::StringArray identifiers { textAsSo.getFullPathName(),
                                    folder.getChildFile ("missing.so").getFullPathName(),
                                    "/nonexistent/Missing.vst3",
                                    emptyBundle.getFullPathName(),
                                    textAsVst3.getFullPathName(),
                                    "http://example.invalid/plugins/no-such-instrument",
                                    "urn:fondline:no-such-instrument",
                                    folder.getChildFile ("notes.txt").getFullPathName(),
                                    "",
                                    "Kars" };

    // An LV2 binary handed over as a VST-2 plug-in: a real shared object
    // without the VST-2 entry point.
    if (juce::File ("/usr/lib/lv2/Kars.lv2/Kars_dsp.so").existsAsFile())
        identifiers.add ("/usr/lib/lv2/Kars.lv2/Kars_dsp.so");

    for (const auto& identifier : identifiers)
    {
        juce::String error;
        auto instance = createExternalInstrument (identifier, error);
        EXPECT_EQ (instance, nullptr) << identifier;
        EXPECT_FALSE (error.isEmpty()) << identifier;
        // The reason must fit on one line, with no carriage return or line feed.
        EXPECT_FALSE (error.containsAnyOf ("\r\n")) << error;
        std::cout << "[ figures  ] " << identifier.quoted() << " -> " << error << std::endl;
    }

    // Removes the temporary folder and everything in it.
    folder.deleteRecursively();
}

TEST (ExternalInstrumentLoader, RelativePathsAreTakenFromTheWorkingFolder)
{
    juce::String error;
    // The path is taken against the working folder, where nothing by that name exists, so the
    // error says so.
    EXPECT_EQ (createExternalInstrument ("relative/Nothing.vst3", error), nullptr);
    EXPECT_TRUE (error.contains ("does not exist")) << error;
}

TEST (ToneTwoWithoutInstrument, LeavesTheAudioAsHandedInAndStillSendsTheBassLine)
{
    // Without an instrument the processor still reports the external plug-in as selected, and no
    // editor window owner exists.
    ToneTwo bass (nullptr);
    EXPECT_TRUE (bass.processor.IsExternalPluginSelected());
    EXPECT_EQ (bass.processor.GetExternalPluginWindowOwner(), nullptr) << "no editor exists";

    // With nothing to render, the 0.125 fill passes through unchanged while the bass note still
    // appears in generatedMidi.
    bass.block ({ { 10, noteOn (60, 100) } }, 0.125f);
    EXPECT_EQ (describe (bass.processor.generatedMidi()), (std::vector<std::string> { "on 48 100 @10" }));
    for (int channel = 0; channel < 2; ++channel)
    {
        // Magnitude and minimum both equal to 0.125 mean every sample is exactly 0.125.
        EXPECT_EQ (bass.audio.getMagnitude (channel, 0, blockSize), 0.125f);
        EXPECT_EQ (juce::FloatVectorOperations::findMinimum (bass.audio.getReadPointer (channel), blockSize), 0.125f);
    }
}

TEST (ToneTwoWithoutInstrument, OnlyToneTwoSelectsTheExternalPlugin)
{
    for (const Tone tone : { Tone::builtInSynthesizer, Tone::midiOutput, Tone::externalInstrument })
    {
        BassProcessor processor (true, true, {}, tone, 0, 40, nullptr, false);
        EXPECT_EQ (processor.IsExternalPluginSelected(), tone == Tone::externalInstrument);
        // The same answers come through the ExternalPluginOwner base, with no instance and no path
        // before anything is loaded.
        ExternalPluginOwner& owner = processor;
        EXPECT_EQ (owner.IsExternalPluginSelected(), tone == Tone::externalInstrument);
        EXPECT_EQ (owner.externalInstance, nullptr);
        EXPECT_TRUE (owner.externalPluginPath.isEmpty());
    }
}
