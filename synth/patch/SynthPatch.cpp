/*
 * Keeps a patch's formula fields compiled and consistent with each other, and writes and reads the
 * patch as a chunk stream. changeFormula expands g and h, checks the dependency and S1 rules,
 * compiles, and on success rebuilds the structure. That rebuild is bringStructureInLine: it
 * creates or deletes oscillator and expression fields, curves and usage flags from what the
 * formulas use, and may call changeFormula again. Only the outermost call, tracked by
 * compileDepth, allocates. Each failure path falls back on the field's last good text, and load
 * resets the main fields, then reads the chunks in the order write emits them, compiling each
 * formula as it arrives.
 */
#include "synth/patch/SynthPatch.h"

#include "engine/readAndWriteDataChunk.h"
#include "synth/formula/FormulaNameBindings.h"
#include "synth/formula/FormulaText.h"

namespace fondline
{
namespace
{
// The text a newly created oscillator field compiles; the next line is the one a new expression
// field compiles (see createOrDeleteFields).
const char* const defaultOscillatorText = "f * 1.1225 ^ ptb";
const char* const defaultExpressionText = "1";

// Maps each byte to the code point of the same value, e.g. 0xE9 becomes é; the loop stops at the
// first zero byte.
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
    // Holds a reference, so compileDepth goes back down on every exit from the scope, including
    // early returns and exceptions.
    explicit NestingScope (int& depthToTrack) : depth (depthToTrack) { ++depth; }
    ~NestingScope() { --depth; }
    int& depth;
};

/** "VCO" + digit and the like. */
struct IndexedTag
{
    // Copies only the first three characters of prefix and appends the single character '0' + n,
    // so for n in 1..9 ("EXP", 4) gives "EXP4".
    IndexedTag (const char* prefix, int n) noexcept
    {
        std::memcpy (tag, prefix, 3);
        tag[3] = static_cast<char> ('0' + n);
        tag[4] = 0;
    }
    // Converts implicitly so a tag passes straight to the chunk functions taking const char*; the
    // pointer is only valid while the IndexedTag lives.
    operator const char*() const noexcept { return tag; }
    char tag[5];
};
} // namespace

//==============================================================================
SynthPatch::SynthPatch (FormulaContext& formulaContext, juce::CriticalSection& patchLock)
    : context (formulaContext), lock (patchLock)
{
    // context and lock are bound before this body runs, because changeFormula uses both.
    resetMainFields();
}

SynthPatch::~SynthPatch() = default;

// Leaves values and flags untouched and returns false when expression n is absent or has no
// compiled formula.
bool SynthPatch::readExpression (int n, const double*& values, int& flags) const noexcept
{
    const FormulaField* expression = getExpression (n);
    if (expression == nullptr || ! expression->isCompiled())
        return false;
    values = expression->compiled->root().values;
    flags = expression->compiled->resultFlags;
    return true;
}

