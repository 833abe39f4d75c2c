// The analyser: its messages, its type rules, the node order and where
// smoothing goes.

#include "FormulaTestSupport.h"
#include "synth/formula/FormulaEvaluation.h"

#include <gtest/gtest.h>

#include <string>

using namespace fondline;

namespace
{
// A formula the analyser must reject, with the exact message it must give.
struct MessageCase
{
    const char* formula;
    const char* message;
};

// Makes gtest print a case as its quoted formula in failure output.
void PrintTo (const MessageCase& c, std::ostream* os)
{
    *os << '"' << c.formula << '"';
}

class AnalyserMessage : public testing::TestWithParam<MessageCase>
{
};

TEST_P (AnalyserMessage, RejectsWith)
{
    // A rejected formula has result flags 0, a message and no nodes.
    CompiledFormula formula (GetParam().formula, nullptr);
    EXPECT_EQ (formula.resultFlags, 0);
    EXPECT_STREQ (formula.message, GetParam().message);
    EXPECT_EQ (formula.nodeCount, 0);
}

// Shared by every case that multiplies an S1 value by anything but an integer, even 0.5 or f.
const char* const s1Product = "syntax error : cannot multiplicate S1 valued numbers with non integer number";

// An unknown name is reported before a type error, as the last case shows. The quoted text starts
// where reading stopped, so "2 *  foo" quotes its two leading spaces and trailing whitespace stays
// inside the quotes. VCO0 lacks a valid digit while VCO10 is not recognized at all. Division needs
// a divisor flagged positive, so 4/2 and 2-1 fail: per the Signs cases, division and subtraction
// results carry no positive flag.
INSTANTIATE_TEST_SUITE_P (
    EveryMessage, AnalyserMessage,
    testing::Values (
        MessageCase { "", "Please enter a formula" }, MessageCase { "   ", "Please enter a formula" },
        MessageCase { "()", "Please enter a formula" }, MessageCase { "2*-3", "Please enter a formula" },
        MessageCase { "2^", "Please enter a formula" }, MessageCase { "2^-1", "Please enter a formula" },
        MessageCase { "sin()", "Please enter a formula" }, MessageCase { "sin x", "open parenthesis missing" },
        MessageCase { "sin", "open parenthesis missing" }, MessageCase { "WAVE1 1", "open parenthesis missing" },
        MessageCase { "sin(x", "close parenthesis missing" }, MessageCase { "max(", "close parenthesis missing" },
        MessageCase { "G1(2) 3", "close parenthesis missing" }, MessageCase { "max(1)", "coma parenthesis missing" },
        MessageCase { "min((1, 2))", "coma parenthesis missing" },
        MessageCase { "VCO0", "syntax error : 1...9 digit expected" },
        MessageCase { "Y", "syntax error : 1...9 digit expected" },
        MessageCase { "WAVE(1)", "syntax error : 1...9 digit expected" },
        MessageCase { "Gx(1)", "syntax error : 1...9 digit expected" },
        MessageCase { "VCO10", "syntax error : \"VCO10\" not recognized" },
        MessageCase { "ft", "syntax error : \"ft\" not recognized" },
        MessageCase { "2 *  foo", "syntax error : \"  foo\" not recognized" },
        MessageCase { "vel\t", "syntax error : \"vel\t\" not recognized" },
        MessageCase { "t\n", "syntax error : \"t\n\" not recognized" },
        MessageCase { "tan(1)", "syntax error : \"tan(1)\" not recognized" },
        MessageCase { "(1", "syntax error : \"(1\" not recognized" },
        MessageCase { "0x10", "syntax error : \"0x10\" not recognized" },
        MessageCase { "nan", "syntax error : \"nan\" not recognized" },
        MessageCase { "inf", "syntax error : \"inf\" not recognized" },
        MessageCase { "1e999", "syntax error : \"1e999\" not recognized" }, MessageCase { "LFO * 0.5", s1Product },
        MessageCase { "LFO * LFO", s1Product }, MessageCase { "0.5 * VCO1", s1Product },
        MessageCase { "f * LFO", s1Product },
        MessageCase { "LFO / 2", "syntax error : cannot divide S1 valued numbers" },
        MessageCase { "8/(4/2)", "syntax error : Sorry, can only divide by positive real numbers" },
        MessageCase { "1/0", "syntax error : Sorry, can only divide by positive real numbers" },
        MessageCase { "1/(2-1)", "syntax error : Sorry, can only divide by positive real numbers" },
        MessageCase { "1/X1", "syntax error : Sorry, can only divide by positive real numbers" },
        MessageCase { "2^LFO", "syntax error : cannot power with S1 valued number" },
        MessageCase { "LFO^2", "syntax error : cannot power with S1 valued number" },
        MessageCase { "max(LFO, 1)", "binary function doesn't accept S1 valued number" },
        MessageCase { "min(1, VCO2)", "binary function doesn't accept S1 valued number" },
        MessageCase { "int(LFO)", "syntax error : int(.) doesn't accept S1 valued number" },
        MessageCase { "sign(VCO1)", "syntax error : sign(.) doesn't accept S1 valued number" },
        MessageCase { "log(dec(2))", "syntax error : log(.) doesn't accept S1 valued number" },
        MessageCase { "G2(LFO)", "G2() doesn't accept S1 valued number" },
        MessageCase { "G3(VCO1 + 1)", "G3() doesn't accept S1 valued number" },
        MessageCase { "foo + LFO * 0.5", "syntax error : \"foo \" not recognized" }));

//==============================================================================
struct FlagsCase
{
    const char* formula;
    int flags;
};

void PrintTo (const FlagsCase& c, std::ostream* os)
{
    *os << '"' << c.formula << '"';
}

class AnalyserFlags : public testing::TestWithParam<FlagsCase>
{
};

TEST_P (AnalyserFlags, Types)
{
    CompiledFormula formula (GetParam().formula, nullptr);
    // The flags must match exactly; on failure the analyser's message is printed.
    EXPECT_EQ (formula.resultFlags, GetParam().flags) << formula.message;
}

constexpr int ok = flagOk;
// What a positive integer constant such as 3 carries: ok, integer, at least zero and above zero.
constexpr int positiveInteger = flagOk | flagInteger | flagPositiveOrNull | flagPositive;

// S1 survives addition and multiplication by integers, while sin and cos of an S1 value drop it.
// VCO references add flagHighFreq, which passes through sin, WAVE, powers and division. dec()
// makes any argument S1.
INSTANTIATE_TEST_SUITE_P (
    S1Rules, AnalyserFlags,
    testing::Values (FlagsCase { "LFO * 2", ok | flagS1 }, FlagsCase { "2 * LFO", ok | flagS1 },
                     FlagsCase { "LFO * (1 - 3)", ok | flagS1 }, FlagsCase { "LFO + 0.5", ok | flagS1 },
                     FlagsCase { "f - LFO", ok | flagS1 }, FlagsCase { "VCO1", ok | flagS1 | flagHighFreq },
                     FlagsCase { "VCO1 * 3 + VCO2", ok | flagS1 | flagHighFreq }, FlagsCase { "sin(LFO)", ok },
                     FlagsCase { "cos(VCO1)", ok | flagHighFreq }, FlagsCase { "WAVE1(VCO1)", ok | flagHighFreq },
                     FlagsCase { "dec(2.5)", ok | flagS1 }, FlagsCase { "dec(VCO1)", ok | flagS1 | flagHighFreq },
                     FlagsCase { "G1(f)", ok }, FlagsCase { "2^sin(VCO1)", ok | flagHighFreq },
                     FlagsCase { "sin(VCO1) / 2", ok | flagHighFreq }));

// 0 is at least zero but not positive, 3e9 is positive but not integer, and f is positive without
// the at-least-zero flag, so 2 + f keeps nothing while 2 + X1 is positive. Subtraction keeps only
// integer, while powers and division keep nothing. ENV2 counts as at least zero but ENV5 carries
// no sign flag, and Y3 is a positive integer.
INSTANTIATE_TEST_SUITE_P (
    Signs, AnalyserFlags,
    testing::Values (FlagsCase { "3", positiveInteger }, FlagsCase { "0", ok | flagInteger | flagPositiveOrNull },
                     FlagsCase { "0.5", ok | flagPositiveOrNull | flagPositive },
                     FlagsCase { "3e9", ok | flagPositiveOrNull | flagPositive }, FlagsCase { "f", ok | flagPositive },
                     FlagsCase { "1/f", ok }, FlagsCase { "2 + X1", ok | flagPositiveOrNull | flagPositive },
                     FlagsCase { "0 + X1", ok | flagPositiveOrNull }, FlagsCase { "2 + f", ok },
                     FlagsCase { "0 + 0", ok | flagInteger | flagPositiveOrNull },
                     FlagsCase { "1 - 2", ok | flagInteger }, FlagsCase { "-1", ok | flagInteger },
                     FlagsCase { "2 * 3", positiveInteger }, FlagsCase { "f * 0.5 * 1.1225^ptb", ok },
                     FlagsCase { "ENV2", ok | flagPositiveOrNull }, FlagsCase { "ENV5", ok },
                     FlagsCase { "X1", ok | flagPositiveOrNull }, FlagsCase { "rdm1", ok | flagPositiveOrNull },
                     FlagsCase { "Y3", positiveInteger }, FlagsCase { "sign(f)", ok | flagInteger },
                     FlagsCase { "int(f)", ok | flagInteger }, FlagsCase { "min(2, 3)", ok | flagInteger },
                     FlagsCase { "max(f, 1)", ok }, FlagsCase { "(((7)))", positiveInteger }, FlagsCase { "2^3", ok },
                     FlagsCase { "vel", ok }, FlagsCase { "noise", ok }));

//==============================================================================
struct NodeShape
{
    const char* function;
    int left = -1;
    int right = -1;
    // Fields left out mean no children and the audio policy.
    int policy = smoothPolicyAudio;
};

std::vector<NodeShape> shapeOf (const CompiledFormula& formula)
{
    std::vector<NodeShape> shape;
    for (int i = 0; i < formula.nodeCount; ++i)
    {
        const auto& node = formula.nodes[i];
        // A child index counts only when that child's function pointer is set, so an unused index
        // field reads as -1 whatever it holds.
        shape.push_back ({ evaluationFunctionName (formula.functionOfNode (i)),
                           node.leftFunction != nullptr ? node.leftIndex : -1,
                           node.rightFunction != nullptr ? node.rightIndex : -1, node.smoothPolicy });
    }
    return shape;
}

void expectShape (const char* text, const std::vector<NodeShape>& expected)
{
    CompiledFormula formula (text, nullptr);
    // Nonzero flags mean the formula compiled; otherwise the message is shown and no shape is
    // compared.
    ASSERT_NE (formula.resultFlags, 0) << formula.message;
    const auto shape = shapeOf (formula);
    ASSERT_EQ (shape.size(), expected.size()) << text;
    for (size_t i = 0; i < shape.size(); ++i)
    {
        SCOPED_TRACE (std::string (text) + ", node " + std::to_string (i));
        EXPECT_STREQ (shape[i].function, expected[i].function);
        EXPECT_EQ (shape[i].left, expected[i].left);
        EXPECT_EQ (shape[i].right, expected[i].right);
        EXPECT_EQ (shape[i].policy, expected[i].policy);
    }
}

constexpr int audio = smoothPolicyAudio;
constexpr int neutral = smoothPolicyNeutral;
constexpr int stepped = smoothPolicyStepped;

TEST (AnalyserNodes, OscillatorFormulaCompilesToEightNodesInPostOrder)
{
    // Nodes come in post-order, each after its children: f * 0.5 fills nodes 0 to 2, the constant
    // power of the stepped ptb fills 3 to 5, and node 6 smooths that stepped power once before the
    // audio-rate product at node 7 uses it.
    expectShape ("f * 0.5 * 1.1225^ptb", { { "fAnal", -1, -1, audio },
                                           { "floatFuncAnal", -1, -1, neutral },
                                           { "timesFuncAnal", 0, 1, audio },
                                           { "floatFuncAnal", -1, -1, neutral },
                                           { "ptbAnal", -1, -1, stepped },
                                           { "powFuncAnal", 3, 4, stepped },
                                           { "smooth_operator", 5, -1, audio },
                                           { "timesFuncAnal", 2, 6, audio } });
    EXPECT_EQ (CompiledFormula ("f * 0.5 * 1.1225^ptb", nullptr).resultFlags, flagOk);
}

TEST (AnalyserNodes, SteppedValuesAreSmoothedOnceWhereTheyMeetAudio)
{
    // A smoothing node goes where a stepped value first feeds an audio-rate node, on either side.
    // A stepped-by-neutral product stays stepped and is smoothed once on top, a formula of neutral
    // nodes gets none, and sin of a stepped value stays stepped.
    expectShape ("vel", { { "vAnal", -1, -1, stepped }, { "smooth_operator", 0, -1, audio } });
    expectShape ("vel * f", { { "vAnal", -1, -1, stepped },
                              { "fAnal", -1, -1, audio },
                              { "smooth_operator", 0, -1, audio },
                              { "timesFuncAnal", 2, 1, audio } });
    expectShape ("f * vel", { { "fAnal", -1, -1, audio },
                              { "vAnal", -1, -1, stepped },
                              { "smooth_operator", 1, -1, audio },
                              { "timesFuncAnal", 0, 2, audio } });
    expectShape ("vel * 2", { { "vAnal", -1, -1, stepped },
                              { "floatFuncAnal", -1, -1, neutral },
                              { "timesFuncAnal", 0, 1, stepped },
                              { "smooth_operator", 2, -1, audio } });
    expectShape (
        "t1 + 1",
        { { "tOneAnal", -1, -1, neutral }, { "floatFuncAnal", -1, -1, neutral }, { "plusFuncAnal", 0, 1, neutral } });
    expectShape ("sin(X1) * noise", { { "sldAnal", -1, -1, stepped },
                                      { "sinAnal", 0, -1, stepped },
                                      { "noiseAnal", -1, -1, audio },
                                      { "smooth_operator", 1, -1, audio },
                                      { "timesFuncAnal", 3, 2, audio } });
    // Unary minus compiles as a subtraction with a constant node on the left.
    expectShape ("-vel", { { "floatFuncAnal", -1, -1, neutral },
                           { "vAnal", -1, -1, stepped },
                           { "minusFuncAnal", 0, 1, stepped },
                           { "smooth_operator", 2, -1, audio } });
}

TEST (AnalyserNodes, IndexedNamesKeepTheirDigitAndConstantsTheirValue)
{
    // Indexed names store their digit minus one, so VCO4 keeps 3 and WAVE7 keeps 6; VCO4 comes
    // first as the argument of WAVE7, and the constant 2.5 is node 2.
    CompiledFormula formula ("WAVE7(VCO4) * 2.5", nullptr);
    ASSERT_EQ (formula.nodeCount, 4);
    EXPECT_EQ (formula.nodes[0].index, 3);
    EXPECT_EQ (formula.nodes[1].index, 6);
    EXPECT_EQ (formula.nodes[2].constant, 2.5);
}

//==============================================================================
TEST (AnalyserLimits, OverlongTextsAreRejected)
{
    // maxTextLength spaces plus one digit is one character over the limit, so even text that is
    // almost all blank is rejected for its length.
    std::string text (CompiledFormula::maxTextLength, ' ');
    text += "1";
    CompiledFormula formula (text.c_str(), nullptr);
    EXPECT_EQ (formula.resultFlags, 0);
    EXPECT_STREQ (formula.message, CompiledFormula::tooLongMessage);
}

TEST (AnalyserLimits, DeepNestingIsRejectedWithoutExhaustingTheStack)
{
    // Both forms must be rejected with the depth message and the constructor must return: 2000
    // nested parentheses, and a chain of 3001 ones added together, whose additions count toward
    // the depth too.
    const std::string parentheses = std::string (2000, '(') + "1" + std::string (2000, ')');
    std::string sum = "1";
    for (int i = 0; i < 3000; ++i)
        sum += "+1";

    for (const auto& text : { parentheses, sum })
    {
        CompiledFormula formula (text.c_str(), nullptr);
        EXPECT_EQ (formula.resultFlags, 0);
        EXPECT_STREQ (formula.message, CompiledFormula::tooDeepMessage);
    }
}

TEST (AnalyserLimits, NestingWithinTheLimitCompilesAndEvaluates)
{
    PreparedSynth synth;
    std::string sum = "1";
    for (int i = 0; i < 300; ++i)
        sum += "+1";
    const std::string nested = std::string (300, '(') + sum + std::string (300, ')');
    // A chain of 301 ones compiles and evaluates to 301 in its first sample, while wrapping it in
    // 300 parentheses brings the depth to 600 levels and evaluation gives no samples.
    EXPECT_EQ (synth.evaluate (sum.c_str())[0], 301.0) << synth.message;
    EXPECT_EQ (synth.evaluate (nested.c_str()).size(), 0u); // 600 levels
}
} // namespace
