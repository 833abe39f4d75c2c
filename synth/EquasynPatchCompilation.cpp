// Patch compilation: EquasynAudioProcessor's formula fields, compiled one at a
// time and kept consistent with each other, with the oscillator and
// expression fields and the drawn curves they use.

#include "synth/EquasynAudioProcessor.h"

#include "synth/formula/FormulaNameBindings.h"
#include "synth/formula/FormulaText.h"

namespace
{
// An oscillator created by createOrDeleteFields starts with this text, and an expression starts
// with the one below.
const char* const defaultOscillatorText = "f * 1.1225 ^ ptb";
const char* const defaultExpressionText = "1";

// Each byte becomes the code point of the same value, so a message byte above 127 is read as
// Latin-1, not as UTF-8.
juce::String fromLatin1 (const char* bytes)
{
    juce::String text;
    for (const char* p = bytes; *p != 0; ++p)
        text += static_cast<juce::juce_wchar> (static_cast<unsigned char> (*p));
    return text;
}

/** Counts the nesting of changeFormula, so that the outermost call can
    allocate what the nested ones compiled. */
struct NestingScope
{
    explicit NestingScope (int& depthToTrack) : depth (depthToTrack) { ++depth; }
    // The destructor runs on every return path, so the depth always falls back.
    ~NestingScope() { --depth; }
    int& depth;
};
} // namespace

//==============================================================================
template <typename Visit> void EquasynAudioProcessor::forEachField (Visit&& visit) const
{
    // The three main fields always come first, then oscillator and expression n, by ascending n,
    // where they exist.
    for (const auto* field : { &waveForm, &filterFrequency, &filterResonance })
        visit (*field);
    for (int n = 0; n < numIndexed; ++n)
    {
        if (oscillators[n] != nullptr)
            visit (*oscillators[n]);
        if (expressions[n] != nullptr)
            visit (*expressions[n]);
    }
}

bool EquasynAudioProcessor::anyFieldUses (bool FormulaField::Usage::*flag) const
{
    bool used = false;
    // Every field is still visited, but once one has the flag the others no longer change the
    // result.
    forEachField ([&] (const FormulaField& field) { used = used || field.usage.*flag; });
    return used;
}

bool EquasynAudioProcessor::anyFieldUses (const bool (FormulaField::Usage::*flags)[numIndexed], int index) const
{
    bool used = false;
    forEachField ([&] (const FormulaField& field) { used = used || (field.usage.*flags)[index]; });
    return used;
}

juce::String EquasynAudioProcessor::InlineSubtititute (const juce::String& text) const
{
    return FormulaText::expandUserFunctions (text, patternG, patternH, CompiledFormula::maxTextLength).text;
}

//==============================================================================
bool EquasynAudioProcessor::compile (FormulaField& field, const juce::String& expanded)
{
    // The old formula is dropped before compiling, so a failure leaves the field with none.
    field.compiled.reset();
    auto formula = std::make_unique<CompiledFormula> (expanded.toRawUTF8(), this);
    // A resultFlags of 0 marks a failed compile, and its message is kept for the caller.
    if (formula->resultFlags == 0)
    {
        compileMessage = fromLatin1 (formula->message);
        return false;
    }
    field.compiled = std::move (formula);
    return true;
}

void EquasynAudioProcessor::restoreLastGood (FormulaField& field)
{
    field.text = field.lastGoodText;
    field.expandedText = field.lastGoodExpandedText;

    // The last good formula can fail now when a name it uses changed type
    // since; the field then has no formula (it yields nothing) and the
    // message says so.
    const juce::String reason = compileMessage;
    // The reason for the rollback stays in front of any new message.
    if (! compile (field, field.expandedText))
        compileMessage = reason + " (the previous formula does not compile any more: " + compileMessage + ")";
    else
        compileMessage = reason;
}

