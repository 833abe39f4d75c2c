#pragma once

#include "synth/curves/PatchCurves.h"
#include "synth/formula/FormulaContext.h"
#include "synth/formula/FormulaField.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace fondline
{
class ChunkReader;

/** What a patch load found: how far the loader read the chunks and the first
    formula of the patch that did not compile. */
struct PatchLoadReport
{
    size_t bytesRead = 0; ///< where the loader stopped
    size_t size = 0;
    juce::String failedTag; ///< e.g. "VCO1"; empty when every formula compiled
    juce::String failedText;
    juce::String message; ///< the analyser's reason

    bool complete() const noexcept { return bytesRead == size && failedTag.isEmpty(); }
};

/** The synthesizer's patch: its formula fields and their compilation, the
    drawn curves its formulas use, its values, and its chunk stream.

    changeFormula keeps the fields consistent with each other and creates and
    deletes the oscillator and expression fields and the curves they use. The
    formulas are compiled for the context given at construction, and every
    compilation, allocation, load and save holds the lock given with it.
    Nothing evaluates a field without a compiled formula, and changeFormula
    allocates the formulas it compiled before it returns.
*/
class SynthPatch
{
public:
    static constexpr int numIndexed = FormulaContext::numIndexed;

    /** Compiles the wave form, filter frequency and resonance fields ("0") for
        context, which must outlive the patch. */
    SynthPatch (FormulaContext& context, juce::CriticalSection& lock);
    ~SynthPatch();

    //==============================================================================
    // Compilation

    /** Compiles a field's text (stored in it by the caller). position: -1 from
        outside; n - 1 for oscillator n and n + 8 for expression n when called
        while compiling. Non-empty definitions replace those of g and h first.
        Returns true when the field now holds the new formula; otherwise its
        last good formula stays in force and the compile message says why. */
    bool changeFormula (FormulaField& field, int position, const juce::String& definitionOfG,
                        const juce::String& definitionOfH);

    /** Calls every node's allocator of every compiled formula, oscillator 9 and
        expression 9 first down to oscillator 1 and expression 1, then the wave
        form, frequency and resonance. size -1: the internal block size. */
    void setBlocks (int size);

    /** The text with the user functions g and h expanded. */
    juce::String InlineSubtititute (const juce::String& text) const;

    /** Recomputes a field's blockConstant (nothing for an absent field). */
    void setAllTheSameTime (FormulaField* field, int index);

    /** The oscillator or expression field n (1..9), null while absent. */
    FormulaField* getOscillator (int n) const noexcept { return oscillators[n - 1].get(); }
    FormulaField* getExpression (int n) const noexcept { return expressions[n - 1].get(); }

    /** True while expression n (1..9) has a compiled formula: its root's
        values and its result flags. */
    bool readExpression (int n, const double*& values, int& flags) const noexcept;

    FormulaField waveForm { "0" };
    FormulaField filterFrequency { "0" };
    FormulaField filterResonance { "0" };
    std::unique_ptr<FormulaField> oscillators[numIndexed];
    std::unique_ptr<FormulaField> expressions[numIndexed];

    juce::String patternG;
    juce::String patternH;

    /** Empty after a successful compilation, the reason after a failure. */
    juce::String compileMessage;

    // Used by any field
    bool sliderUsed[numIndexed] = {};
    bool velUsed = false, ptbUsed = false, mdwUsed = false, aftUsed = false;

    /** The drawn curves and wave tables (each curve exists while a field uses it). */
    PatchCurves curves;

    //==============================================================================
    // Values

    juce::String programName;
    int category = -1; ///< 0..9; -1 until a patch is loaded
    bool isFactoryPatch = true;
    juce::String helpText;
    /** The voice filter (chunk "FTYP"); filterType holds one of these, or
        whatever other value a patch stored, which plays unfiltered. */
    enum FilterType : int
    {
        twoPoleLowPass = 0,
        fourPoleLowPass = 1,
        bandPass = 2,
        highPass = 3,
        noFilter = 4
    };
    int filterType = noFilter;
    /** How the voice records are applied (chunk "POLY"); polyMode holds one
        of these, or another value a patch stored, which plays as
        monoPolyphonicMode with t and t0 reading nothing. */
    enum PolyMode : int
    {
        monophonicMode = 0,
        polyphonicMode = 1,
        monoPolyphonicMode = 2
    };
    int polyMode = monophonicMode;
    double portamento = 0.0;
    double volume = 1.0;
    double sliderValues[numIndexed] = {};
    // Kept with the patch; nothing in this product reads them.
    int pedalHoldsMonoNote = 1;
    int returnToHeldKey = 1;
    int refitLegatoGlide = 1;
    double chordWindowFactor = 0.5;

    //==============================================================================
    // The chunk stream

    /** Appends the patch to the block, in the canonical chunk order. */
    void write (juce::MemoryBlock& block) const;

    /** Where a load sends the values that are also the processor's parameters:
        index 0 the volume, 1 the portamento, 2..10 sliders X1..X9. */
    using ParameterSetter = std::function<void (int index, float value)>;

    /** Loads a patch from its chunk stream and reports how it went. What the
        stream lacks keeps its value or takes its default (a patch without a
        play mode plays monophonically, one without a glide time does not
        glide); nothing in it can make the load read out of bounds. */
    PatchLoadReport load (const void* data, int sizeInBytes, const ParameterSetter& setParameter);

private:
    // Loading steps, in the order of the chunks
    void resetMainFields();
    void readNameAndFlags (ChunkReader& reader);
    void compileLoaded (FormulaField& field, const char* tag, const juce::String& definitionOfG,
                        const juce::String& definitionOfH, PatchLoadReport& report);
    void readMainFormulas (ChunkReader& reader, const juce::String& definitionOfG, const juce::String& definitionOfH,
                           PatchLoadReport& report);
    void readPlayModes (ChunkReader& reader, const ParameterSetter& setParameter);
    void readOscillatorsAndExpressions (ChunkReader& reader, const juce::String& definitionOfG,
                                        const juce::String& definitionOfH, PatchLoadReport& report);
    void readSlidersAndCurves (ChunkReader& reader, const ParameterSetter& setParameter);

    // Compilation steps
    bool compile (FormulaField& field, const juce::String& expanded);
    void restoreLastGood (FormulaField& field);
    bool dependencyRuleHolds (const FormulaField& field, int position) const;
    juce::String s1ErrorOfFields() const;
    bool recompileDependants (FormulaField& field, int expression);
    void bringStructureInLine();
    void createOrDeleteFields();
    void createOrDeleteCurves();
    bool anyFieldUses (bool FormulaField::Usage::*flag) const;
    bool anyFieldUses (const bool (FormulaField::Usage::*flags)[numIndexed], int index) const;
    template <typename Visit> void forEachField (Visit&& visit) const;
    void allocateFormulas (int size, bool onlyNew);

    FormulaContext& context;
    juce::CriticalSection& lock;
    int compileDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPatch)
};
} // namespace fondline
