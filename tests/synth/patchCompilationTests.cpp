// Patch compilation: g and h, the dependency rule, rollback to the last good
// formula, creation and deletion of fields and curves, blockConstant, and
// the allocation of every compiled formula.

#include "FormulaTestSupport.h"
#include "synth/formula/FormulaNameBindings.h"
#include "synth/formula/FormulaText.h"

#include <gtest/gtest.h>

using namespace fondline;

namespace
{
/** Stores text in a field and compiles it as patch loading does. */
bool setFormula (EquasynAudioProcessor& p, FormulaField& field, const juce::String& text, const juce::String& g = {},
                 const juce::String& h = {})
{
    field.text = text;
    return p.patch.changeFormula (field, -1, g, h);
}

/** The wave form's first value after a fresh allocation of everything. */
double firstWaveFormValue (EquasynAudioProcessor& p)
{
    EXPECT_TRUE (p.patch.waveForm.isCompiled());
    // If the field is not compiled, the EXPECT above records a failure and 0 is returned, so the
    // caller's comparison fails as well instead of dereferencing null.
    return p.patch.waveForm.isCompiled() ? p.patch.waveForm.compiled->evaluate (0, 1)[0] : 0.0;
}

/** Every node of every compiled formula reads a block that exists, and every
    Yn node reads its expression's current root. */
void expectEverythingAllocated (EquasynAudioProcessor& p)
{
    auto check = [&p] (const FormulaField* field)
    {
        if (field == nullptr || ! field->isCompiled())
            return;
        const CompiledFormula& formula = *field->compiled;
        for (int i = 0; i < formula.nodeCount; ++i)
        {
            const FormulaNode& node = formula.nodes[i];
            EXPECT_NE (node.values, nullptr) << field->text << ", node " << i;
            // Nodes allocated by exprAllocate are Yn leaves. Their index counts from 0, so index 0
            // is expression 1, and they must share the values of that expression's root node.
            if (node.allocator == exprAllocate)
            {
                const FormulaField* expression = p.patch.getExpression (node.index + 1);
                // An ASSERT inside the lambda only returns from the lambda, so the checks of the
                // other fields still run.
                ASSERT_NE (expression, nullptr);
                EXPECT_EQ (node.values, expression->compiled->root().values) << field->text;
            }
        }
    };
    // Covers oscillators and expressions 1 to 9, the full range that the patch's getters are asked
    // for anywhere in these tests.
    for (int n = 1; n <= 9; ++n)
    {
        check (p.patch.getOscillator (n));
        check (p.patch.getExpression (n));
    }
    check (&p.patch.waveForm);
    check (&p.patch.filterFrequency);
    check (&p.patch.filterResonance);
}

//==============================================================================
struct ExpansionCase
{
    const char* patternG;
    const char* patternH;
    const char* text;
    const char* expanded;
};

void PrintTo (const ExpansionCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" with g = \"" << c.patternG << "\", h = \"" << c.patternH << '"';
}

class UserFunctionExpansion : public testing::TestWithParam<ExpansionCase>
{
};

TEST_P (UserFunctionExpansion, Expands)
{
    const auto& c = GetParam();
    // The limit of 1000 is far above the length of any of these expansions, so none of them is cut
    // short.
    EXPECT_EQ (FormulaText::expandUserFunctions (c.text, c.patternG, c.patternH, 1000).text, juce::String (c.expanded));
}

INSTANTIATE_TEST_SUITE_P (Cases, UserFunctionExpansion,
                          testing::Values (ExpansionCase { "", "", "g", "1" },
                                           ExpansionCase { "x*x", "", "g(1+2)", "1+2*1+2" },
                                           ExpansionCase { "max(x, 0)", "", "g(Y1)", "max(Y1, 0)" },
                                           ExpansionCase { "x - y", "", "g((1+2)*2, 3)", "(1+2)*2 -  3" },
                                           ExpansionCase { "x + 1", "", "2 * g(3)", "2 * 3 + 1" },
                                           ExpansionCase { "x + 1", "", "g (2) + g(3)", "2 + 1 + 3 + 1" },
                                           ExpansionCase { "x+y+z", "", "g(1,2,3,4)", "1+2+3" },
                                           ExpansionCase { "x*2", "x - 1", "h(g(3))", "3*2 - 1" },
                                           ExpansionCase { "x", "", "g(g(1))", "g(g(1))" },
                                           ExpansionCase { "h", "", "g", "g" }, ExpansionCase { "x", "", "g(1", "g(1" },
                                           ExpansionCase { "x", "", "sign(f) + g2", "sign(f) + x2" },
                                           ExpansionCase { "5", "", "sign(f)", "sign(f)" }));

TEST (FormulaText, FindReportsTheDigitAfterEveryOccurrence)
{
    // find reports, for each occurrence, the digit after it minus one, or -1 if no digit follows.
    // VCO1 gives 0 and VCO9 gives 8. Y0 gives -1, just like a bare Y.
    EXPECT_EQ (FormulaText::find ("VCO1 + VCO + sin(VCO9)", "VCO"), juce::Array<int> ({ 0, -1, 8 }));
    EXPECT_EQ (FormulaText::find ("Y3 * Y0 + Y", "Y"), juce::Array<int> ({ 2, -1, -1 }));
    EXPECT_TRUE (FormulaText::find ("f", "Y").isEmpty());
}

TEST (FormulaText, LetterStandingAlone)
{
    using FormulaText::index_of_letter_without_another_letter_before_or_after;
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("g2", 'g'), 0);
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("1+g(", 'g'), 2);
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("sign(1)", 'g'), -1);
    // A parenthesis or a digit next to the letter does not count as a letter, so the g in
    // "sign(g)" at index 5 is found, while the g inside "sign" is skipped.
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("sign(g)", 'g'), 5);
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("", 'g'), -1);
}

