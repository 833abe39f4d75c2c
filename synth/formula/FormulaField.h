#pragma once

#include "synth/formula/CompiledFormula.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace fondline
{
/** One formula field of a patch (the wave form, the filter frequency and
    resonance, an oscillator frequency or an expression): its text as entered,
    the text after expansion of the user functions g and h, the last texts that
    compiled, what the formula uses, and its compiled formula.

    A field keeps its last good formula in force when a new text is rejected;
    SynthPatch::changeFormula does the compiling.
*/
class FormulaField
{
public:
    static constexpr int numIndexed = 9;

    /** What a formula uses (60 flags). */
    struct Usage
    {
        bool vel = false, ptb = false, mdw = false, aft = false;
        bool G[numIndexed] = {};
        bool WAVE[numIndexed] = {};
        bool ENV[numIndexed] = {};
        bool VCO[numIndexed] = {};
        bool Y[numIndexed] = {};
        bool X[numIndexed] = {};
        bool g = false, h = false;
    };

    explicit FormulaField (const juce::String& defaultText) : text (defaultText), lastGoodText (defaultText) {}

    /** Recomputes the usage flags: the g and h flags from the text, all others
        from the expanded text. */
    void setOccurence();

    /** True when the field holds a compiled formula that can be evaluated. */
    bool isCompiled() const noexcept { return compiled != nullptr && compiled->resultFlags != 0; }

    /** The result flags of the compiled formula, 0 without one. */
    int resultFlags() const noexcept { return isCompiled() ? compiled->resultFlags : 0; }

    juce::String text;
    juce::String expandedText;
    juce::String lastGoodText;
    juce::String lastGoodExpandedText;
    Usage usage;
    bool blockConstant = true;
    std::unique_ptr<CompiledFormula> compiled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormulaField)
};
} // namespace fondline
