// Patch compilation: g and h, the dependency rule, rollback to the last good
// formula, creation and deletion of fields and curves, blockConstant, and
// the allocation of every compiled formula.

#include "FormulaTestSupport.h"
#include "synth/formula/FormulaNameBindings.h"
#include "synth/formula/FormulaText.h"

#include <gtest/gtest.h>

namespace
{
/** Stores text in a field and compiles it as patch loading does. */
bool setFormula (EquasynAudioProcessor& p, FormulaField& field, const juce::String& text, const juce::String& g = {},
                 const juce::String& h = {})
{
    field.text = text;
    return p.changeFormula (field, -1, g, h);
}

/** The wave form's first value after a fresh allocation of everything. */
double firstWaveFormValue (EquasynAudioProcessor& p)
{
    EXPECT_TRUE (p.waveForm.isCompiled());
    return p.waveForm.isCompiled() ? p.waveForm.compiled->evaluate (0, 1)[0] : 0.0;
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
            if (node.allocator == exprAllocate)
            {
                const FormulaField* expression = p.getExpression (node.index + 1);
                ASSERT_NE (expression, nullptr);
                EXPECT_EQ (node.values, expression->compiled->root().values) << field->text;
            }
        }
    };
    for (int n = 1; n <= 9; ++n)
    {
        check (p.getOscillator (n));
        check (p.getExpression (n));
    }
    check (&p.waveForm);
    check (&p.filterFrequency);
    check (&p.filterResonance);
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
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("sign(g)", 'g'), 5);
    EXPECT_EQ (index_of_letter_without_another_letter_before_or_after ("", 'g'), -1);
}

TEST (FormulaText, ExpansionsBeyondTheLengthLimitAreMarked)
{
    const auto expansion = FormulaText::expandUserFunctions ("g(1234567890)", "x*x*x*x*x*x", "", 40);
    EXPECT_TRUE (expansion.tooLong);
    EXPECT_EQ (expansion.text, "g(1234567890)");
}

//==============================================================================
TEST (PatchCompilation, FreshProcessorHasTheThreeMainFieldsAtZero)
{
    EquasynAudioProcessor p;
    for (const auto* field : { &p.waveForm, &p.filterFrequency, &p.filterResonance })
    {
        EXPECT_EQ (field->text, "0");
        EXPECT_EQ (field->lastGoodText, "0");
        EXPECT_TRUE (field->isCompiled());
    }
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ (p.getOscillator (n), nullptr);
}

TEST (PatchCompilation, UserFunctionsExpandAndTheirDefinitionsFollowUse)
{
    PreparedSynth synth;
    auto& p = synth.processor;

    ASSERT_TRUE (setFormula (p, p.waveForm, "g"));
    EXPECT_EQ (p.waveForm.expandedText, "1");
    EXPECT_EQ (p.patternG, "1");

    ASSERT_TRUE (setFormula (p, p.waveForm, "g(1+2)", "x*x"));
    EXPECT_EQ (p.waveForm.expandedText, "1+2*1+2");
    EXPECT_EQ (firstWaveFormValue (p), 5.0);

    ASSERT_TRUE (setFormula (p, p.waveForm, "2"));
    EXPECT_EQ (p.patternG, "");

    EXPECT_FALSE (setFormula (p, p.waveForm, "g(g(1))", "x"));
    EXPECT_EQ (p.compileMessage, "syntax error : \"g(g(1))\" not recognized");
    EXPECT_EQ (p.waveForm.text, "2");
}