TEST (FormulaText, ExpansionsBeyondTheLengthLimitAreMarked)
{
    // Substituting the ten-digit argument six times would go past 40 characters. The result is
    // therefore marked as too long and keeps the unexpanded text.
    const auto expansion = FormulaText::expandUserFunctions ("g(1234567890)", "x*x*x*x*x*x", "", 40);
    EXPECT_TRUE (expansion.tooLong);
    EXPECT_EQ (expansion.text, "g(1234567890)");
}

//==============================================================================
TEST (PatchCompilation, FreshProcessorHasTheThreeMainFieldsAtZero)
{
    EquasynAudioProcessor p;
    // A new processor starts with each main field at "0", compiled, with "0" as its last good
    // text, and with no oscillators.
    for (const auto* field : { &p.patch.waveForm, &p.patch.filterFrequency, &p.patch.filterResonance })
    {
        EXPECT_EQ (field->text, "0");
        EXPECT_EQ (field->lastGoodText, "0");
        EXPECT_TRUE (field->isCompiled());
    }
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ (p.patch.getOscillator (n), nullptr);
}

TEST (PatchCompilation, UserFunctionsExpandAndTheirDefinitionsFollowUse)
{
    PreparedSynth synth;
    auto& p = synth.processor;

    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "g"));
    EXPECT_EQ (p.patch.waveForm.expandedText, "1");
    // Using g with no pattern stores the default "1" as the pattern.
    EXPECT_EQ (p.patch.patternG, "1");

    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "g(1+2)", "x*x"));
    EXPECT_EQ (p.patch.waveForm.expandedText, "1+2*1+2");
    EXPECT_EQ (firstWaveFormValue (p), 5.0);

    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "2"));
    // Once no formula uses g, its pattern is cleared; the definition lasts only as long as
    // something uses it.
    EXPECT_EQ (p.patch.patternG, "");

    EXPECT_FALSE (setFormula (p, p.patch.waveForm, "g(g(1))", "x"));
    EXPECT_EQ (p.patch.compileMessage, "syntax error : \"g(g(1))\" not recognized");
    EXPECT_EQ (p.patch.waveForm.text, "2");
}

