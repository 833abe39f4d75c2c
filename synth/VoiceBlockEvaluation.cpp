// One segment of the voice: the velocity buffer, the expressions and
// oscillators (highest number first, since field n may only read fields
// above it), the wave form, the filter and the amplitude stage.
#include "synth/EquasynAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr double lowestCutoff = 40.0;
constexpr double highestCutoff = 20000.0;
constexpr double omegaSquaredPerHzSquared = 39.476089; // 6.283 squared
constexpr double dampingPerHz = 8.885503812390157;     // 6.283 x sqrt 2
constexpr double firstSectionResonanceCap = 0.9;       // four-pole filter, first section
constexpr double dampingFloorFactor = 0.0008;          // floor: c^2 >= 0.0008 a ...
constexpr double dampingFloorEnergy = 0.01;            // ... while the filter carries energy
constexpr double releaseSeconds = 3.0;
constexpr double outputGain = 0.05;

/** floor (v) for v >= 0, by conversion where v is small enough to convert
    (the same value, without the library call a generic x86-64 build makes). */
inline double floorOfPositive (double v) noexcept
{
    return v < 4503599627370496.0 ? static_cast<double> (static_cast<int64_t> (v)) : std::floor (v);
}

/** An oscillator phase wrapped into 0..1 (exactly 1 stays 1). */
inline double wrapOscillatorPhase (double v) noexcept
{
    if (v < 0.0)
        v = 1.0 - (-v - floorOfPositive (-v));
    if (v > 1.0)
        v -= floorOfPositive (v);
    return v;
}

/** The damping of one filter section, with the floor that keeps a resonant
    filter from ringing forever. */
inline double damping (double d, double a, double y1, double y2, bool floor) noexcept
{
    double c = std::min (d, 1.9 - 0.5 * a);
    if (floor && c * c < dampingFloorFactor * a && (y1 - y2) * (y1 - y2) / a + y1 * y1 > dampingFloorEnergy)
        c = std::sqrt (dampingFloorFactor * a);
    return c;
}

/** Evaluates a field over [first, end); an expression or oscillator that is
    the same throughout the block over its first sample only. Returns its
    values, null when the field has no formula. */
const double* evaluateField (FormulaField* field, int first, int end, bool once = false) noexcept
{
    if (field == nullptr || ! field->isCompiled())
        return nullptr;
    return field->compiled->evaluate (first, once && field->blockConstant ? first + 1 : end);
}
} // namespace

void EquasynAudioProcessor::calculateModulesAndEvaluate (int, int first, int end)
{
    if (first >= end)
        return;

    auto& b = buffers;
    const voiceState& voice = currentVoice;
    const int previous = sampleBefore (first);

    // 1. Velocity, unless a whole block of it is already there.
    const bool wholeBlock = first == 0 && end == internalBlockLength;
    if (! (wholeBlock && velocityWholeBlock && b.velocity[0] == voice.velocity))
    {
        std::fill (b.velocity + first, b.velocity + end, voice.velocity);
        velocityWholeBlock = wholeBlock;
    }

    // 2. Expressions and oscillators.
    evaluateIndexedFields (first, end, previous);

    // 3. The wave form.
    const double* wave = evaluateField (&patch.waveForm, first, end);
    if (wave == nullptr)
    {
        std::fill (b.voiceOutput + first, b.voiceOutput + end, 0.0);
        return;
    }

    // 4. The filter coefficients.
    if (patch.filterType != SynthPatch::noFilter)
        evaluateFilterCoefficients (first, end);

    // 5. Filter, amplitude and output gain.
    filterAndShape (wave, first, end);
}

