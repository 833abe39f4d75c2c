// One segment of the voice: filter coefficients and their limits, the
// filters, oscillator phases, the attack ramp and the release fade.
#include "SynthVoiceDriver.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
struct FilteredVoice : SynthVoiceDriver
{
    // Sets the filter type and the wave, cutoff and resonance formulas, reporting the compile
    // message if the wave fails, then holds note 45.
    FilteredVoice (int type, const juce::String& wave, const juce::String& cutoff, const juce::String& resonance)
    {
        patch.filterType = type;
        EXPECT_TRUE (setFormula (patch.waveForm, wave)) << patch.compileMessage;
        EXPECT_TRUE (setFormula (patch.filterFrequency, cutoff));
        EXPECT_TRUE (setFormula (patch.filterResonance, resonance));
        noteOn (45);
    }
};
} // namespace

// Cutoff is clamped to 40..20000 Hz and resonance to 0..1 before the coefficients are formed.
// Omega squared grows with the square of the cutoff, and damping with (1 - r) × cutoff. The capped
// damping uses an r of at most 0.9, so resonance 0.95 still damps by 0.1 there.
TEST (VoiceEvaluation, CutoffAndResonanceLimits)
{
    struct Case
    {
        const char* cutoff;
        const char* resonance;
        double fc, r;
    };
    for (const auto& c :
         { Case { "10", "0", 40.0, 0.0 }, Case { "30000", "0", 20000.0, 0.0 }, Case { "1000", "0 - 1", 1000.0, 0.0 },
           Case { "1000", "2", 1000.0, 1.0 }, Case { "1000", "0.95", 1000.0, 0.95 } })
    {
        SCOPED_TRACE (juce::String (c.cutoff) + " / " + c.resonance);
        FilteredVoice synth (1, "1", c.cutoff, c.resonance);
        synth.block (512);
        const auto& b = synth.voice.buffers;
        EXPECT_NEAR (b.filterOmegaSquared[5], c.fc * c.fc * 39.476089, 1e-6 * c.fc * c.fc);
        EXPECT_NEAR (b.filterDamping[5], (1.0 - c.r) * c.fc * 8.885503812390157, 1e-9 * c.fc);
        EXPECT_NEAR (b.filterDampingCapped[5], (1.0 - std::min (c.r, 0.9)) * c.fc * 8.885503812390157, 1e-9 * c.fc);
    }
}

// Types 0 and 1 pass a constant, so after 0.2 s the output settles at the wave times the output
// gain: 1 × 0.05.
TEST (VoiceEvaluation, ConstantWaveSettlesAtTheOutputGainThroughEveryLowPass)
{
    for (int type : { 0, 1 })
    {
        FilteredVoice synth (type, "1", "1000", "0.5");
        synth.render (0.2);
        EXPECT_NEAR (synth.last.back(), 0.05f, 1e-6f) << type;
    }
    // The band-pass and the high-pass let no constant through.
    for (int type : { 2, 3 })
    {
        FilteredVoice synth (type, "1", "1000", "0.5");
        synth.render (0.2);
        EXPECT_NEAR (synth.last.back(), 0.0f, 1e-6f) << type;
    }
}

TEST (VoiceEvaluation, ResonantFiltersStayBounded)
{
    // Zero damping asks the filter to ring for ever; the floor brings it back.
    for (int type : { 0, 1, 2, 3 })
    {
        // Resonance 1 with three harmonics below a 5000 Hz cutoff; a full second of output must
        // stay finite and below 1.
        FilteredVoice synth (type, "sin(VCO1) + 0.5 * sin(2 * VCO1) + 0.33 * sin(3 * VCO1)", "5000", "1");
        const auto out = synth.render (1.0);
        EXPECT_TRUE (SynthVoiceDriver::allFinite (out)) << type;
        EXPECT_LT (SynthVoiceDriver::peak (out), 1.0f) << type;
    }
}

