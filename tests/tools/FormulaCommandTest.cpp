// fondline-cli formula check / eval, end to end.

#include "CliRunner.h"

#include <gtest/gtest.h>

using namespace fondline;

TEST (FormulaCommand, CheckPrintsFlagsAndNodesInArrayOrder)
{
    // check prints ok, the flags, the node count, then each node with its index. Operands name
    // earlier indices, so children come before their parent and the root is last, node 7 here. The
    // ptb power, node 5, is wrapped by smooth_operator before the final multiply.
    const auto result = runCli ("formula check 'f * 0.5 * 1.1225^ptb'");
    EXPECT_EQ (result.status, 0) << result.err;
    EXPECT_EQ (result.out, "ok\n"
                           "flags: flagOk\n"
                           "nodes: 8\n"
                           "0 fAnal\n"
                           "1 floatFuncAnal 0.5\n"
                           "2 timesFuncAnal 0 1\n"
                           "3 floatFuncAnal 1.1225\n"
                           "4 ptbAnal\n"
                           "5 powFuncAnal 3 4\n"
                           "6 smooth_operator 5\n"
                           "7 timesFuncAnal 2 6\n");
    EXPECT_TRUE (result.err.isEmpty());
}

TEST (FormulaCommand, CheckNamesEveryFlagInBitOrder)
{
    // The second output line, holding the flags, is cut out between the first and second newline.
    EXPECT_EQ (runCli ("formula check 'LFO * 2'")
                   .out.fromFirstOccurrenceOf ("\n", false, false)
                   .upToFirstOccurrenceOf ("\n", false, false),
               "flags: flagOk flagS1");
    // A positive integer constant carries integer and sign flags besides flagOk.
    EXPECT_EQ (runCli ("formula check 3")
                   .out.fromFirstOccurrenceOf ("\n", false, false)
                   .upToFirstOccurrenceOf ("\n", false, false),
               "flags: flagOk flagInteger flagPositiveOrNull flagPositive");
    EXPECT_EQ (runCli ("formula check 'VCO1'")
                   .out.fromFirstOccurrenceOf ("\n", false, false)
                   .upToFirstOccurrenceOf ("\n", false, false),
               "flags: flagOk flagS1 flagHighFreq");
}

TEST (FormulaCommand, RejectionPrintsTheAnalysersMessageAndFails)
{
    struct Case
    {
        const char* args;
        const char* out;
    };
    // Each rejection exits with status 1 and prints the analyser's message after "error:" on
    // standard output, leaving standard error empty.
    const Case cases[] = {
        { "formula check '2*-3'", "error: Please enter a formula\n" },
        { "formula check 'int(LFO)'", "error: syntax error : int(.) doesn't accept S1 valued number\n" },
        { "formula check 'G2(LFO)'", "error: G2() doesn't accept S1 valued number\n" },
        { "formula check '2 *  foo'", "error: syntax error : \"  foo\" not recognized\n" },
        { "formula eval '8/(4/2)'", "error: syntax error : Sorry, can only divide by positive real numbers\n" },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli (c.args);
        EXPECT_EQ (result.status, 1) << c.args;
        EXPECT_EQ (result.out, c.out) << c.args;
        EXPECT_TRUE (result.err.isEmpty()) << c.args;
    }
}

TEST (FormulaCommand, EvalPrintsOneValuePerSample)
{
    struct Case
    {
        const char* args;
        const char* out;
    };
    const Case cases[] = {
        { "formula eval '1 - 2 - 3'", "-4\n" },      { "formula eval '2^3^2'", "64\n" },
        { "formula eval '1e-3'", "-2\n" },           { "formula eval 'sin(0.25)'", "1\n" },
        { "formula eval 'f * 2' --f 100", "200\n" }, { "formula eval 'f * 3' --f 0.5 --samples 2", "1.5\n1.5\n" },
        { "formula eval 'Y3 + 1'", "1\n" }, // an expression that does not exist reads 0
        { "formula eval --f 10 -- '-f'", "-10\n" },  { "formula eval '- f' --f 10", "-10\n" },
    };
    for (const auto& c : cases)
    {
        const auto result = runCli (c.args);
        EXPECT_EQ (result.status, 0) << c.args << result.err;
        EXPECT_EQ (result.out, c.out) << c.args;
    }
}

TEST (FormulaCommand, EvalRunsOnAcrossBlocks)
{
    // vel is a stepped value, so the root is smoothed: it rises from 0 toward
    // the velocity, block after block.
    const auto result = runCli ("formula eval vel --vel 0.5 --samples 3000");
    // After 3000 samples the smoothed value must print as exactly 0.5, while the first sample is
    // still under 0.01.
    ASSERT_EQ (result.status, 0) << result.err;
    juce::StringArray lines;
    lines.addLines (result.out.trimEnd());
    ASSERT_EQ (lines.size(), 3000);
    EXPECT_LT (lines[0].getDoubleValue(), 0.01);
    EXPECT_EQ (lines[2999].getDoubleValue(), 0.5);
}

TEST (FormulaCommand, BadCommandLinesAreUsageErrors)
{
    // The cases are: no subcommand, no formula, an unknown subcommand, an extra argument, zero
    // samples, a velocity of 2, an option that check does not take, and an unknown option.
    for (const char* args :
         { "formula", "formula check", "formula frobnicate 1", "formula check 1 2", "formula eval 1 --samples 0",
           "formula eval 1 --vel 2", "formula check 1 --f 3", "formula eval 1 --bogus" })
    {
        const auto result = runCli (args);
        EXPECT_EQ (result.status, 2) << args;
        // Usage errors exit with status 2, print nothing on standard output and exactly one line
        // on standard error.
        EXPECT_TRUE (result.out.isEmpty()) << args;
        EXPECT_EQ (result.err.trimEnd().indexOf ("\n"), -1) << args; // one line
    }
}