void EquasynAudioProcessor::evaluateIndexedFields (int first, int end, int previous)
{
    const double rate = static_cast<double> (clock.getInternalRate());

    for (int n = numIndexed; n >= 1; --n)
    {
        if (FormulaField* expression = patch.getExpression (n))
            if (const double* values = evaluateField (expression, first, end, true);
                values != nullptr && expression->blockConstant)
            {
                // Spread the one value over the segment, unless the root is a
                // processor buffer that must not be written.
                if (double* owned = expression->compiled->root().ownedBlock.get())
                    std::fill (owned + first + 1, owned + end, owned[first]);
            }

        FormulaField* oscillator = patch.getOscillator (n);
        const double* frequency = evaluateField (oscillator, first, end, true);
        if (frequency == nullptr)
            continue;

        double* phase = buffers.oscillatorPhases[n - 1];
        if (oscillator->blockConstant)
        {
            const double increment = frequency[first] / rate;
            const double start = phase[previous];
            for (int j = 1; j <= end - first; ++j)
                phase[first + j - 1] = wrapOscillatorPhase (j * increment + start);
        }
        else
        {
            double last = phase[previous];
            for (int i = first; i < end; ++i)
            {
                last = wrapOscillatorPhase (frequency[i] / rate + last);
                phase[i] = last;
            }
        }
    }
}

void EquasynAudioProcessor::evaluateFilterCoefficients (int first, int end)
{
    auto& b = buffers;
    const double* cutoff = evaluateField (&patch.filterFrequency, first, end);
    const double* resonance = evaluateField (&patch.filterResonance, first, end);

    for (int i = first; i < end; ++i)
    {
        const double fc = std::clamp (cutoff != nullptr ? cutoff[i] : 0.0, lowestCutoff, highestCutoff);
        const double r = std::clamp (resonance != nullptr ? resonance[i] : 0.0, 0.0, 1.0);
        b.filterOmegaSquared[i] = fc * fc * omegaSquaredPerHzSquared;
        b.filterDamping[i] = (1.0 - r) * fc * dampingPerHz;
        b.filterDampingCapped[i] = (1.0 - std::min (r, firstSectionResonanceCap)) * fc * dampingPerHz;
    }
}

namespace
{
/** What a filter loop reads: the wave, the coefficient buffers and the rate. */
struct FilterInput
{
    const double* wave;
    const double* omegaSquared;
    const double* damping;
    const double* dampingCapped;
    double rate;        ///< the internal rate
    double rateSquared; ///< its square, taken in single precision
};

/** The three rings of the voice filter, three values each, and the ring
    position they share. */
struct FilterRings
{
    double* outputB;
    double* outputA;
    double* input;
    int& position;
};

/** One voice filter over [first, end) into out: the discretisations of
    y'' = w^2 (x - y) - c y' (the low-passes), driven by the input's
    derivative (the band-pass) or by its second derivative (the high-pass).
    Type is chosen once per segment, so the sample loop does not branch on it. */
template <int Type> void runFilter (const FilterInput& in, FilterRings rings, double* out, int first, int end) noexcept
{
    if (first >= end)
        return;

    // The rings' last two values, kept in registers through the loop and
    // written back where the ring position leaves them.
    int p = rings.position;
    const int previousSlot = (p + 2) % 3, beforeSlot = (p + 1) % 3;
    double y1 = rings.outputB[previousSlot], y2 = rings.outputB[beforeSlot];
    double yA1 = rings.outputA[previousSlot], yA2 = rings.outputA[beforeSlot];
    double x1 = rings.input[previousSlot], x2 = rings.input[beforeSlot];

    for (int i = first; i < end; ++i)
    {
        const double x = in.wave[i];
        [[maybe_unused]] const double a = in.omegaSquared[i] / in.rateSquared;
        [[maybe_unused]] const double d = in.damping[i] / in.rate;
        double y = x;

        if constexpr (Type == SynthPatch::twoPoleLowPass)
        {
            const double c = damping (d, a, y1, y2, true);
            y = a * x + (2.0 - a - c) * y1 + (c - 1.0) * y2;
        }
        else if constexpr (Type == SynthPatch::fourPoleLowPass)
        {
            const double c1 = damping (in.dampingCapped[i] / in.rate, a, yA1, yA2, true);
            const double u = a * x + (2.0 - a - c1) * yA1 + (c1 - 1.0) * yA2;
            yA2 = yA1;
            yA1 = u;
            const double c2 = damping (d, a, y1, y2, true);
            y = a * u + (2.0 - a - c2) * y1 + (c2 - 1.0) * y2;
        }
        else if constexpr (Type == SynthPatch::bandPass) // unit gain at the centre
        {
            const double c = damping (d, a, y1, y2, false);
            y = (2.0 - a) * y1 - y2 + (y2 - y1 + x - x1) * c;
        }
        else if constexpr (Type == SynthPatch::highPass)
        {
            const double c = damping (d, a, y1, y2, true);
            y = (x - y2) + x2 + 2.0 * (y1 - x1) - (a * y1 + (y1 - y2) * c);
        }

        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = y;
    }

    p = (p + (end - first)) % 3;
    rings.position = p;
    const int lastSlot = (p + 2) % 3, oneBeforeSlot = (p + 1) % 3;
    rings.outputB[lastSlot] = y1;
    rings.outputB[oneBeforeSlot] = y2;
    if constexpr (Type == SynthPatch::fourPoleLowPass)
    {
        rings.outputA[lastSlot] = yA1;
        rings.outputA[oneBeforeSlot] = yA2;
    }
    if constexpr (Type == SynthPatch::bandPass || Type == SynthPatch::highPass)
    {
        rings.input[lastSlot] = x1;
        rings.input[oneBeforeSlot] = x2;
    }
}
} // namespace