bool EquasynAudioProcessor::dependencyRuleHolds (const FormulaField& field, int position) const
{
    // Oscillators and expressions are evaluated from 9 down to 1, so field n
    // may only read the values of higher-numbered ones. The rule also holds
    // for compilations from outside (patch loading), found by the field itself.
    for (int n = 1; n <= numIndexed && position == -1; ++n)
    {
        // Oscillator n is found as position n - 1 and expression n as n + 8, the same encoding
        // callers pass; the loop stops once the field is found.
        if (oscillators[n - 1].get() == &field)
            position = n - 1;
        else if (expressions[n - 1].get() == &field)
            position = n + 8;
    }
    // A main field, or a field found in no slot, is not bound by the rule.
    if (position == -1)
        return true;

    // Example: expression 3 arrives as position 11, so i = 2, and any VCO or Y whose found index
    // is 2 or less fails.
    const int i = position % numIndexed;
    for (const char* name : { "VCO", "Y" })
        for (int j : FormulaText::find (field.expandedText, name))
            if (j <= i)
                return false;
    return true;
}

juce::String EquasynAudioProcessor::s1ErrorOfFields() const
{
    juce::String error;
    auto check = [&error] (const FormulaField* field, const char* message)
    {
        if (field != nullptr && (field->resultFlags() & flagS1) != 0)
            error = message;
    };

    // Each matching check overwrites error, so the last match wins: the wave form first, then
    // resonance, then frequency, and among oscillators the lowest number.
    for (int n = numIndexed; n >= 1; --n)
        check (getOscillator (n), "syntax error : VCO's frequencies can not be a S1 valued number.");
    check (&filterFrequency, "syntax error : Frequency can not be a S1 valued number.");
    check (&filterResonance, "syntax error : Resonance can not be a S1 valued number.");
    check (&waveForm, "syntax error : Wave Form can not be a S1 valued number.");
    return error;
}

//==============================================================================
bool EquasynAudioProcessor::changeFormula (FormulaField& field, int position, const juce::String& definitionOfG,
                                           const juce::String& definitionOfH)
{
    // An empty definition keeps the current g or h.
    if (definitionOfG.isNotEmpty())
        patternG = definitionOfG;
    if (definitionOfH.isNotEmpty())
        patternH = definitionOfH;

    const juce::ScopedLock scopedLock (*this);
    bool compiledNewText = false;
    {
        // Nested compilations, from createOrDeleteFields or recompileDependants, only raise the
        // depth; allocation waits for the outermost call.
        const NestingScope nesting (compileDepth);

        const auto expansion =
            FormulaText::expandUserFunctions (field.text, patternG, patternH, CompiledFormula::maxTextLength);
        field.expandedText = expansion.text;

        // A too-long expansion is never compiled; the field falls back to its last good text and
        // formula.
        if (expansion.tooLong)
        {
            compileMessage = CompiledFormula::tooLongMessage;
            restoreLastGood (field);
        }
        else if (! dependencyRuleHolds (field, position))
        {
            // Only the texts are restored here. compile is not called, so the field keeps the
            // formula it already had.
            compileMessage = "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i";
            field.text = field.lastGoodText;
            field.expandedText = field.lastGoodExpandedText;
        }
        else if (! compile (field, field.expandedText))
        {
            restoreLastGood (field);
        }
        else
        {
            field.setOccurence();
            // When the S1 check passes, an expression (positions 9..17) also recompiles every
            // field that reads it, as expression number position - 8. A failure there rolls back
            // and sets the message.
            if (const auto error = s1ErrorOfFields(); error.isNotEmpty())
            {
                compileMessage = error;
                restoreLastGood (field);
                field.setOccurence();
            }
            else if (position >= 9 && position <= 17 && ! recompileDependants (field, position - 8))
            {
                // rolled back; the message is set
            }
            else
            {
                compileMessage.clear();
                // Only a formula that passed every check becomes the one that later rollbacks
                // restore.
                field.lastGoodText = field.text;
                field.lastGoodExpandedText = field.expandedText;
                bringStructureInLine(); // may delete field when nothing uses it
                compiledNewText = true;
            }
        }
    }

    // The scope has closed by now, so depth 0 means this was the outermost call; only then are the
    // compiled formulas allocated at the internal block size.
    if (compileDepth == 0)
        allocateFormulas (getInternalBlockSize(), true);
    return compiledNewText;
}