//==============================================================================
template <typename Visit> void SynthPatch::forEachField (Visit&& visit) const
{
    // Visits the three main fields, then for each index the oscillator before the expression,
    // skipping absent ones.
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

bool SynthPatch::anyFieldUses (bool FormulaField::Usage::*flag) const
{
    bool used = false;
    // Once used is true the short-circuit stops reading flags, but the visit still walks every
    // field.
    forEachField ([&] (const FormulaField& field) { used = used || field.usage.*flag; });
    return used;
}

bool SynthPatch::anyFieldUses (const bool (FormulaField::Usage::*flags)[numIndexed], int index) const
{
    bool used = false;
    // Same for a per-index flag array, e.g. flags = &Usage::Y with index 2 asks whether any field
    // reads Y3.
    forEachField ([&] (const FormulaField& field) { used = used || (field.usage.*flags)[index]; });
    return used;
}

juce::String SynthPatch::InlineSubtititute (const juce::String& text) const
{
    // Uses the current g and h patterns and the compiler's length limit; only the expanded text is
    // returned, the too-long flag is dropped.
    return FormulaText::expandUserFunctions (text, patternG, patternH, CompiledFormula::maxTextLength).text;
}

//==============================================================================
bool SynthPatch::compile (FormulaField& field, const juce::String& expanded)
{
    // The old formula is released before compiling, so on failure the field has no compiled
    // formula until restoreLastGood compiles one.
    field.compiled.reset();
    auto formula = std::make_unique<CompiledFormula> (expanded.toRawUTF8(), &context);
    // A zero resultFlags marks a failed compilation; compileMessage is left untouched on success.
    if (formula->resultFlags == 0)
    {
        compileMessage = fromLatin1 (formula->message);
        return false;
    }
    field.compiled = std::move (formula);
    return true;
}

void SynthPatch::restoreLastGood (FormulaField& field)
{
    // Both texts go back together, because the expanded text is what gets compiled and what
    // dependencyRuleHolds searches.
    field.text = field.lastGoodText;
    field.expandedText = field.lastGoodExpandedText;

    // The last good formula can fail now when a name it uses changed type
    // since; the field then has no formula (it yields nothing) and the
    // message says so.
    const juce::String reason = compileMessage;
    if (! compile (field, field.expandedText))
        compileMessage = reason + " (the previous formula does not compile any more: " + compileMessage + ")";
    else
        compileMessage = reason;
}

bool SynthPatch::dependencyRuleHolds (const FormulaField& field, int position) const
{
    // Oscillators and expressions are evaluated from 9 down to 1, so field n
    // may only read the values of higher-numbered ones. The rule also holds
    // for compilations from outside (patch loading), found by the field itself.
    for (int n = 1; n <= numIndexed && position == -1; ++n)
    {
        if (oscillators[n - 1].get() == &field)
            position = n - 1;
        else if (expressions[n - 1].get() == &field)
            position = n + 8;
    }
    // The main fields belong to no index and may read any oscillator or expression.
    if (position == -1)
        return true;

    // i is the zero-based index, e.g. expression 3 has position 11 and i = 2; any VCO or Y index
    // that find reports at or below i rejects the text.
    const int i = position % numIndexed;
    for (const char* name : { "VCO", "Y" })
        for (int j : FormulaText::find (field.expandedText, name))
            if (j <= i)
                return false;
    return true;
}

juce::String SynthPatch::s1ErrorOfFields() const
{
    juce::String error;
    // Later checks overwrite earlier ones, so when several fields are S1 valued the message is
    // that of the last match in the order oscillators 9 down to 1, frequency, resonance, wave
    // form.
    auto check = [&error] (const FormulaField* field, const char* message)
    {
        if (field != nullptr && (field->resultFlags() & flagS1) != 0)
            error = message;
    };

    for (int n = numIndexed; n >= 1; --n)
        check (getOscillator (n), "syntax error : VCO's frequencies can not be a S1 valued number.");
    check (&filterFrequency, "syntax error : Frequency can not be a S1 valued number.");
    check (&filterResonance, "syntax error : Resonance can not be a S1 valued number.");
    check (&waveForm, "syntax error : Wave Form can not be a S1 valued number.");
    return error;
}

//==============================================================================
bool SynthPatch::changeFormula (FormulaField& field, int position, const juce::String& definitionOfG,
                                const juce::String& definitionOfH)
{
    // The new definitions are set before the expansion below and stay set even when the
    // compilation then fails.
    if (definitionOfG.isNotEmpty())
        patternG = definitionOfG;
    if (definitionOfH.isNotEmpty())
        patternH = definitionOfH;

    // juce::CriticalSection is re-entrant, so the nested calls made through recompileDependants
    // and createOrDeleteFields can take it again on the same thread.
    const juce::ScopedLock scopedLock (lock);
    bool compiledNewText = false;
    {
        // Scoped so the depth is back down before the allocation check at the end.
        const NestingScope nesting (compileDepth);

        const auto expansion =
            FormulaText::expandUserFunctions (field.text, patternG, patternH, CompiledFormula::maxTextLength);
        // Stored even when rejected; each rejecting branch then puts the last good expanded text
        // back.
        field.expandedText = expansion.text;

        if (expansion.tooLong)
        {
            compileMessage = CompiledFormula::tooLongMessage;
            restoreLastGood (field);
        }
        else if (! dependencyRuleHolds (field, position))
        {
            compileMessage = "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i";
            // No compile runs on this path, so the field keeps the compiled formula it had; only
            // its texts are rolled back.
            field.text = field.lastGoodText;
            field.expandedText = field.lastGoodExpandedText;
        }
        else if (! compile (field, field.expandedText))
        {
            // compile has already set the message.
            restoreLastGood (field);
        }
        else
        {
            field.setOccurence();
            // Checks every field with this field's new formula in place. When this passes and the
            // field is expression n (position n + 8, 9..17), the fields reading Yn are recompiled,
            // and a failure there rolls back.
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
                // Only now does the new text become the fallback for later failures.
                field.lastGoodText = field.text;
                field.lastGoodExpandedText = field.expandedText;
                bringStructureInLine(); // may delete field when nothing uses it
                compiledNewText = true;
            }
        }
    }

    // Only the outermost call allocates, after its scope has closed, so a cascade of nested
    // compilations is allocated once; onlyNew keeps existing allocations.
    if (compileDepth == 0)
        allocateFormulas (context.getInternalBlockSize(), true);
    return compiledNewText;
}

