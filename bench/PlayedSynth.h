#pragma once

#include "synth/EquasynAudioProcessor.h"

namespace fondline
{
/** Shared by the benchmarks: the host block they render. */
namespace BenchClock
{
constexpr double hostRate = 44100.0;
constexpr int hostBlockLength = 512;
} // namespace BenchClock

/** The synthesizer alone, played as the bass-line engine plays it: voice records
    filled by setVoiceState with glide asked for, queued for the next block. */
class PlayedSynth : public EquasynAudioProcessor
{
public:
    PlayedSynth()
    {
        setPlayConfigDetails (0, 2, BenchClock::hostRate, BenchClock::hostBlockLength);
        prepareToPlay (BenchClock::hostRate, BenchClock::hostBlockLength);
        audio.setSize (2, BenchClock::hostBlockLength);
    }

    voiceState recordFor (int key, int velocity = 100)
    {
        voiceState record {};
        setVoiceState (record, key, velocity, 0, 0);
        record.glide = 1;
        return record;
    }

    void noteOn (int key) { voiceEvents.push_back (recordFor (key)); }

    void noteOff()
    {
        voiceState record = currentVoice;
        record.state = voiceState::Released;
        record.time = 0;
        record.fresh = 1;
        voiceEvents.push_back (record);
    }

    /** Renders one host block and returns channel 0. */
    const float* block()
    {
        processBlock (audio, midi);
        return audio.getReadPointer (0);
    }

    /** Oscillator 1's phase after the last rendered sample. */
    double lastPhase() const { return voice.buffers.oscillatorPhases[0][voice.previousInternalBlockLength - 1]; }

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};
} // namespace fondline