bool EquasynAudioProcessor::recompileDependants (FormulaField& field, int expression)
{
    // The usage arrays are zero-based; the expression number is not.
    const int used = expression - 1;
    FormulaField* failing = nullptr;

    // Only lower-numbered fields may read Yn, so those are recompiled from expression - 1
    // downward. Each nested changeFormula may in turn recompile its own dependants.
    for (int k = expression - 1; k >= 1 && failing == nullptr; --k)
    {
        if (auto* oscillator = getOscillator (k); oscillator != nullptr && oscillator->usage.Y[used])
            if (! changeFormula (*oscillator, k - 1, {}, {}))
                failing = oscillator;

        if (failing != nullptr)
            break;

        if (auto* dependant = getExpression (k); dependant != nullptr && dependant->usage.Y[used])
            if (! changeFormula (*dependant, k + 8, {}, {}))
                failing = dependant;
    }

    // The main fields come last, with position -1, because no numbering rule binds them.
    for (auto* main : { &waveForm, &filterFrequency, &filterResonance })
        if (failing == nullptr && main->usage.Y[used] && ! changeFormula (*main, -1, {}, {}))
            failing = main;

    if (failing == nullptr)
        return true;

    // On the first failure, the changed field returns to its last good formula, and the failing
    // field is compiled again against it so that the types agree once more.
    restoreLastGood (field);
    field.setOccurence();
    changeFormula (*failing, -1, {}, {});
    bringStructureInLine(); // what the successful recompilations created or deleted
    compileMessage = "type not compatible";
    return false;
}

//==============================================================================
void EquasynAudioProcessor::bringStructureInLine()
{
    std::fill (std::begin (sliderUsed), std::end (sliderUsed), false);
    velUsed = ptbUsed = mdwUsed = aftUsed = false;

    // A g or h that no field uses is cleared; one in use but empty becomes 1 so that expansion has
    // a body.
    for (auto [flag, definition] :
         { std::pair { &FormulaField::Usage::g, &patternG }, std::pair { &FormulaField::Usage::h, &patternH } })
    {
        if (! anyFieldUses (flag))
            definition->clear();
        else if (definition->isEmpty())
            *definition = "1";
    }

    // Fields and curves are settled first so that the flags below also count fields just created.
    createOrDeleteFields();
    createOrDeleteCurves();

    for (int n = 0; n < numIndexed; ++n)
        sliderUsed[n] = anyFieldUses (&FormulaField::Usage::X, n);
    velUsed = anyFieldUses (&FormulaField::Usage::vel);
    ptbUsed = anyFieldUses (&FormulaField::Usage::ptb);
    mdwUsed = anyFieldUses (&FormulaField::Usage::mdw);
    aftUsed = anyFieldUses (&FormulaField::Usage::aft);

    // The loop runs from 9 down, so expression m's blockConstant is already set when a lower field
    // checks it.
    for (int n = numIndexed; n >= 1; --n)
    {
        setAllTheSameTime (getOscillator (n), n - 1);
        setAllTheSameTime (getExpression (n), n - 1);
    }
    setAllTheSameTime (&filterFrequency, -1);
    setAllTheSameTime (&filterResonance, -1);
}

void EquasynAudioProcessor::createOrDeleteFields()
{
    struct Kind
    {
        std::unique_ptr<FormulaField>* fields;
        const bool (FormulaField::Usage::*used)[numIndexed];
        const char* defaultText;
        int firstPosition;
    };

    const Kind kinds[] = { { oscillators, &FormulaField::Usage::VCO, defaultOscillatorText, 0 },
                           { expressions, &FormulaField::Usage::Y, defaultExpressionText, 9 } };

    // For each index, oscillators first, then expressions: a used slot without a field gets one
    // with the default text, compiled at its position, and a field nothing uses is deleted.
    for (int n = 0; n < numIndexed; ++n)
    {
        for (const auto& kind : kinds)
        {
            auto& field = kind.fields[n];
            const bool used = anyFieldUses (kind.used, n);
            if (used && field == nullptr)
            {
                field = std::make_unique<FormulaField> (kind.defaultText);
                // This nested changeFormula runs every check and, on success, its own
                // bringStructureInLine.
                changeFormula (*field, kind.firstPosition + n, {}, {});
            }
            else if (! used && field != nullptr)
            {
                field.reset();
            }
        }
    }
}