bool SynthPatch::recompileDependants (FormulaField& field, int expression)
{
    // Zero-based index of the changed expression in the Y flags; e.g. expression 4 gives used = 3
    // and k runs 3, 2, 1.
    const int used = expression - 1;
    FormulaField* failing = nullptr;

    // Only lower-numbered fields may read Yn, so only they are recompiled. Each gets its own
    // position, so the nested call enforces the dependency rule for it, and the first failure
    // stops the walk.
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

    // The main fields are tried only when no indexed field failed.
    for (auto* main : { &waveForm, &filterFrequency, &filterResonance })
        if (failing == nullptr && main->usage.Y[used] && ! changeFormula (*main, -1, {}, {}))
            failing = main;

    if (failing == nullptr)
        return true;

    // The changed field goes back to its last good text, and the failing dependant, whose text its
    // own failed call already restored, is compiled again. Dependants recompiled successfully
    // before it are not compiled again.
    restoreLastGood (field);
    field.setOccurence();
    changeFormula (*failing, -1, {}, {});
    bringStructureInLine(); // what the successful recompilations created or deleted
    // Set last, since the nested calls above overwrite compileMessage.
    compileMessage = "type not compatible";
    return false;
}

//==============================================================================
void SynthPatch::bringStructureInLine()
{
    // Cleared here and recomputed below only after fields and curves have been created or deleted,
    // so they reflect the final set of fields.
    std::fill (std::begin (sliderUsed), std::end (sliderUsed), false);
    velUsed = ptbUsed = mdwUsed = aftUsed = false;

    for (auto [flag, definition] :
         { std::pair { &FormulaField::Usage::g, &patternG }, std::pair { &FormulaField::Usage::h, &patternH } })
    {
        // An unused g or h loses its definition; one that is used but undefined gets "1".
        if (! anyFieldUses (flag))
            definition->clear();
        else if (definition->isEmpty())
            *definition = "1";
    }

    // Fields before curves: new fields are compiled inside createOrDeleteFields, and their usage
    // then counts for the curves.
    createOrDeleteFields();
    createOrDeleteCurves();

    for (int n = 0; n < numIndexed; ++n)
        sliderUsed[n] = anyFieldUses (&FormulaField::Usage::X, n);
    velUsed = anyFieldUses (&FormulaField::Usage::vel);
    ptbUsed = anyFieldUses (&FormulaField::Usage::ptb);
    mdwUsed = anyFieldUses (&FormulaField::Usage::mdw);
    aftUsed = anyFieldUses (&FormulaField::Usage::aft);

    // From 9 down, because setAllTheSameTime reads the blockConstant of higher-numbered
    // expressions, which must already be current.
    for (int n = numIndexed; n >= 1; --n)
    {
        setAllTheSameTime (getOscillator (n), n - 1);
        setAllTheSameTime (getExpression (n), n - 1);
    }
    setAllTheSameTime (&filterFrequency, -1);
    setAllTheSameTime (&filterResonance, -1);
}

void SynthPatch::createOrDeleteFields()
{
    // Pairs each field array with the usage flag that demands it, its default text and the
    // changeFormula position of its field 1.
    struct Kind
    {
        std::unique_ptr<FormulaField>* fields;
        const bool (FormulaField::Usage::*used)[numIndexed];
        const char* defaultText;
        int firstPosition;
    };

    const Kind kinds[] = { { oscillators, &FormulaField::Usage::VCO, defaultOscillatorText, 0 },
                           { expressions, &FormulaField::Usage::Y, defaultExpressionText, 9 } };

    for (int n = 0; n < numIndexed; ++n)
    {
        for (const auto& kind : kinds)
        {
            auto& field = kind.fields[n];
            // Tested per index as the loop goes, so a field created here counts for later indices:
            // its nested changeFormula compiles the default text and runs the whole structure
            // update again inside this loop.
            const bool used = anyFieldUses (kind.used, n);
            if (used && field == nullptr)
            {
                field = std::make_unique<FormulaField> (kind.defaultText);
                changeFormula (*field, kind.firstPosition + n, {}, {});
            }
            else if (! used && field != nullptr)
            {
                field.reset();
            }
        }
    }
}

