/*
 * Pairs nine optional WAVE curves with nine wave table sets, slot n at index n - 1, and answers
 * the base class's table hooks from them. Updating a curve rebuilds only the set of the slot
 * holding that exact pointer. Clearing releases every set, and building allocates every set and
 * refills those whose slot has a curve; the two counters record how often each hook ran. makeWave
 * installs a curve and fills its tables at once.
 */
#pragma once

#include "synth/ZAWAudioProcessor.h"
#include "tests/support/StubbedProcessor.h"

#include <array>
#include <memory>

/** A concrete ZAWAudioProcessor for the curve tests: nine WAVE slots with
    their wave table sets, the way EquasynAudioProcessor holds them. */
class ZAWTestProcessor : public StubbedProcessor<ZAWAudioProcessor>
{
public:
    using ZAWAudioProcessor::updateWaveForm;

    std::array<std::unique_ptr<DrawnCurve>, 9> waves;
    std::array<WaveTableSet, 9> waveTables;
    int clearCount = 0;
    int buildCount = 0;

    void updateWaveForm (DrawnCurve* curve) override
    {
        // A curve held in no slot matches no pointer and is ignored.
        for (size_t n = 0; n < waves.size(); ++n)
            if (waves[n] != nullptr && waves[n].get() == curve)
                updateWaveForm (waveTables[n].tables(), curve);
    }

    void clearWav() override
    {
        ++clearCount;
        for (auto& set : waveTables)
            set.release();
    }

    void buildWav() override
    {
        ++buildCount;
        for (size_t n = 0; n < waves.size(); ++n)
        {
            waveTables[n].allocate (getBandCount());
            if (waves[n] != nullptr)
                updateWaveForm (waveTables[n].tables(), waves[n].get());
        }
    }

    double wavForm (double x, int slot, double& previousPhase, int& band) const
    {
        const auto n = static_cast<size_t> (slot);
        // slot is the zero-based index, and that slot must hold a curve, since it is dereferenced.
        return readWaveTable (&waveTables[n], *waves[n], x, previousPhase, band);
    }

    /** Creates WAVE slot (1..9) with the given points and builds its tables. */
    DrawnCurve& makeWave (int n, std::initializer_list<CurvePoint> points = {})
    {
        const auto s = static_cast<size_t> (n - 1);
        waves[s] = DrawnCurve::createWave (n);
        if (points.size() > 0)
            waves[s]->setPoints (points.begin(), points.size());
        if (! waveTables[s].isAllocated())
            waveTables[s].allocate (getBandCount());
        updateWaveForm (waves[s].get());
        return *waves[s];
    }

    // juce::AudioProcessor
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return false; }
};
