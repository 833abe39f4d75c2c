#pragma once

#include "synth/EquasynAudioProcessor.h"
#include "synth/formula/CompiledFormula.h"

#include <vector>

namespace fondline
{
/** A synthesizer prepared at 44100 Hz host rate (88200 internal) with host
    blocks of 512 samples (internal blocks of 1024). */
struct PreparedSynth
{
    static constexpr int blockSize = 1024;

    PreparedSynth() { processor.prepareToPlay (44100.0, 512); }

    /** Compiles text alone and returns its formula with its blocks allocated
        (null when rejected; message then holds the reason). */
    std::unique_ptr<CompiledFormula> compile (const char* text)
    {
        auto formula = std::make_unique<CompiledFormula> (text, &processor.voice);
        message = formula->message;
        if (formula->resultFlags == 0)
            return nullptr;
        formula->allocateBlocks (0);
        return formula;
    }

    /** The first samples of text evaluated over [0, samples). */
    std::vector<double> evaluate (const char* text, int samples = 1)
    {
        auto formula = compile (text);
        if (formula == nullptr)
            return {};
        const double* values = formula->evaluate (0, samples);
        return { values, values + samples };
    }

    static void fill (double* buffer, double value) { std::fill (buffer, buffer + blockSize, value); }

    EquasynAudioProcessor processor;
    std::string message;
};
} // namespace fondline