void SynthPatch::createOrDeleteCurves()
{
    for (int n = 0; n < numIndexed; ++n)
    {
        const bool waveUsed = anyFieldUses (&FormulaField::Usage::WAVE, n);
        if (waveUsed && curves.waveCurves[n] == nullptr)
        {
            // Curves are numbered from 1, so index n gets curve n + 1; a new wave curve is passed
            // to updateWaveForm at once.
            curves.waveCurves[n] = DrawnCurve::createWave (n + 1);
            curves.updateWaveForm (curves.waveCurves[n].get());
        }
        else if (! waveUsed)
        {
            curves.waveCurves[n].reset();
        }

        const bool transferUsed = anyFieldUses (&FormulaField::Usage::G, n);
        if (transferUsed && curves.transferCurves[n] == nullptr)
            curves.transferCurves[n] = DrawnCurve::createTransfer (n + 1);
        else if (! transferUsed)
            curves.transferCurves[n].reset();

        // The envelope and release curves share the ENV flag, so they are deleted together and
        // either is created when missing.
        const bool envelopeUsed = anyFieldUses (&FormulaField::Usage::ENV, n);
        if (envelopeUsed)
        {
            if (curves.envelopeCurves[n] == nullptr)
                curves.envelopeCurves[n] = DrawnCurve::createEnvelope (n + 1);
            if (curves.releaseCurves[n] == nullptr)
                curves.releaseCurves[n] = DrawnCurve::createRelease (n + 1);
        }
        else
        {
            curves.envelopeCurves[n].reset();
            curves.releaseCurves[n].reset();
        }
    }
}

void SynthPatch::setAllTheSameTime (FormulaField* field, int index)
{
    if (field == nullptr)
        return;

    const auto& usage = field->usage;
    // Block-constant only without note or controller input, stepped-smoothing nodes, envelope or
    // slider use, and references to higher-numbered oscillators or to higher-numbered expressions
    // that are not block-constant.
    bool constant = ! (usage.vel || usage.ptb || usage.mdw || usage.aft);

    if (field->isCompiled())
        for (int i = 0; i < field->compiled->nodeCount; ++i)
            constant = constant && field->compiled->nodes[i].smoothPolicy != smoothPolicyStepped;

    for (int n = 0; n < numIndexed; ++n)
        constant = constant && ! usage.ENV[n] && ! usage.X[n];

    // index -1 (the filter fields) makes m cover all nine; index 2 checks fields 4..9.
    for (int m = index + 1; m < numIndexed; ++m)
    {
        const FormulaField* expression = expressions[m].get();
        // A Y reference to an absent expression does not clear constant.
        constant = constant && ! usage.VCO[m] && ! (usage.Y[m] && expression != nullptr && ! expression->blockConstant);
    }

    field->blockConstant = constant;
}

//==============================================================================
void SynthPatch::setBlocks (int size)
{
    // Never smaller than the internal block, which every evaluation range lies in.
    const juce::ScopedLock scopedLock (lock);
    // load passes -1, which this turns into the internal block size; with onlyNew false every
    // compiled formula is allocated again.
    allocateFormulas (juce::jmax (size, context.getInternalBlockSize()), false);
}

