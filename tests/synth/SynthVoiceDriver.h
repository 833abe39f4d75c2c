#pragma once

#include "synth/EquasynAudioProcessor.h"

#include <cmath>
#include <vector>

namespace fondline
{
/** The synthesizer played the way the bass-line engine plays it: records
    filled by setVoiceState from all-zero records (with glide asked for),
    a release queued as a copy of the sounding voice. Renders host blocks and
    collects channel 0. */
class SynthVoiceDriver : public EquasynAudioProcessor
{
public:
    explicit SynthVoiceDriver (double rate = 44100.0, int hostBlock = 512)
    {
        setPlayConfigDetails (0, 2, rate, hostBlock);
        prepareToPlay (rate, hostBlock);
    }

    /** Queues a key for the next block at internal time, sounding octave
        octaves below it. */
    void noteOn (int note, int velocity = 127, int time = 0, int octave = 0)
    {
        voiceState record {};
        setVoiceState (record, note, velocity, time, octave);
        record.glide = 1;
        voiceEvents.push_back (record);
    }

    void noteOff (int time = 0)
    {
        voiceState record = voiceEvents.empty() ? currentVoice : voiceEvents.back();
        record.state = voiceState::Released;
        record.time = time;
        record.fresh = 1;
        voiceEvents.push_back (record);
    }

    /** Renders one host block with the MIDI in midi (consumed) and returns channel 0. */
    const std::vector<float>& block (int numSamples)
    {
        audio.setSize (2, numSamples, false, false, true);
        processBlock (audio, midi);
        last.assign (audio.getReadPointer (0), audio.getReadPointer (0) + numSamples);
        return last;
    }

    /** Renders seconds of audio in host blocks of the prepared size. */
    std::vector<float> render (double seconds)
    {
        std::vector<float> out;
        const int hostBlock = getBlockSize();
        for (auto remaining = static_cast<int> (std::lround (seconds * clock.getHostRate())); remaining > 0;)
        {
            const int n = std::min (hostBlock, remaining);
            const auto& samples = block (n);
            out.insert (out.end(), samples.begin(), samples.end());
            remaining -= n;
        }
        return out;
    }

    static float peak (const std::vector<float>& samples, size_t from = 0)
    {
        float level = 0.0f;
        for (size_t i = from; i < samples.size(); ++i)
            level = std::max (level, std::abs (samples[i]));
        return level;
    }

    static bool allFinite (const std::vector<float>& samples)
    {
        for (float s : samples)
            if (! std::isfinite (s))
                return false;
        return true;
    }

    /** Compiles a field's new text; false when rejected. */
    bool setFormula (FormulaField& field, const juce::String& text)
    {
        field.text = text;
        return patch.changeFormula (field, -1, {}, {});
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio;
    std::vector<float> last;
};
} // namespace fondline