TEST (PatchCompilation, FieldsAndCurvesFollowWhatTheFormulasUse)
{
    EquasynAudioProcessor p;

    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "WAVE1(VCO2)"));
    ASSERT_NE (p.patch.getOscillator (2), nullptr);
    // An oscillator that a formula refers to is created with a default frequency text, which makes
    // the patch use ptb.
    EXPECT_EQ (p.patch.getOscillator (2)->text, "f * 1.1225 ^ ptb");
    EXPECT_TRUE (p.patch.getOscillator (2)->isCompiled());
    EXPECT_NE (p.patch.curves.waveCurves[0], nullptr);
    EXPECT_TRUE (p.patch.ptbUsed);

    // Oscillator 2 and wave curve 1 are deleted as soon as no formula uses them any more.
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "sin(VCO1)"));
    EXPECT_EQ (p.patch.getOscillator (2), nullptr);
    EXPECT_NE (p.patch.getOscillator (1), nullptr);
    EXPECT_EQ (p.patch.curves.waveCurves[0], nullptr);

    // ENV3 creates both the envelope curve and the release curve at index 2, G2 creates transfer
    // curve index 1, and X4 marks slider index 3 as used.
    ASSERT_TRUE (setFormula (p, p.patch.filterFrequency, "G2(ENV3) * 1000 + X4 * vel + mdw + aft"));
    EXPECT_NE (p.patch.curves.transferCurves[1], nullptr);
    EXPECT_NE (p.patch.curves.envelopeCurves[2], nullptr);
    EXPECT_NE (p.patch.curves.releaseCurves[2], nullptr);
    EXPECT_TRUE (p.patch.sliderUsed[3]);
    EXPECT_TRUE (p.patch.velUsed && p.patch.mdwUsed && p.patch.aftUsed);

    // Both fields have to return to "0" before every curve, oscillator and usage flag created
    // above is gone.
    ASSERT_TRUE (setFormula (p, p.patch.filterFrequency, "0"));
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "0"));
    EXPECT_EQ (p.patch.getOscillator (1), nullptr);
    EXPECT_EQ (p.patch.curves.transferCurves[1], nullptr);
    EXPECT_EQ (p.patch.curves.envelopeCurves[2], nullptr);
    EXPECT_EQ (p.patch.curves.releaseCurves[2], nullptr);
    EXPECT_FALSE (p.patch.sliderUsed[3] || p.patch.velUsed || p.patch.ptbUsed || p.patch.mdwUsed || p.patch.aftUsed);
}

TEST (PatchCompilation, AnExpressionUsedBeforeItExistsIsAPositiveIntegerCreatedAtOne)
{
    EquasynAudioProcessor p;
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "1 / Y3"));
    ASSERT_NE (p.patch.getExpression (3), nullptr);
    EXPECT_EQ (p.patch.getExpression (3)->text, "1");
    // A new expression is created as "1", flagged as a positive integer. That type passes the
    // division check, so "1 / Y3" compiles.
    EXPECT_EQ (p.patch.getExpression (3)->resultFlags(), flagOk | flagInteger | flagPositiveOrNull | flagPositive);
}

TEST (PatchCompilation, RejectedFormulaLeavesThePreviousOneInForce)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "2 + 3"));

    // The rejected text is put back, and the formula evaluates to 5 as before.
    EXPECT_FALSE (setFormula (p, p.patch.waveForm, "sin("));
    EXPECT_EQ (p.patch.compileMessage, "close parenthesis missing");
    EXPECT_EQ (p.patch.waveForm.text, "2 + 3");
    EXPECT_EQ (firstWaveFormValue (p), 5.0);

    EXPECT_FALSE (setFormula (p, p.patch.filterFrequency, "LFO"));
    EXPECT_EQ (p.patch.compileMessage, "syntax error : Frequency can not be a S1 valued number.");
    EXPECT_EQ (p.patch.filterFrequency.text, "0");
    EXPECT_TRUE (p.patch.filterFrequency.isCompiled());

    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "sin(VCO1)"));
    // A rejected oscillator text also leaves uncreated the oscillator it referred to.
    EXPECT_FALSE (setFormula (p, *p.patch.getOscillator (1), "VCO2"));
    EXPECT_EQ (p.patch.compileMessage, "syntax error : VCO's frequencies can not be a S1 valued number.");
    EXPECT_EQ (p.patch.getOscillator (1)->text, "f * 1.1225 ^ ptb");
    EXPECT_EQ (p.patch.getOscillator (2), nullptr);

    EXPECT_FALSE (setFormula (p, p.patch.filterResonance, "LFO + 1"));
    EXPECT_EQ (p.patch.compileMessage, "syntax error : Resonance can not be a S1 valued number.");
    EXPECT_FALSE (setFormula (p, p.patch.waveForm, "VCO1"));
    EXPECT_EQ (p.patch.compileMessage, "syntax error : Wave Form can not be a S1 valued number.");

    // A successful compilation clears the message left by the rejected one before it.
    EXPECT_TRUE (setFormula (p, p.patch.waveForm, "1"));
    EXPECT_EQ (p.patch.compileMessage, "");
}