void SynthPatch::allocateFormulas (int size, bool onlyNew)
{
    // Higher-numbered fields first: a Yn node reads expression n's root,
    // which must be allocated already.
    auto allocate = [size, onlyNew] (FormulaField* field)
    {
        if (field == nullptr || ! field->isCompiled())
            return;
        // With onlyNew, a formula already allocated only has its expression nodes reattached, and
        // one compiled since is allocated at size.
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

//==============================================================================
void SynthPatch::write (juce::MemoryBlock& block) const
{
    // Held so no compilation changes texts or curves while they are written.
    const juce::ScopedLock scopedLock (lock);

    // This order is the one load asks for: name and flags, g and h, main formulas and help, play
    // modes, oscillators and expressions, sliders and curves.
    writeDataChunkWithTextEdit (block, "PGNM", programName);
    writeIntChunk (block, "CATG", category);
    writeIntChunk (block, "FACT", isFactoryPatch ? 1 : 0);
    writeDataChunkWithTextEdit (block, "PTNG", patternG);
    writeDataChunkWithTextEdit (block, "PTNH", patternH);
    writeDataChunkWithTextEdit (block, "WVFM", waveForm.text);
    writeDataChunkWithTextEdit (block, "FREQ", filterFrequency.text);
    writeDataChunkWithTextEdit (block, "RESO", filterResonance.text);
    writeDataChunkWithTextEdit (block, "HELP", helpText);
    writeIntChunk (block, "FTYP", filterType);
    writeIntChunk (block, "POLY", polyMode);
    // Doubles are stored as floats.
    writeFloatChunk (block, "PORT", static_cast<float> (portamento));
    writeIntChunk (block, "SPMN", pedalHoldsMonoNote);
    writeIntChunk (block, "RTRG", returnToHeldKey);
    writeIntChunk (block, "RELP", refitLegatoGlide);
    writeFloatChunk (block, "POLS", static_cast<float> (chordWindowFactor));
    writeFloatChunk (block, "VOLU", static_cast<float> (volume));

    for (int n = 1; n <= numIndexed; ++n)
    {
        // Only existing fields are written, oscillator n before expression n, e.g. VCO1, EXP1,
        // VCO2.
        if (const auto* oscillator = getOscillator (n))
            writeDataChunkWithTextEdit (block, IndexedTag ("VCO", n), oscillator->text);
        if (const auto* expression = getExpression (n))
            writeDataChunkWithTextEdit (block, IndexedTag ("EXP", n), expression->text);
    }

    for (int n = 1; n <= numIndexed; ++n)
    {
        // Every slider is written, used or not, followed by the curves of that index that exist,
        // e.g. SLD1, WAV1, ENV1, REL1.
        writeFloatChunk (block, IndexedTag ("SLD", n), static_cast<float> (sliderValues[n - 1]));
        const DrawnCurve* stored[] = { curves.waveCurves[n - 1].get(), curves.transferCurves[n - 1].get(),
                                       curves.envelopeCurves[n - 1].get(), curves.releaseCurves[n - 1].get() };
        const char* prefixes[] = { "WAV", "GGG", "ENV", "REL" };
        for (int k = 0; k < 4; ++k)
            if (stored[k] != nullptr)
                stored[k]->writeDataChunk (block, IndexedTag (prefixes[k], n));
    }
}

//==============================================================================
PatchLoadReport SynthPatch::load (const void* data, int sizeInBytes, const ParameterSetter& setParameter)
{
    const juce::ScopedLock scopedLock (lock);
    // A null pointer or non-positive size gives an empty reader, so the load runs on defaults.
    ChunkReader reader (data, data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : 0);
    PatchLoadReport report;
    // The starting size; complete() compares it with bytesRead.
    report.size = reader.remaining();

    // Recompiling the main fields as "0" lets the structure update delete oscillators, expressions
    // and curves the previous patch used.
    resetMainFields();
    readNameAndFlags (reader);

    juce::String definitionOfG, definitionOfH;
    // Not installed here; each compilation below gets them, and changeFormula installs them only
    // when non-empty.
    reader.readText ("PTNG", definitionOfG);
    reader.readText ("PTNH", definitionOfH);

    // Main formulas first: their compilation creates the fields they use, and only existing fields
    // take an oscillator or expression chunk.
    readMainFormulas (reader, definitionOfG, definitionOfH, report);
    readPlayModes (reader, setParameter);
    readOscillatorsAndExpressions (reader, definitionOfG, definitionOfH, report);
    readSlidersAndCurves (reader, setParameter);

    // Allocates every compiled formula once everything is loaded.
    setBlocks (-1);
    report.bytesRead = reader.position();
    return report;
}

void SynthPatch::resetMainFields()
{
    for (auto* field : { &waveForm, &filterFrequency, &filterResonance })
    {
        field->text = "0";
        changeFormula (*field, -1, {}, {});
    }
}

void SynthPatch::readNameAndFlags (ChunkReader& reader)
{
    int32_t value = 0;
    // The category is only taken when the name was read too.
    if (reader.readText ("PGNM", programName) && reader.readInt ("CATG", value))
        category = value;

    if (reader.readInt ("FACT", value))
        isFactoryPatch = value != 0;
}

void SynthPatch::compileLoaded (FormulaField& field, const char* tag, const juce::String& definitionOfG,
                                const juce::String& definitionOfH, PatchLoadReport& report)
{
    const juce::String text = field.text;
    // The text is saved first because a failed changeFormula puts the last good text back; only
    // the first failure is reported.
    if (! changeFormula (field, -1, definitionOfG, definitionOfH) && report.failedTag.isEmpty())
    {
        report.failedTag = tag;
        report.failedText = text;
        report.message = compileMessage;
    }
}

void SynthPatch::readMainFormulas (ChunkReader& reader, const juce::String& definitionOfG,
                                   const juce::String& definitionOfH, PatchLoadReport& report)
{
    for (auto [tag, field] : { std::pair { "WVFM", &waveForm }, std::pair { "FREQ", &filterFrequency },
                               std::pair { "RESO", &filterResonance } })
    {
        reader.readText (tag, field->text);
        compileLoaded (*field, tag, definitionOfG, definitionOfH, report);
    }

    reader.readText ("HELP", helpText);
}

void SynthPatch::readPlayModes (ChunkReader& reader, const ParameterSetter& setParameter)
{
    int32_t value = 0;
    float number = 0.0f;

    if (reader.readInt ("FTYP", value))
        filterType = value;

    // A patch without a play mode plays monophonically, as the bass line does.
    polyMode = reader.readInt ("POLY", value) ? value : 0;

    // A patch without a glide time does not glide.
    setParameter (1, reader.readFloat ("PORT", number) ? number : 0.0f);

    // These defaults equal the members' initial values.
    pedalHoldsMonoNote = reader.readInt ("SPMN", value) ? value : 1;
    returnToHeldKey = reader.readInt ("RTRG", value) ? value : 1;
    refitLegatoGlide = reader.readInt ("RELP", value) ? value : 1;
    chordWindowFactor = reader.readFloat ("POLS", number) ? number : 0.5;

    // Volume is only sent when present, so a patch without it leaves the volume parameter as it
    // was.
    if (reader.readFloat ("VOLU", number))
        setParameter (0, number);
}

void SynthPatch::readOscillatorsAndExpressions (ChunkReader& reader, const juce::String& definitionOfG,
                                                const juce::String& definitionOfH, PatchLoadReport& report)
{
    // In any order. A chunk for a field no formula uses is read past.
    for (bool more = true; more;)
    {
        // Each pass looks for any oscillator or expression tag at the reader's position, reads one
        // and starts over; the loop ends when the next chunk matches none.
        more = false;
        for (int n = 1; n <= numIndexed && ! more; ++n)
        {
            for (auto* fields : { oscillators, expressions })
            {
                const IndexedTag tag (fields == oscillators ? "VCO" : "EXP", n);
                juce::String text;
                if (! reader.nextTagIs (tag) || ! reader.readText (tag, text))
                    continue;
                // A field created by an earlier compilation, e.g. expression 2 made when VCO1's
                // formula reads Y2, still receives its chunk when that comes later.
                if (auto& field = fields[n - 1]; field != nullptr)
                {
                    field->text = text;
                    compileLoaded (*field, tag, definitionOfG, definitionOfH, report);
                }
                more = true;
                break;
            }
        }
    }
}

void SynthPatch::readSlidersAndCurves (ChunkReader& reader, const ParameterSetter& setParameter)
{
    // A curve chunk for a curve no formula uses is read past.
    for (bool more = true; more;)
    {
        more = false;
        for (int n = 1; n <= numIndexed && ! more; ++n)
        {
            float number = 0.0f;
            if (reader.readFloat (IndexedTag ("SLD", n), number))
            {
                // Slider n goes to parameter n + 1, i.e. 2..10 for X1..X9.
                setParameter (n + 1, number);
                more = true;
                break;
            }

            std::unique_ptr<DrawnCurve>* families[] = { curves.waveCurves, curves.transferCurves, curves.envelopeCurves,
                                                        curves.releaseCurves };
            const char* prefixes[] = { "WAV", "GGG", "ENV", "REL" };
            for (int k = 0; k < 4 && ! more; ++k)
            {
                const IndexedTag tag (prefixes[k], n);
                if (! reader.nextTagIs (tag))
                    continue;
                // A wave curve refreshes the wave form after a successful read; a failed read ends
                // the loop.
                if (auto* curve = families[k][n - 1].get())
                {
                    more = curve->readDataChunk (reader, tag);
                    if (more && k == 0)
                        curves.updateWaveForm (curve);
                }
                else
                {
                    const uint8_t* payload = nullptr;
                    size_t numBytes = 0;
                    more = reader.readData (tag, payload, numBytes);
                }
            }
        }
    }
}
} // namespace fondline