// Type 4 computes no coefficients, as the surviving -7 shows, and the output is just the constant
// 1 times the gain, 0.05.
TEST (VoiceEvaluation, WithoutFilterTheWaveOnlyMeetsAmplitudeAndGain)
{
    FilteredVoice synth (4, "1", "1000", "0.5");
    double* coefficients = synth.voice.buffers.filterOmegaSquared;
    coefficients[5] = -7.0;
    synth.block (512);
    EXPECT_EQ (coefficients[5], -7.0); // nothing computed for the missing filter
    EXPECT_EQ (synth.voice.buffers.voiceOutput[5], 0.05);
}

// Oscillator 1 is f times 1.1225 raised to the pitch bend, which is 0 here, so both oscillators
// run at 440 Hz for note 69, oscillator 2 backwards. Each phase step, taken modulo 1, must equal
// 440 over the internal rate, and the backward phases must stay within 0 to 1 as they wrap.
TEST (VoiceEvaluation, OscillatorPhases)
{
    SynthVoiceDriver synth;
    synth.patch.filterType = 4;
    ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, "sin(VCO1) + sin(VCO2)"));
    ASSERT_NE (synth.patch.getOscillator (2), nullptr);
    ASSERT_TRUE (synth.setFormula (*synth.patch.getOscillator (1), "f * 1.1225 ^ ptb"));
    ASSERT_TRUE (synth.setFormula (*synth.patch.getOscillator (2), "0 - f"));
    synth.noteOn (69);
    synth.block (512);
    synth.block (512);

    const double step = 440.0 / synth.clock.getInternalRate();
    const double* forward = synth.voice.buffers.oscillatorPhases[0];
    const double* backward = synth.voice.buffers.oscillatorPhases[1];
    for (int i = 1; i < synth.voice.internalBlockLength; ++i)
    {
        ASSERT_NEAR (std::fmod (forward[i] - forward[i - 1] + 1.0, 1.0), step, 1e-4) << i;
        ASSERT_NEAR (std::fmod (backward[i - 1] - backward[i] + 1.0, 1.0), step, 1e-4) << i;
        ASSERT_TRUE (backward[i] >= 0.0 && backward[i] <= 1.0) << backward[i];
    }
}

// With no filter the output is 0.05 times the amplitude, which falls over three seconds and
// reaches half, 0.025, at 1.5 s. After 3.1 s the voice is Idle, the amplitude is back at 1 for the
// next note, and further output is silent.
TEST (VoiceEvaluation, ReleaseFadesOverThreeSecondsThenTheVoiceIsIdle)
{
    FilteredVoice synth (4, "1", "0", "0");
    synth.block (512);
    synth.noteOff();
    const auto faded = synth.render (1.5);
    EXPECT_NEAR (faded.back(), 0.025f, 0.0005f); // half way

    synth.render (1.6);
    EXPECT_EQ (synth.currentVoice.state, voiceState::Idle);
    EXPECT_EQ (synth.voice.amplitude, 1.0);
    EXPECT_EQ (SynthVoiceDriver::peak (synth.render (0.1)), 0.0f);
}

// From about half level, a new note climbs by 0.001 per sample: level + 0.001 at sample 0 and
// level + 0.1 at sample 99.
TEST (VoiceEvaluation, ANoteDuringTheFadeClimbsBackByOneThousandthPerSample)
{
    FilteredVoice synth (4, "1", "0", "0");
    synth.block (512);
    synth.noteOff();
    synth.render (1.5);
    const double level = synth.voice.amplitude;
    ASSERT_NEAR (level, 0.5, 0.001);

    synth.noteOn (50);
    synth.block (512);
    const double* out = synth.voice.buffers.voiceOutput;
    EXPECT_NEAR (out[0], 0.05 * (level + 0.001), 1e-12);
    EXPECT_NEAR (out[99], 0.05 * (level + 0.1), 1e-9);
    // Index of the first sample at full level: from 0.5, 500 steps reach 1 at index 499. The 1e-9
    // keeps rounding from adding a step when the count is whole.
    const int full = static_cast<int> (std::ceil ((1.0 - level) / 0.001 - 1e-9)) - 1;
    EXPECT_EQ (out[full], 0.05);
    EXPECT_LT (out[full - 1], 0.05);
}