TEST (PatchCompilation, DependencyRuleKeepsHigherNumberedFieldsFirst)
{
    EquasynAudioProcessor p;
    // This creates expressions 1 and 2 and oscillator 3, giving the cases below fields to change.
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "Y1 + Y2 + sin(VCO3)")) << p.patch.compileMessage;
    const juce::String rule = "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i";

    struct Case
    {
        FormulaField* field;
        int position;
        const char* text;
        bool accepted;
    };
    // An expression or oscillator frequency may only read higher-numbered ones. Y1 may use Y2, and
    // Y2 may use VCO3. Y2 may not use Y1, itself, or a bare Y. Oscillator 3 may not use Y2.
    for (const auto& c :
         { Case { p.patch.getExpression (1), 9, "Y2 * 2", true }, Case { p.patch.getExpression (2), 10, "Y1", false },
           Case { p.patch.getExpression (2), 10, "Y2", false }, Case { p.patch.getExpression (2), 10, "Y + 1", false },
           Case { p.patch.getExpression (2), 10, "sin(VCO3)", true },
           Case { p.patch.getOscillator (3), 2, "f * Y2", false },
           // compiled from outside, as a loaded patch is: the rule still holds
           Case { p.patch.getExpression (2), -1, "Y1", false },
           Case { p.patch.getOscillator (3), -1, "VCO3 * 0", false } })
    {
        const juce::String before = c.field->text;
        c.field->text = c.text;
        EXPECT_EQ (p.patch.changeFormula (*c.field, c.position, {}, {}), c.accepted) << c.text;
        if (! c.accepted)
        {
            EXPECT_EQ (p.patch.compileMessage, rule) << c.text;
            EXPECT_EQ (c.field->text, before) << c.text;
        }
    }
}

TEST (PatchCompilation, TypeNotCompatibleRollsBackTheExpressionAndItsDependant)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    // The wave form divides by Y1, so Y1 must stay a positive real number.
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "1 / Y1"));
    FormulaField& expression = *p.patch.getExpression (1);

    expression.text = "0 - 1";
    // Making Y1 negative would break the division in the wave form. The change is refused, and Y1
    // and the wave form both keep their previous formulas.
    EXPECT_FALSE (p.patch.changeFormula (expression, 9, {}, {}));
    EXPECT_EQ (p.patch.compileMessage, "type not compatible");
    EXPECT_EQ (expression.text, "1");
    EXPECT_EQ (p.patch.waveForm.text, "1 / Y1");
    EXPECT_TRUE (p.patch.waveForm.isCompiled());
    EXPECT_EQ (firstWaveFormValue (p), 1.0); // reads expression 1, the constant 1
    expectEverythingAllocated (p);

    // "f * 2" keeps Y1 positive, so it is accepted, and all allocations must still hold.
    expression.text = "f * 2";
    EXPECT_TRUE (p.patch.changeFormula (expression, 9, {}, {}));
    expectEverythingAllocated (p);
}

TEST (PatchCompilation, AFieldWhosePreviousFormulaNoLongerCompilesYieldsNothing)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "1 / Y1"));
    // Compiled from outside, the expression's dependants are not checked again.
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (1), "0 - 1"));

    // The new text fails. Rolling back also fails, because the previous text now divides by a
    // negative Y1. Both reasons end up in one message, and the field is left uncompiled with its
    // old text.
    EXPECT_FALSE (setFormula (p, p.patch.waveForm, "foo + 1 / Y1"));
    EXPECT_EQ (p.patch.compileMessage, "syntax error : \"foo \" not recognized (the previous formula does not compile "
                                       "any more: syntax error : Sorry, can only divide by positive real numbers)");
    EXPECT_FALSE (p.patch.waveForm.isCompiled());
    EXPECT_EQ (p.patch.waveForm.text, "1 / Y1");
    expectEverythingAllocated (p);

    // A Yn of an expression without a formula reads zeros.
    ASSERT_TRUE (setFormula (p, p.patch.filterFrequency, "Y2 + 1"));
    FormulaField& second = *p.patch.getExpression (2);
    // Dropping expression 2's compiled formula and reallocating the blocks leaves Y2 with nothing
    // to point at. The test expects it to read zeros, so the result is 0 + 1.
    second.compiled.reset();
    p.patch.setBlocks (-1);
    const double* out = p.patch.filterFrequency.compiled->evaluate (0, 4);
    EXPECT_EQ (out[3], 1.0);
}

