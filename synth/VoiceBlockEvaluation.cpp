// One segment of the voice: the velocity buffer, the expressions and
// oscillators (highest number first, since field n may only read fields
// above it), the wave form, the filter and the amplitude stage.
#include "EquasynAudioProcessor.h"

#include <algorithm>
#include <cmath>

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

/** An oscillator phase wrapped into 0..1 (exactly 1 stays 1). */
inline double wrapPhase (double v) noexcept
{
    if (v < 0.0)
        v = 1.0 - (-v - std::floor (-v));
    if (v > 1.0)
        v -= std::floor (v);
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
const double* evaluateField (CFormulEdit* field, int first, int end, bool once = false) noexcept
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
    const double* wave = evaluateField (&waveForm, first, end);
    if (wave == nullptr)
    {
        std::fill (b.voiceOutput + first, b.voiceOutput + end, 0.0);
        return;
    }

    // 4. The filter coefficients.
    if (filterType != 4)
        evaluateFilterCoefficients (first, end);

    // 5. Filter, amplitude and output gain.
    filterAndShape (wave, first, end);
}

void EquasynAudioProcessor::evaluateIndexedFields (int first, int end, int previous)
{
    const double rate = static_cast<double> (internalRate);

    for (int n = numIndexed; n >= 1; --n)
    {
        if (CFormulEdit* expression = getExpression (n))
            if (const double* values = evaluateField (expression, first, end, true);
                values != nullptr && expression->blockConstant)
            {
                // Spread the one value over the segment, unless the root is a
                // processor buffer that must not be written.
                if (double* owned = expression->compiled->root().ownedBlock.get())
                    std::fill (owned + first + 1, owned + end, owned[first]);
            }

        CFormulEdit* oscillator = getOscillator (n);
        const double* frequency = evaluateField (oscillator, first, end, true);
        if (frequency == nullptr)
            continue;

        double* phase = buffers.oscillatorPhases[n - 1];
        if (oscillator->blockConstant)
        {
            const double increment = frequency[first] / rate;
            const double start = phase[previous];
            for (int j = 1; j <= end - first; ++j)
                phase[first + j - 1] = wrapPhase (j * increment + start);
        }
        else
        {
            double last = phase[previous];
            for (int i = first; i < end; ++i)
            {
                last = wrapPhase (frequency[i] / rate + last);
                phase[i] = last;
            }
        }
    }
}

void EquasynAudioProcessor::evaluateFilterCoefficients (int first, int end)
{
    auto& b = buffers;
    const double* cutoff = evaluateField (&filterFrequency, first, end);
    const double* resonance = evaluateField (&filterResonance, first, end);

    for (int i = first; i < end; ++i)
    {
        const double fc = std::clamp (cutoff != nullptr ? cutoff[i] : 0.0, lowestCutoff, highestCutoff);
        const double r = std::clamp (resonance != nullptr ? resonance[i] : 0.0, 0.0, 1.0);
        b.filterOmegaSquared[i] = fc * fc * omegaSquaredPerHzSquared;
        b.filterDamping[i] = (1.0 - r) * fc * dampingPerHz;
        b.filterDampingCapped[i] = (1.0 - std::min (r, firstSectionResonanceCap)) * fc * dampingPerHz;
    }
}

void EquasynAudioProcessor::filterAndShape (const double* wave, int first, int end)
{
    auto& b = buffers;
    const float rate = internalRate;
    const double rate64 = static_cast<double> (rate);
    const double rateSquared = static_cast<double> (rate * rate);

    double* ringB = filterHistory;
    double* ringA = filterHistory + 3;
    double* ringIn = filterHistory + 6;
    int p = filterRingPosition;

    voiceState& voice = currentVoice;
    double* out = b.voiceOutput;

    for (int i = first; i < end; ++i)
    {
        const double x = wave[i];
        const int p1 = (p + 2) % 3; // the previous sample
        const int p2 = (p + 1) % 3; // the one before
        double y = x;

        if (filterType != 4)
        {
            const double a = b.filterOmegaSquared[i] / rateSquared;
            const double d = b.filterDamping[i] / rate64;
            const double y1 = ringB[p1], y2 = ringB[p2];

            switch (filterType)
            {
                case 0: // two-pole low-pass
                {
                    const double c = damping (d, a, y1, y2, true);
                    y = a * x + (2.0 - a - c) * y1 + (c - 1.0) * y2;
                    break;
                }
                case 1: // four-pole low-pass: two sections
                {
                    const double yA1 = ringA[p1], yA2 = ringA[p2];
                    const double c1 = damping (b.filterDampingCapped[i] / rate64, a, yA1, yA2, true);
                    const double u = a * x + (2.0 - a - c1) * yA1 + (c1 - 1.0) * yA2;
                    ringA[p] = u;
                    const double c2 = damping (d, a, y1, y2, true);
                    y = a * u + (2.0 - a - c2) * y1 + (c2 - 1.0) * y2;
                    break;
                }
                case 2: // band-pass, unit gain at the centre
                {
                    const double c = damping (d, a, y1, y2, false);
                    const double x1 = ringIn[p1];
                    ringIn[p] = x;
                    y = (2.0 - a) * y1 - y2 + (y2 - y1 + x - x1) * c;
                    break;
                }
                case 3: // high-pass
                {
                    const double c = damping (d, a, y1, y2, true);
                    const double x1 = ringIn[p1], x2 = ringIn[p2];
                    ringIn[p] = x;
                    y = (x - y2) + x2 + 2.0 * (y1 - x1) - (a * y1 + (y1 - y2) * c);
                    break;
                }
                default:
                    break;
            }
            ringB[p] = y;
        }

        // Attack ramp, release fade.
        switch (voice.state)
        {
            case voiceState::On:
            case voiceState::Held:
                if (amplitude < 1.0)
                {
                    amplitude = std::min (amplitude + attackStep, 1.0);
                    y *= amplitude;
                }
                break;
            case voiceState::Released:
                amplitude = std::max (releaseSeconds - b.releaseTime[i], 0.0) * 0.3333333333333333;
                y *= amplitude;
                if (amplitude <= 0.0)
                {
                    voice.state = voiceState::Idle;
                    amplitude = 1.0;
                }
                break;
            default:
                y = 0.0;
                break;
        }

        out[i] = y * outputGain;
        p = (p + 1) % 3;
    }

    filterRingPosition = p;
}