TEST (PatchCompilation, FieldsAndCurvesFollowWhatTheFormulasUse)
{
    EquasynAudioProcessor p;

    ASSERT_TRUE (setFormula (p, p.waveForm, "WAVE1(VCO2)"));
    ASSERT_NE (p.getOscillator (2), nullptr);
    EXPECT_EQ (p.getOscillator (2)->text, "f * 1.1225 ^ ptb");
    EXPECT_TRUE (p.getOscillator (2)->isCompiled());
    EXPECT_NE (p.waveCurves[0], nullptr);
    EXPECT_TRUE (p.ptbUsed);

    ASSERT_TRUE (setFormula (p, p.waveForm, "sin(VCO1)"));
    EXPECT_EQ (p.getOscillator (2), nullptr);
    EXPECT_NE (p.getOscillator (1), nullptr);
    EXPECT_EQ (p.waveCurves[0], nullptr);

    ASSERT_TRUE (setFormula (p, p.filterFrequency, "G2(ENV3) * 1000 + X4 * vel + mdw + aft"));
    EXPECT_NE (p.transferCurves[1], nullptr);
    EXPECT_NE (p.envelopeCurves[2], nullptr);
    EXPECT_NE (p.releaseCurves[2], nullptr);
    EXPECT_TRUE (p.sliderUsed[3]);
    EXPECT_TRUE (p.velUsed && p.mdwUsed && p.aftUsed);

    ASSERT_TRUE (setFormula (p, p.filterFrequency, "0"));
    ASSERT_TRUE (setFormula (p, p.waveForm, "0"));
    EXPECT_EQ (p.getOscillator (1), nullptr);
    EXPECT_EQ (p.transferCurves[1], nullptr);
    EXPECT_EQ (p.envelopeCurves[2], nullptr);
    EXPECT_EQ (p.releaseCurves[2], nullptr);
    EXPECT_FALSE (p.sliderUsed[3] || p.velUsed || p.ptbUsed || p.mdwUsed || p.aftUsed);
}

TEST (PatchCompilation, AnExpressionUsedBeforeItExistsIsAPositiveIntegerCreatedAtOne)
{
    EquasynAudioProcessor p;
    ASSERT_TRUE (setFormula (p, p.waveForm, "1 / Y3"));
    ASSERT_NE (p.getExpression (3), nullptr);
    EXPECT_EQ (p.getExpression (3)->text, "1");
    EXPECT_EQ (p.getExpression (3)->resultFlags(), flagOk | flagInteger | flagPositiveOrNull | flagPositive);
}

TEST (PatchCompilation, RejectedFormulaLeavesThePreviousOneInForce)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.waveForm, "2 + 3"));

    EXPECT_FALSE (setFormula (p, p.waveForm, "sin("));
    EXPECT_EQ (p.compileMessage, "close parenthesis missing");
    EXPECT_EQ (p.waveForm.text, "2 + 3");
    EXPECT_EQ (firstWaveFormValue (p), 5.0);

    EXPECT_FALSE (setFormula (p, p.filterFrequency, "LFO"));
    EXPECT_EQ (p.compileMessage, "syntax error : Frequency can not be a S1 valued number.");
    EXPECT_EQ (p.filterFrequency.text, "0");
    EXPECT_TRUE (p.filterFrequency.isCompiled());

    ASSERT_TRUE (setFormula (p, p.waveForm, "sin(VCO1)"));
    EXPECT_FALSE (setFormula (p, *p.getOscillator (1), "VCO2"));
    EXPECT_EQ (p.compileMessage, "syntax error : VCO's frequencies can not be a S1 valued number.");
    EXPECT_EQ (p.getOscillator (1)->text, "f * 1.1225 ^ ptb");
    EXPECT_EQ (p.getOscillator (2), nullptr);

    EXPECT_FALSE (setFormula (p, p.filterResonance, "LFO + 1"));
    EXPECT_EQ (p.compileMessage, "syntax error : Resonance can not be a S1 valued number.");
    EXPECT_FALSE (setFormula (p, p.waveForm, "VCO1"));
    EXPECT_EQ (p.compileMessage, "syntax error : Wave Form can not be a S1 valued number.");

    EXPECT_TRUE (setFormula (p, p.waveForm, "1"));
    EXPECT_EQ (p.compileMessage, "");
}

TEST (PatchCompilation, DependencyRuleKeepsHigherNumberedFieldsFirst)
{
    EquasynAudioProcessor p;
    ASSERT_TRUE (setFormula (p, p.waveForm, "Y1 + Y2 + sin(VCO3)")) << p.compileMessage;
    const juce::String rule = "Please, no \"Yj\" or \"VCOj\" in \"Yi\" or \"VCOi freq\" if j <= i";

    struct Case
    {
        FormulaField* field;
        int position;
        const char* text;
        bool accepted;
    };
    for (const auto& c :
         { Case { p.getExpression (1), 9, "Y2 * 2", true }, Case { p.getExpression (2), 10, "Y1", false },
           Case { p.getExpression (2), 10, "Y2", false }, Case { p.getExpression (2), 10, "Y + 1", false },
           Case { p.getExpression (2), 10, "sin(VCO3)", true }, Case { p.getOscillator (3), 2, "f * Y2", false },
           // compiled from outside, as a loaded patch is: the rule still holds
           Case { p.getExpression (2), -1, "Y1", false }, Case { p.getOscillator (3), -1, "VCO3 * 0", false } })
    {
        const juce::String before = c.field->text;
        c.field->text = c.text;
        EXPECT_EQ (p.changeFormula (*c.field, c.position, {}, {}), c.accepted) << c.text;
        if (! c.accepted)
        {
            EXPECT_EQ (p.compileMessage, rule) << c.text;
            EXPECT_EQ (c.field->text, before) << c.text;
        }
    }
}