TEST (PatchCompilation, EveryCompiledFormulaIsAllocatedWhenChangeFormulaReturns)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "WAVE2(Y1) * Y4 + sin(VCO2)"));
    // Expression 1 reads expression 3 and oscillator 5, so the allocation has to follow a chain
    // through several fields.
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (1), "Y3 + VCO5"));
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (3), "noise"));
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (4), "vel * 2"));
    expectEverythingAllocated (p);

    // Releasing the resources and preparing again, at a new rate and block size, must leave every
    // Yn leaf connected to its expression's root.
    p.releaseResources();
    p.prepareToPlay (96000.0, 256);
    expectEverythingAllocated (p);
    // Node 0 of the wave form is expected to be its Y1 leaf.
    EXPECT_EQ (p.patch.waveForm.compiled->nodes[0].values, p.patch.getExpression (1)->compiled->root().values);
}

struct BlockConstantCase
{
    const char* expression;
    bool blockConstant;
};

void PrintTo (const BlockConstantCase& c, std::ostream* os)
{
    *os << '"' << c.expression << '"';
}

class BlockConstant : public testing::TestWithParam<BlockConstantCase>
{
};

TEST_P (BlockConstant, OfExpressionOne)
{
    EquasynAudioProcessor p;
    // Expression 3 reads t, which varies within a block, while expression 4 reads only f.
    // Expression 1 may read both because they are numbered higher.
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "Y1 + Y3 + Y4"));
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (3), "t"));
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (4), "f * 2"));
    ASSERT_TRUE (setFormula (p, *p.patch.getExpression (1), GetParam().expression)) << p.patch.compileMessage;
    EXPECT_EQ (p.patch.getExpression (1)->blockConstant, GetParam().blockConstant);
}

// The expected values mark noise, f, t1, and expressions built only from those as constant over a
// block. t, vel, ptb, mdw, aft, envelopes, sliders, oscillators and rdm are marked as not
// constant. The blockConstant flag carries over through Yn: Y3 + 1 is false, while Y4 + 1 is true.
INSTANTIATE_TEST_SUITE_P (Cases, BlockConstant,
                          testing::Values (BlockConstantCase { "noise", true }, BlockConstantCase { "f * 3", true },
                                           BlockConstantCase { "t1", true }, BlockConstantCase { "t", false },
                                           BlockConstantCase { "vel * f", false }, BlockConstantCase { "ptb", false },
                                           BlockConstantCase { "mdw + 1", false },
                                           BlockConstantCase { "f + aft", false },
                                           BlockConstantCase { "ENV6 * 2", false }, BlockConstantCase { "X2", false },
                                           BlockConstantCase { "sin(VCO2)", false },
                                           BlockConstantCase { "Y3 + 1", false }, BlockConstantCase { "Y4 + 1", true },
                                           BlockConstantCase { "rdm2 * f", false }));

TEST (PatchCompilation, OscillatorDefaultIsNotBlockConstantButAPlainOneIs)
{
    EquasynAudioProcessor p;
    ASSERT_TRUE (setFormula (p, p.patch.waveForm, "sin(VCO1) + sin(VCO2)"));
    EXPECT_FALSE (p.patch.getOscillator (1)->blockConstant); // uses ptb
    ASSERT_TRUE (setFormula (p, *p.patch.getOscillator (2), "f * 2"));
    EXPECT_TRUE (p.patch.getOscillator (2)->blockConstant);
    // An oscillator whose frequency reads another oscillator is not block constant, even when that
    // other oscillator's own frequency is.
    ASSERT_TRUE (setFormula (p, *p.patch.getOscillator (1), "f * (1 + sin(VCO2))"));
    EXPECT_FALSE (p.patch.getOscillator (1)->blockConstant);
}
} // namespace
