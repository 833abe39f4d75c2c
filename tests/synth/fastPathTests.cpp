// The rendering's shortcuts give the samples of the plain evaluation, within
// 1e-9 of the peak: every factory patch, patches at the formula limits and the
// filters at their limits, at 44.1 and 192 kHz, in long and 1-sample blocks.
#include "SynthVoiceDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace fondline;

namespace
{
struct Setting
{
    double rate;
    int hostBlock;
    double seconds;
};

constexpr Setting settings[] = { { 44100.0, 512, 1.0 }, { 192000.0, 333, 0.3 }, { 44100.0, 1, 0.05 } };

/** The internal-rate output of a phrase (a note, a legato note a fifth up, a
    release) with the shortcuts on or off; prepare sets the patch up. */
std::vector<double> playPhrase (const std::function<void (SynthVoiceDriver&)>& prepare, bool fastPaths,
                                const Setting& setting)
{
    SynthVoiceDriver synth (setting.rate, setting.hostBlock);
    prepare (synth);
    synth.voice.fastPaths = fastPaths;

    std::vector<double> out;
    const auto blocks = static_cast<int> (std::lround (setting.seconds * setting.rate / setting.hostBlock));
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            synth.noteOn (40, 100);
        else if (b == blocks / 3)
            synth.noteOn (47, 60);
        else if (b == 2 * blocks / 3)
            synth.noteOff();
        synth.block (setting.hostBlock);
        out.insert (out.end(), synth.voice.buffers.mix, synth.voice.buffers.mix + synth.voice.internalBlockLength);
    }
    return out;
}

/** The largest difference between the two renderings, relative to the peak. */
double relativeDifference (const std::vector<double>& plain, const std::vector<double>& fast)
{
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        peak = std::max (peak, std::abs (plain[i]));
        worst = std::max (worst, std::abs (plain[i] - fast[i]));
    }
    return peak > 0.0 ? worst / peak : worst;
}

void expectSameWithAndWithoutShortcuts (const std::function<void (SynthVoiceDriver&)>& prepare,
                                        double lengthScale = 1.0)
{
    for (auto setting : settings)
    {
        setting.seconds *= lengthScale;
        SCOPED_TRACE (juce::String (setting.rate) + " Hz, blocks of " + juce::String (setting.hostBlock));
        const auto plain = playPhrase (prepare, false, setting);
        const auto fast = playPhrase (prepare, true, setting);
        ASSERT_EQ (plain.size(), fast.size());
        EXPECT_LE (relativeDifference (plain, fast), 1e-9);
    }
}

class FastPathsOnFactoryPatches : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FastPathsOnFactoryPatches, RenderAsThePlainEvaluation)
{
    expectSameWithAndWithoutShortcuts ([] (SynthVoiceDriver& synth) { synth.load (true, GetParam()); });
}

INSTANTIATE_TEST_SUITE_P (AllFactoryPatches, FastPathsOnFactoryPatches,
                          ::testing::Range (0, PatchLibrary::numFactoryPatches));

// Formulas at the analyser's length and depth limits, every filter with its
// cut-off and resonance beyond their ranges.
TEST (FastPaths, FormulasAndFiltersAtTheirLimits)
{
    // A long sum of stepped and audio-rate terms, just within the length limit.
    juce::String longSum = "vel * ENV2 * sin(VCO1)";
    while (longSum.length() + 32 < CompiledFormula::maxTextLength)
        longSum << " + 0.01 * ENV3 * sin(VCO1 * 2)";

    // Parentheses as deep as the analyser takes them (found by trying).
    juce::String deep;
    for (int depth = CompiledFormula::maxDepth; depth > 0 && deep.isEmpty(); --depth)
    {
        const auto text = juce::String::repeatedString ("(", depth) + "vel * sin(VCO1) + X1 * ENV2"
                          + juce::String::repeatedString (")", depth);
        SynthVoiceDriver probe;
        if (probe.setFormula (probe.patch.waveForm, text))
            deep = text;
    }
    ASSERT_TRUE (deep.isNotEmpty());

    struct Filter
    {
        const char* cutoff;
        const char* resonance;
    };
    for (const auto& wave : { longSum, deep })
        for (int type = SynthPatch::twoPoleLowPass; type <= SynthPatch::noFilter; ++type)
            for (const auto& filter : { Filter { "10", "-1" }, Filter { "30000", "2" },
                                        Filter { "f * 3 * ENV4 + 20 * sin(VCO2)", "X2 * vel + 0.5 * ENV5" } })
            {
                SCOPED_TRACE (juce::String ("filter ") + juce::String (type) + ", cut-off " + filter.cutoff
                              + ", resonance " + filter.resonance + ", wave of " + juce::String (wave.length()));
                expectSameWithAndWithoutShortcuts (
                    [&] (SynthVoiceDriver& synth)
                    {
                        ASSERT_TRUE (synth.setFormula (synth.patch.waveForm, wave));
                        ASSERT_TRUE (synth.setFormula (synth.patch.filterFrequency, filter.cutoff));
                        ASSERT_TRUE (synth.setFormula (synth.patch.filterResonance, filter.resonance));
                        synth.patch.filterType = type;
                        synth.setParameter (EquasynAudioProcessor::firstSliderParameter, 0.7f);
                        synth.setParameter (EquasynAudioProcessor::firstSliderParameter + 1, 0.9f);
                    },
                    0.15);
            }
}