void EquasynAudioProcessor::createOrDeleteCurves()
{
    for (int n = 0; n < numIndexed; ++n)
    {
        const bool waveUsed = anyFieldUses (&FormulaField::Usage::WAVE, n);
        if (waveUsed && waveCurves[n] == nullptr)
        {
            // A new wave curve goes straight to updateWaveForm; curves that already exist are
            // kept.
            waveCurves[n] = DrawnCurve::createWave (n + 1);
            updateWaveForm (waveCurves[n].get());
        }
        else if (! waveUsed)
        {
            waveCurves[n].reset();
        }

        const bool transferUsed = anyFieldUses (&FormulaField::Usage::G, n);
        if (transferUsed && transferCurves[n] == nullptr)
            transferCurves[n] = DrawnCurve::createTransfer (n + 1);
        else if (! transferUsed)
            transferCurves[n].reset();

        const bool envelopeUsed = anyFieldUses (&FormulaField::Usage::ENV, n);
        // Envelope and release curves are created and deleted together, following the ENV usage.
        if (envelopeUsed)
        {
            if (envelopeCurves[n] == nullptr)
                envelopeCurves[n] = DrawnCurve::createEnvelope (n + 1);
            if (releaseCurves[n] == nullptr)
                releaseCurves[n] = DrawnCurve::createRelease (n + 1);
        }
        else
        {
            envelopeCurves[n].reset();
            releaseCurves[n].reset();
        }
    }
}

void EquasynAudioProcessor::setAllTheSameTime (FormulaField* field, int index)
{
    if (field == nullptr)
        return;

    const auto& usage = field->usage;
    // A field is block constant only when no input can change within a block: no controller, no
    // stepped node, no ENV or X use, and no higher VCO or non-constant higher Y.
    bool constant = ! (usage.vel || usage.ptb || usage.mdw || usage.aft);

    if (field->isCompiled())
        for (int i = 0; i < field->compiled->nodeCount; ++i)
            constant = constant && field->compiled->nodes[i].smoothPolicy != smoothPolicyStepped;

    for (int n = 0; n < numIndexed; ++n)
        constant = constant && ! usage.ENV[n] && ! usage.X[n];

    // Only indices above index are checked, the ones the dependency rule lets the field read;
    // index -1 checks all nine.
    for (int m = index + 1; m < numIndexed; ++m)
    {
        const FormulaField* expression = expressions[m].get();
        constant = constant && ! usage.VCO[m] && ! (usage.Y[m] && expression != nullptr && ! expression->blockConstant);
    }

    field->blockConstant = constant;
}

//==============================================================================
void EquasynAudioProcessor::setBlocks (int size)
{
    // Never smaller than the internal block, which every evaluation range lies in.
    const juce::ScopedLock scopedLock (*this);
    allocateFormulas (juce::jmax (size, getInternalBlockSize()), false);
}

void EquasynAudioProcessor::allocateFormulas (int size, bool onlyNew)
{
    // Higher-numbered fields first: a Yn node reads expression n's root,
    // which must be allocated already.
    auto allocate = [size, onlyNew] (FormulaField* field)
    {
        if (field == nullptr || ! field->isCompiled())
            return;
        // With onlyNew, an already allocated formula keeps its blocks and reattaches its
        // expression nodes, while one not yet allocated gets blocks of size.
        if (onlyNew && field->compiled->isAllocated())
            field->compiled->reattachExpressionNodes();
        else
            field->compiled->allocateBlocks (size);
    };

    for (int n = numIndexed; n >= 1; --n)
    {
        allocate (getOscillator (n));
        allocate (getExpression (n));
    }
    for (auto* field : { &waveForm, &filterFrequency, &filterResonance })
        allocate (field);
}
