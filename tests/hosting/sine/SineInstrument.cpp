// The VST3 test instrument: one sine per held note, stereo out, MIDI in, and
// a plain editor (so hosts can open and close an instrument's window).
// Deterministic (every instance renders the same samples for the same MIDI),
// so tests can compare a hosted instance with one driven directly. It
// allocates nothing while processing.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

namespace
{
/** A fixed-size editor that draws the instrument's name. */
class SineEditor final : public juce::AudioProcessorEditor
{
public:
    // Builds a 16-voice sine synth as a VST3 for the hosting tests. processBlock clears the
    // buffer, then for each MIDI event renders the sounding voices up to the event's sample
    // position before handle applies it, so a note starts on its exact sample. handle takes the
    // first free voice for a note-on and frees voices on note-off or all-notes-off, while render
    // adds each voice's sine to every channel. prepareToPlay sets the rate that each voice's step
    // is derived from, so it must run before notes are played at the host's rate.
    // createPluginFilter is the entry point JUCE's wrapper calls to make the instance.
    explicit SineEditor (juce::AudioProcessor& processor) : juce::AudioProcessorEditor (processor)
    {
        setSize (240, 80);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred);
    }
};

class SineInstrument final : public juce::AudioProcessor
{
public:
    // One stereo output and no input buses.
    SineInstrument()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Fondline Test Sine"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Sine"; }
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return new SineEditor (*this); }

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        // Any layout whose main output is not stereo, mono for one, is refused.
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double newRate, int) override
    {
        rate = newRate;
        // Silences every voice, so notes held across a re-prepare stop.
        for (auto& voice : voices)
            voice = {};
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Cleared first because render only adds to the buffer.
        buffer.clear();
        int position = 0;

        for (const auto event : midi)
        {
            // Positions are clamped into the block: in a 512-sample buffer an event at 600 is
            // applied after sample 511, and one at -3 before sample 0.
            const int eventPosition = juce::jlimit (0, buffer.getNumSamples(), event.samplePosition);
            render (buffer, position, eventPosition);
            position = eventPosition;
            // The event takes effect only after the samples before it are rendered, so a note-on
            // at 100 sounds from sample 100.
            handle (event.getMessage());
        }

        // Renders from the last event to the end, or the whole block when there were no events.
        render (buffer, position, buffer.getNumSamples());
    }

private:
    struct Voice
    {
        // -1 marks a free voice.
        int note = -1;
        float level = 0.0f;
        double phase = 0.0;
        double increment = 0.0;
    };

    void handle (const juce::MidiMessage& message)
    {
        // With all 16 voices busy a further note-on is dropped; JUCE counts a zero-velocity
        // note-on as a note-off, so such a message reaches the next branch.
        if (message.isNoteOn())
        {
            for (auto& voice : voices)
                if (voice.note < 0)
                {
                    voice.note = message.getNoteNumber();
                    // Velocity 127 gives level 0.25, and 64 gives about 0.126.
                    voice.level = 0.25f * message.getFloatVelocity();
                    voice.phase = 0.0;
                    // Radians per sample: A4 (440 Hz) at 48000 Hz steps by about 0.0576.
                    voice.increment =
                        juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (voice.note) / rate;
                    return;
                }
        }
        else if (message.isNoteOff())
        {
            // Every voice holding the note is freed, so a doubled note stops entirely.
            for (auto& voice : voices)
                if (voice.note == message.getNoteNumber())
                    voice = {};
        }
        else if (message.isAllNotesOff() || message.isAllSoundOff())
        {
            for (auto& voice : voices)
                voice = {};
        }
    }

    void render (juce::AudioBuffer<float>& buffer, int start, int end)
    {
        for (auto& voice : voices)
        {
            if (voice.note < 0)
                continue;

            for (int i = start; i < end; ++i)
            {
                const auto sample = voice.level * static_cast<float> (std::sin (voice.phase));
                voice.phase += voice.increment;
                // Each channel gets the same sample, so left and right are identical.
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.addSample (channel, i, sample);
            }
        }
    }

    double rate = 48000.0;
    // A fixed array, so no voice is ever allocated while processing.
    std::array<Voice, 16> voices {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SineInstrument)
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SineInstrument();
}
