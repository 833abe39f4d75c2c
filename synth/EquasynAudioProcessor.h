#pragma once

#include "engine/NoteIntake.h"
#include "synth/patch/PatchLibrary.h"
#include "synth/patch/SynthPatch.h"
#include "synth/signals/ControllerCurve.h"
#include "synth/signals/SynthClock.h"
#include "synth/voice/SynthVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace fondline
{
/** The formula synthesizer (Equasyn) as an audio processor: it holds a patch
    (SynthPatch) and the voice that plays it (SynthVoice), and owns what the
    host sees: the parameters, the patch as the processor's state, and the
    host blocks. Its recursive lock is held by every compilation, allocation,
    load and rendering call.

    Each host block, the MIDI becomes voice records (queued by the bass
    processor's note operations) and controller curves; the voice renders
    them on an internal clock of at least 88 kHz, and the result is brought
    to the host's rate.
*/
class EquasynAudioProcessor : public juce::AudioProcessor, public NoteIntake, public juce::CriticalSection
{
public:
    /** One input bus "Input" and one output bus "Output", both stereo and not
        activated by default. */
    static BusesProperties defaultBuses();

    EquasynAudioProcessor();
    ~EquasynAudioProcessor() override;

    /** The internal clock the host blocks are rendered on. */
    SynthClock clock;

    /** The voice, playing the patch below (declared first: the patch compiles
        its formulas for the voice). */
    SynthVoice voice { patch, clock, currentVoice, voiceEvents };

    /** The patch: its formula fields, curves and values. */
    SynthPatch patch { voice, *this };

    /** Loads factory patch index (nothing beyond 85) or user patch file index;
        nothing happens when there is no such patch. */
    void load (bool factory, int index);

    /** Loads the first patch with this name and a category up to 9, factory
        patches first, then user patches; nothing happens when none matches. */
    void load (const juce::String& name);

    /** Parameter 0 volume, 1 portamento, 2..10 slider X1..X9 (the slider's
        buffer follows at once, so the formulas hear it from the next block). */
    virtual void setParameterAndNotifyingHostIfItHasToBe (int index, float value);

    /** Raised by the audio thread when a block's voice output passed 0.85 in
        magnitude (before the clamp and the volume); an editor polls and
        clears it to warn the user. Nothing on the audio thread touches an
        editor. */
    std::atomic<bool> outputOverLevel { false };

    /** True between prepareToPlay and releaseResources: the buffers exist and
        every compiled formula is allocated. */
    bool isPrepared() const noexcept { return voice.isPrepared(); }

    /** Equal-tempered note frequencies in Hz, entry 69 = 440. */
    float noteFrequency[128];

    /** Fills a record for a key: the base's fields plus the sounding
        frequency (one octave above for octave -1, else octave octaves below). */
    void setVoiceState (voiceState& record, int note, int velocity, int time, int octave) override;

    /** False switches the synthesizer's sound off while its records are still
        applied (the bass processor plays another tone). */
    virtual bool InternalAudioIsEnabled() { return true; }

    /** Called after each stretch of host samples has been rendered (the
        block, or one piece of a block longer than announced), with its length
        in internal samples: the next stretch's note times count from its end. */
    virtual void internalSamplesRendered (int /*length*/) {}

    //==============================================================================
    // Parameters

    /** The parameter indices: "volume", "portamento", then the sliders "X1".."X9". */
    enum ParameterIndex : int
    {
        volumeParameter = 0,
        portamentoParameter = 1,
        firstSliderParameter = 2,
        numParameters = firstSliderParameter + SynthPatch::numIndexed
    };
    int getNumParameters() override { return numParameters; }
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    void setParameter (int index, float value) override;

    //==============================================================================
    // juce::AudioProcessor

    const juce::String getName() const override { return "Fondline"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool silenceInProducesSilenceOut() const override { return false; }
    const juce::String getInputChannelName (int index) const override { return juce::String (index + 1); }
    const juce::String getOutputChannelName (int index) const override { return juce::String (index + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** Appends the current patch to the block, in the canonical chunk order. */
    void getStateInformation (juce::MemoryBlock& block) override;

    /** Loads a patch from its chunk stream, under the lock. What the stream
        lacks keeps its value or takes its default; nothing in it can make the
        load read out of bounds. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Loads a patch as setStateInformation does and reports how it went, so
        that a caller can tell a damaged patch from a whole one (the loader
        itself keeps the defaults either way). */
    PatchLoadReport loadPatch (const void* data, int sizeInBytes);

    // The bass processor decides which note sounds; the synthesizer plays the
    // records it queues and adds no note operation of its own.
    void releaseSustainedNotes (int) override {}
    void insertNote (int, int, int) override {}
    void insertNoteWithOctaveTranspose (int, int, int, int) override {}
    void removeNote (int, int) override {}

private:
    void fillNoteFrequencies() noexcept;
    /** The host's tempo, time signature and position; 120 bpm in 4/4, not
        playing, without a play head. */
    struct Transport
    {
        double tempo = 120.0, ppqPosition = 0.0;
        int numerator = 4, denominator = 4;
        bool playing = false;
    };
    Transport readTransport() const;
    void renderHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** The block's messages into records and controller curves, then the
        transport's reset messages when it started or stopped; empties midi. */
    void takeBlockMidi (juce::MidiBuffer& midi, bool transportChanged);
    void takeMessage (const uint8_t* data, int numBytes, int hostTime);
    /** The running time and the bar phase of the block. */
    void runBlockClocks (const Transport& transport);
    void writeOutput (juce::AudioBuffer<float>& buffer, int numSamples);

    ControllerCurve pitchBendCurve, modWheelCurve, keyPressureCurve;
    bool hostPlaying = false;
    int maximumHostBlock = 0;
    int halfRateCarryPhase = 0;
    float halfRateCarrySample = 0.0f;
    juce::MidiBuffer pieceMidi; // a host block longer than announced, piece by piece

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EquasynAudioProcessor)
};
} // namespace fondline