void EquasynAudioProcessor::filterAndShape (const double* wave, int first, int end)
{
    double* out = buffers.voiceOutput;
    runVoiceFilter (wave, out, first, end);
    shapeAmplitude (out, first, end);
}

void EquasynAudioProcessor::runVoiceFilter (const double* wave, double* out, int first, int end)
{
    if (patch.filterType == SynthPatch::noFilter)
    {
        // The ring position moves on all the same.
        std::copy (wave + first, wave + end, out + first);
        filterRingPosition = (filterRingPosition + (end - first)) % 3;
        return;
    }

    const float rate = clock.getInternalRate();
    const FilterInput in { wave,
                           buffers.filterOmegaSquared,
                           buffers.filterDamping,
                           buffers.filterDampingCapped,
                           static_cast<double> (rate),
                           static_cast<double> (rate * rate) };
    const FilterRings rings { filterHistory, filterHistory + 3, filterHistory + 6, filterRingPosition };

    switch (patch.filterType)
    {
        case SynthPatch::twoPoleLowPass:
            runFilter<SynthPatch::twoPoleLowPass> (in, rings, out, first, end);
            break;
        case SynthPatch::fourPoleLowPass:
            runFilter<SynthPatch::fourPoleLowPass> (in, rings, out, first, end);
            break;
        case SynthPatch::bandPass:
            runFilter<SynthPatch::bandPass> (in, rings, out, first, end);
            break;
        case SynthPatch::highPass:
            runFilter<SynthPatch::highPass> (in, rings, out, first, end);
            break;
        default: // a type no patch should store: unfiltered, its output kept in the ring
            runFilter<SynthPatch::noFilter> (in, rings, out, first, end);
            break;
    }
}

void EquasynAudioProcessor::shapeAmplitude (double* out, int first, int end)
{
    voiceState& voice = currentVoice;
    int i = first;

    if (voice.state == voiceState::On || voice.state == voiceState::Held)
    {
        // The attack ramp, then the output gain alone.
        for (; i < end && amplitude < 1.0; ++i)
        {
            amplitude = std::min (amplitude + attackStep, 1.0);
            out[i] = out[i] * amplitude * outputGain;
        }
        for (; i < end; ++i)
            out[i] *= outputGain;
        return;
    }

    if (voice.state == voiceState::Released)
    {
        // The release fade; silence once it has ended.
        const double* releaseTime = buffers.releaseTime;
        for (; i < end; ++i)
        {
            amplitude = std::max (releaseSeconds - releaseTime[i], 0.0) * 0.3333333333333333;
            out[i] = out[i] * amplitude * outputGain;
            if (amplitude <= 0.0)
            {
                voice.state = voiceState::Idle;
                amplitude = 1.0;
                ++i;
                break;
            }
        }
    }

    std::fill (out + i, out + end, 0.0);
}