TEST (PatchCompilation, TypeNotCompatibleRollsBackTheExpressionAndItsDependant)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.waveForm, "1 / Y1"));
    FormulaField& expression = *p.getExpression (1);

    expression.text = "0 - 1";
    EXPECT_FALSE (p.changeFormula (expression, 9, {}, {}));
    EXPECT_EQ (p.compileMessage, "type not compatible");
    EXPECT_EQ (expression.text, "1");
    EXPECT_EQ (p.waveForm.text, "1 / Y1");
    EXPECT_TRUE (p.waveForm.isCompiled());
    EXPECT_EQ (firstWaveFormValue (p), 1.0); // reads expression 1, the constant 1
    expectEverythingAllocated (p);

    expression.text = "f * 2";
    EXPECT_TRUE (p.changeFormula (expression, 9, {}, {}));
    expectEverythingAllocated (p);
}

TEST (PatchCompilation, AFieldWhosePreviousFormulaNoLongerCompilesYieldsNothing)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.waveForm, "1 / Y1"));
    // Compiled from outside, the expression's dependants are not checked again.
    ASSERT_TRUE (setFormula (p, *p.getExpression (1), "0 - 1"));

    EXPECT_FALSE (setFormula (p, p.waveForm, "foo + 1 / Y1"));
    EXPECT_EQ (p.compileMessage, "syntax error : \"foo \" not recognized (the previous formula does not compile "
                                 "any more: syntax error : Sorry, can only divide by positive real numbers)");
    EXPECT_FALSE (p.waveForm.isCompiled());
    EXPECT_EQ (p.waveForm.text, "1 / Y1");
    expectEverythingAllocated (p);

    // A Yn of an expression without a formula reads zeros.
    ASSERT_TRUE (setFormula (p, p.filterFrequency, "Y2 + 1"));
    FormulaField& second = *p.getExpression (2);
    second.compiled.reset();
    p.setBlocks (-1);
    const double* out = p.filterFrequency.compiled->evaluate (0, 4);
    EXPECT_EQ (out[3], 1.0);
}

TEST (PatchCompilation, EveryCompiledFormulaIsAllocatedWhenChangeFormulaReturns)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    ASSERT_TRUE (setFormula (p, p.waveForm, "WAVE2(Y1) * Y4 + sin(VCO2)"));
    ASSERT_TRUE (setFormula (p, *p.getExpression (1), "Y3 + VCO5"));
    ASSERT_TRUE (setFormula (p, *p.getExpression (3), "noise"));
    ASSERT_TRUE (setFormula (p, *p.getExpression (4), "vel * 2"));
    expectEverythingAllocated (p);

    p.releaseResources();
    p.prepareToPlay (96000.0, 256);
    expectEverythingAllocated (p);
    EXPECT_EQ (p.waveForm.compiled->nodes[0].values, p.getExpression (1)->compiled->root().values);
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
    ASSERT_TRUE (setFormula (p, p.waveForm, "Y1 + Y3 + Y4"));
    ASSERT_TRUE (setFormula (p, *p.getExpression (3), "t"));
    ASSERT_TRUE (setFormula (p, *p.getExpression (4), "f * 2"));
    ASSERT_TRUE (setFormula (p, *p.getExpression (1), GetParam().expression)) << p.compileMessage;
    EXPECT_EQ (p.getExpression (1)->blockConstant, GetParam().blockConstant);
}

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
    ASSERT_TRUE (setFormula (p, p.waveForm, "sin(VCO1) + sin(VCO2)"));
    EXPECT_FALSE (p.getOscillator (1)->blockConstant); // uses ptb
    ASSERT_TRUE (setFormula (p, *p.getOscillator (2), "f * 2"));
    EXPECT_TRUE (p.getOscillator (2)->blockConstant);
    ASSERT_TRUE (setFormula (p, *p.getOscillator (1), "f * (1 + sin(VCO2))"));
    EXPECT_FALSE (p.getOscillator (1)->blockConstant);
}
} // namespace
