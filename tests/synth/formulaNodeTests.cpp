// Node evaluation: the element-wise functions, smoothing, noise, the
// high-frequency product and the nodes that read processor buffers.

#include "FormulaTestSupport.h"
#include "synth/formula/FormulaEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace fondline;

namespace
{
// Pairs a formula text with the single value it must evaluate to; the cases are checked to within
// 1e-12, not exactly.
struct ValueCase
{
    const char* formula;
    double expected;
};

// Google Test calls this overload when it prints a parameter, so a failing case shows its formula
// text.
void PrintTo (const ValueCase& c, std::ostream* os)
{
    *os << '"' << c.formula << '"';
}

class FormulaValue : public testing::TestWithParam<ValueCase>
{
};

TEST_P (FormulaValue, EvaluatesTo)
{
    PreparedSynth synth;
    // Evaluates over a single sample, so the returned vector must hold one value; an empty one
    // means the text was rejected, and the message explains why.
    const auto values = synth.evaluate (GetParam().formula);
    ASSERT_EQ (values.size(), 1u) << synth.message;
    EXPECT_NEAR (values[0], GetParam().expected, 1e-12);
}

// These cases show that sin and cos take turns, not radians: sin(0.25) is 1 and cos(0.5) is -1.
// sign gives 0 for zero and for negative input. dec keeps the sign of the fraction, so dec(-1.25)
// is -0.25. int truncates toward zero, so int(-1.75) is -1. With fresh buffers, f reads 440 and
// the three times read 0.
INSTANTIATE_TEST_SUITE_P (ElementWise, FormulaValue,
                          testing::Values (ValueCase { "sign(0 - 0.5)", 0.0 }, ValueCase { "sign(0)", 0.0 },
                                           ValueCase { "sign(0.001)", 1.0 }, ValueCase { "dec(-1.25)", -0.25 },
                                           ValueCase { "int(-1.75)", -1.0 }, ValueCase { "int(2.5)", 2.0 },
                                           ValueCase { "sin(0.25)", 1.0 }, ValueCase { "cos(1)", 1.0 },
                                           ValueCase { "cos(0.5)", -1.0 }, ValueCase { "log(1)", 0.0 },
                                           ValueCase { "min(2, 3)", 2.0 }, ValueCase { "max(2, 3)", 3.0 },
                                           ValueCase { "7 / 2", 3.5 }, ValueCase { "2 ^ 0.5", std::sqrt (2.0) },
                                           ValueCase { "f", 440.0 }, ValueCase { "t + t0 + t1", 0.0 }));

// Powers associate to the left like the other operators: 2^3^2 is (2^3)^2 = 64, not 2^9. A leading
// minus or plus applies to the term that follows it.
INSTANTIATE_TEST_SUITE_P (PrecedenceAndAssociation, FormulaValue,
                          testing::Values (ValueCase { "1 - 2 - 3", -4.0 }, ValueCase { "8/2/2", 2.0 },
                                           ValueCase { "2^3^2", 64.0 }, ValueCase { "1 + 2 * 3", 7.0 },
                                           ValueCase { "2 * 3 ^ 2", 18.0 }, ValueCase { "(1 + 2) * 3", 9.0 },
                                           ValueCase { "-2", -2.0 }, ValueCase { " - 2 + 5", 3.0 },
                                           ValueCase { "+3", 3.0 }, ValueCase { "2 - (3 - 4)", 3.0 },
                                           ValueCase { "max(1, min(5, 2 + 1)) * 2", 6.0 }));

// Only an unsigned exponent is read as one: "1e3" is 1000, but "1e-3" is expected to be 1 minus 3,
// which is -2. Letters after a number are expected to be dropped, so "3x" is 3, and a lone "."
// reads 0.
INSTANTIATE_TEST_SUITE_P (Literals, FormulaValue,
                          testing::Values (ValueCase { "1e3", 1000.0 }, ValueCase { "1e-3", -2.0 },
                                           ValueCase { ".5", 0.5 }, ValueCase { "5.", 5.0 }, ValueCase { "3x", 3.0 },
                                           ValueCase { "0.0", 0.0 }, ValueCase { ".", 0.0 },
                                           ValueCase { "  00  ", 0.0 }, ValueCase { "sin(2t)", 0.0 },
                                           ValueCase { "2.5e1", 25.0 }));

//==============================================================================
TEST (FormulaNodes, SmoothingReachesAStepAfter406Samples)
{
    PreparedSynth synth;
    auto formula = synth.compile ("vel");
    ASSERT_NE (formula, nullptr);
    // A bare velocity compiles to a smoothing node at the root, so every case below checks the
    // smoother's output.
    ASSERT_EQ (formula->rootFunction, &smooth_operator);

    PreparedSynth::fill (synth.processor.voice.buffers.velocity, 1.0);
    // The smoother starts from 0. Each step may move by at most 0.001 * (|previous| + |target| +
    // 1). With the target at 1, the first step is 0.001 * (0 + 1 + 1) = 0.002. The next is 0.001 *
    // (0.002 + 2) added to that. The steps grow, and the value first reaches 1 at index 405, the
    // 406th sample.
    const double* out = formula->evaluate (0, 500);

    EXPECT_DOUBLE_EQ (out[0], 0.002);
    EXPECT_NEAR (out[1], 0.002 + 0.001 * (0.002 + 2.0), 1e-15);
    EXPECT_LT (out[404], 1.0);
    EXPECT_EQ (out[405], 1.0);
    EXPECT_EQ (out[499], 1.0);
}

TEST (FormulaNodes, SmoothingStartsABlockFromThePreviousBlocksLastValue)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    auto formula = synth.compile ("vel");
    ASSERT_NE (formula, nullptr);

    // The first block ends with the smoothed velocity still at 0, because the velocity buffer is
    // only filled afterwards.
    p.voice.internalBlockLength = 10;
    formula->evaluate (0, 10);

    // The next block covers index 9 again: its first sample is still limited
    // against the value the previous block ended with (0), not the new input.
    PreparedSynth::fill (p.voice.buffers.velocity, 1.0);
    p.voice.previousInternalBlockLength = 10;
    const double* out = formula->evaluate (0, 10);
    EXPECT_DOUBLE_EQ (out[0], 0.002);

    // Segments within a block continue from the sample before them.
    const double before = out[9];
    out = formula->evaluate (10, 12);
    // Evaluating from 10 continues from out[9], the last value of the range before it, using the
    // same limit: 0.001 * (before + 1 + 1).
    EXPECT_NEAR (out[10], before + 0.001 * (before + 2.0), 1e-15);
}

// A slowly moving input is passed through as it is; a jump anywhere in the
// range (any lane, the tail, across stretches) is limited as one at a time.
TEST (FormulaNodes, SmoothingTellsAJumpWhereverItLies)
{
    PreparedSynth synth;
    // Slider 1, read by X1, gets a ramp of 0.0005 per sample. This is slower than the smallest
    // permitted step of 0.001, so the ramp passes through. A jump of 0.5 is added from index
    // `jump` on.
    double* slider = synth.processor.voice.buffers.sliders[0];
    for (const int end : { 7, 67, 130 })
        for (int jump = 1; jump < end; ++jump)
        {
            for (int i = 0; i < PreparedSynth::blockSize; ++i)
                slider[i] = i * 0.0005 + (i >= jump ? 0.5 : 0.0);
            // Compiles afresh on each call so that both runs start the smoother from 0, and copies
            // the output before the next compilation.
            const auto smoothed = [&] (bool fastPaths)
            {
                synth.processor.voice.fastPaths = fastPaths;
                auto formula = synth.compile ("X1");
                const double* out = formula->evaluate (0, end);
                return std::vector<double> (out, out + end);
            };
            const auto fast = smoothed (true);
            // The fast and plain evaluations must agree to the last bit for every jump position
            // and every range end.
            ASSERT_EQ (fast, smoothed (false)) << "jump at " << jump << " of " << end;
            // At the jump itself the limiter holds the value below the 0.5 that the jump alone
            // would add.
            EXPECT_LT (fast[static_cast<size_t> (jump)], 0.5) << "jump at " << jump << " of " << end;
        }
    synth.processor.voice.fastPaths = true;
}

TEST (FormulaNodes, SmoothingFollowsLargeValuesProportionallyFaster)
{
    PreparedSynth synth;
    auto formula = synth.compile ("vel * 1000");
    ASSERT_NE (formula, nullptr);
    PreparedSynth::fill (synth.processor.voice.buffers.velocity, 1.0);
    // Starting from 0 with a target of 1000, the first step is 0.001 * (0 + 1000 + 1) = 1.001. A
    // large target therefore moves the value a thousand times faster than a target of 1 does.
    EXPECT_DOUBLE_EQ (formula->evaluate (0, 1)[0], 0.001 * (0.0 + 1000.0 + 1.0));
}

TEST (FormulaNodes, NoiseTakesOnlyTheHundredthsFromMinusOneToOne)
{
    PreparedSynth synth;
    const auto values = synth.evaluate ("noise", PreparedSynth::blockSize);
    std::set<long> seen;
    for (double v : values)
    {
        // Each value must be a whole number of hundredths. That allows at most 201 distinct values
        // from -1 to 1, and more than 150 of them must turn up over one block.
        const double hundredths = v * 100.0;
        ASSERT_NEAR (hundredths, std::round (hundredths), 1e-9);
        ASSERT_LE (std::abs (v), 1.0 + 1e-12);
        seen.insert (std::lround (hundredths));
    }
    EXPECT_GT (seen.size(), 150u); // spread over the range, not a constant
}

TEST (FormulaNodes, HighFrequencyProductSettlesToTheProduct)
{
    PreparedSynth synth;
    auto& buffers = synth.processor.voice.buffers;
    auto formula = synth.compile ("sin(VCO1) * sin(VCO2)");
    ASSERT_NE (formula, nullptr);
    ASSERT_EQ (formula->rootFunction, &timesFuncHFAnal);

    PreparedSynth::fill (buffers.oscillatorPhases[0], 0.3);
    PreparedSynth::fill (buffers.oscillatorPhases[1], 0.1);
    // The phases are in turns, so the expected value is sin(2π·0.3)·sin(2π·0.1).
    const double expected = std::sin (0.3 * 6.283185307179586) * std::sin (0.1 * 6.283185307179586);

    const double* out = formula->evaluate (0, 600);
    EXPECT_NE (out[0], expected); // filtered: the product builds up
    EXPECT_NEAR (out[599], expected, 1e-9);

    // The filter state carries over to the next block.
    out = formula->evaluate (0, 4);
    EXPECT_NEAR (out[0], expected, 1e-9);
}

TEST (FormulaNodes, ProductOfOneOscillatorIsPlain)
{
    PreparedSynth synth;
    auto formula = synth.compile ("sin(VCO1) * 2");
    ASSERT_NE (formula, nullptr);
    EXPECT_EQ (formula->rootFunction, &timesFuncAnal);
}

// Sines and cosines of whole multiples of one operand are computed together:
// near their direct values (exactly those for a uniform operand), and every
// node that a group leaves unevaluated is one nothing else reads.
TEST (FormulaNodes, MultiplesOfOneOperandComputedTogetherGiveTheDirectValues)
{
    struct Case
    {
        const char* formula;
        // Counts the nodes whose angleMultiples pointer is set, as the loop at 327 does.
        int grouped; ///< nodes computed by a group
    };
    const Case cases[] = {
        { "sin(VCO1 - 0.05) + 0.5 * sin(2 * (VCO1 - 0.05)) + 0.3 * sin(3 * (VCO1 - 0.05)) + sin(7 * (VCO1 - 0.05))",
          4 },
        { "cos(VCO1 * 3) + sin(2 * VCO1) - cos(VCO1) + sin(5 * VCO1) - 0.5 * cos(4 * VCO1)", 5 },
        // 2 * VCO1 is read again outside: its sine is the sine of that product.
        { "sin(2 * VCO1) + sin(3 * VCO1) + sin(4 * VCO1) + sin(VCO1) + 2 * VCO1", 3 },
        { "2 * VCO1 + sin(2 * VCO1) + sin(3 * VCO1) + sin(4 * VCO1)", 3 },
        // A repeated literal, a product written both ways round.
        { "sin(3 * VCO1) + sin(2 * VCO1) + sin(VCO1) + 3 * ENV2 + sin(VCO1 * 2)", 3 },
        { "sin(X1) + sin(2 * X1) + cos(3 * X1) + sin(5 * X1)", 4 },
        // Too few or too far apart to be cheaper together, other operands.
        { "sin(VCO1) + sin(2 * VCO1)", 0 },
        { "sin(VCO1) + sin(16 * VCO1) + cos(16 * VCO1)", 0 },
        { "sin(2 * VCO1) + sin(3 * VCO2) + sin(VCO2 - 0.5) + sin(17 * VCO1)", 0 },
    };

    PreparedSynth synth;
    auto& buffers = synth.processor.voice.buffers;
    constexpr int samples = 203;
    for (int i = 0; i < PreparedSynth::blockSize; ++i)
    {
        // The single value of 0.25 at index 7 keeps the phase from being uniform over the block.
        buffers.oscillatorPhases[0][i] = i == 7 ? 0.25 : std::fmod (i * 0.0173, 1.0);
        buffers.oscillatorPhases[1][i] = std::fmod (i * 0.031, 1.0);
        buffers.envelopes[1][i] = i * 0.001;
    }
    PreparedSynth::fill (buffers.sliders[0], 0.137);

    for (const auto& c : cases)
    {
        auto formula = synth.compile (c.formula);
        ASSERT_NE (formula, nullptr) << c.formula << ": " << synth.message;
        int grouped = 0;
        for (int n = 0; n < formula->nodeCount; ++n)
            grouped += formula->nodes[n].angleMultiples != nullptr ? 1 : 0;
        EXPECT_EQ (grouped, c.grouped) << c.formula;

        // Each on a fresh formula (a block nothing computed reads zero; the
        // smoothing starts alike), over a range that does not start at 0.
        const double* together = formula->evaluate (1, samples);
        auto plainFormula = synth.compile (c.formula);
        // Turning the fast paths off gives the direct evaluation that serves as the reference.
        // They are turned back on before the next case compiles.
        synth.processor.voice.fastPaths = false;
        const double* plain = plainFormula->evaluate (1, samples);
        synth.processor.voice.fastPaths = true;
        for (int i = 1; i < samples; ++i)
        {
            if (std::string (c.formula).find ("X1") != std::string::npos)
                EXPECT_EQ (together[i], plain[i]) << c.formula << " at " << i;
            else
                EXPECT_NEAR (together[i], plain[i], 1e-13) << c.formula << " at " << i;
        }
    }
}

// A uniform node writes its first value only: whatever reads all of them
// gets the value everywhere, whatever its block held before.
TEST (FormulaNodes, UniformValuesReachEveryReaderOverTheWholeRange)
{
    const char* const formulas[] = {
        "sin(VCO2 * 3) * sin(VCO1) + sin(VCO1) * sin(VCO2 * 2)", // the high-frequency product, either side
        "WAVE1(VCO2 * 2)",                                       // the wave reader
        "(X1 * 0 + 1) ^ ENV2 + ENV2 ^ (X1 + 1.5)",               // the general power, either side
        "(X1 * 3 + 5) * sin(VCO1)",                              // the smoothing's limiter, from 0 to 5.4
        "f * 2",                                                 // the root
    };

    PreparedSynth synth;
    auto& curves = synth.processor.patch.curves;
    // Sets up wave 1 from three points and builds its table, so WAVE1 reads a non-zero shape.
    curves.waveCurves[0] = DrawnCurve::createWave (1);
    const CurvePoint wavePoints[] = { { 0, 0 }, { 112, 200 }, { 224, 100 } };
    curves.waveCurves[0]->setPoints (wavePoints, std::size (wavePoints));
    curves.waveTables[0].allocate (curves.waveTableBuilder.getBandCount());
    curves.updateWaveForm (curves.waveCurves[0].get());

    for (const char* text : formulas)
    {
        // The same formula twice, one with every computed block full of a
        // stale value (not the literals, nor the smoothing, whose block is
        // its state), over two ranges.
        auto clean = synth.compile (text);
        auto stale = synth.compile (text);
        ASSERT_NE (clean, nullptr) << text << ": " << synth.message;
        // Literal blocks and the smoother's block are left alone: the literals hold their value
        // there, and the smoother holds its state. Any other owned block now starts at 777.25. If
        // a uniform node's reader looked past the first value, it would pick this stale value up.
        for (int n = 0; n < stale->nodeCount; ++n)
            if (double* block = stale->nodes[n].ownedBlock.get(); block != nullptr
                                                                  && stale->functionOfNode (n) != &floatFuncAnal
                                                                  && stale->functionOfNode (n) != &smooth_operator)
                std::fill (block, block + PreparedSynth::blockSize, 777.25);

        // The buffers after the compilation, which clears the envelopes.
        auto& buffers = synth.processor.voice.buffers;
        for (int i = 0; i < PreparedSynth::blockSize; ++i)
        {
            buffers.oscillatorPhases[0][i] = std::fmod (i * 0.0173, 1.0);
            buffers.envelopes[1][i] = 0.5 + i * 0.001;
        }
        // Oscillator 2, the slider and the frequency are uniform, which makes the nodes computed
        // from them uniform as well.
        PreparedSynth::fill (buffers.oscillatorPhases[1], 0.3);
        PreparedSynth::fill (buffers.sliders[0], 0.137);
        PreparedSynth::fill (buffers.frequency, 110.0);

        // The second range starts at 100 rather than 0, so a uniform value must also reach readers
        // whose range does not begin at the start of the block.
        for (const auto& [first, end] : { std::pair { 0, 100 }, std::pair { 100, 203 } })
        {
            const double* expected = clean->evaluate (first, end);
            const double* got = stale->evaluate (first, end);
            for (int i = first; i < end; ++i)
                ASSERT_EQ (got[i], expected[i]) << text << " at " << i;
        }
    }
}

TEST (FormulaNodes, BufferNamesReadTheProcessorsBuffersWithoutEvaluation)
{
    PreparedSynth synth;
    auto& buffers = synth.processor.voice.buffers;
    struct Case
    {
        const char* name;
        double* buffer;
    };
    // Each name compiles to a single leaf, nodes[0], that points straight into the processor's
    // buffer.
    for (const auto& c :
         { Case { "f", buffers.frequency }, Case { "vel", buffers.velocity }, Case { "t1", buffers.runningTime },
           Case { "LFO", buffers.barPhase }, Case { "aft", buffers.keyPressure }, Case { "mdw", buffers.modWheel },
           Case { "ktr", buffers.keyPosition }, Case { "ptb", buffers.pitchBend },
           Case { "VCO3", buffers.oscillatorPhases[2] }, Case { "ENV4", buffers.envelopes[3] },
           Case { "X9", buffers.sliders[8] } })
    {
        auto formula = synth.compile (c.name);
        ASSERT_NE (formula, nullptr) << c.name;
        const FormulaNode& leaf = formula->nodes[0];
        EXPECT_EQ (leaf.values, c.buffer) << c.name;
        // Reading a buffer directly means the leaf owns no block of its own.
        EXPECT_EQ (leaf.ownedBlock, nullptr) << c.name;

        // A value written into the buffer after compilation is seen through the leaf at once,
        // without any evaluation.
        c.buffer[3] = 0.625;
        EXPECT_EQ (leaf.values[3], 0.625) << c.name;
    }
}

TEST (FormulaNodes, TimeNamesFollowThePlayMode)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    PreparedSynth::fill (p.voice.buffers.voiceTimeMono, 1.0);
    PreparedSynth::fill (p.voice.buffers.noteTimeMono, 2.0);
    PreparedSynth::fill (p.voice.buffers.noteTimePoly, 3.0);

    struct Case
    {
        int polyMode;
        bool handOver;
        double t, t0;
    };
    // In mode 0, t reads the mono voice time and t0 the mono note time. In mode 1, both read the
    // poly note time. Mode 2 follows mode 0 unless a slot hand-over is in progress, in which case
    // it follows mode 1.
    for (const auto& c : { Case { 0, false, 1.0, 2.0 }, Case { 1, false, 3.0, 3.0 }, Case { 2, false, 1.0, 2.0 },
                           Case { 2, true, 3.0, 3.0 } })
    {
        p.patch.polyMode = c.polyMode;
        p.voice.slotHandOver = c.handOver;
        for (const auto& [name, expected] : { std::pair { "t", c.t }, std::pair { "t0", c.t0 } })
        {
            // Each formula is compiled after the mode is set. nodes[0] is the raw time value, read
            // before its smoothing.
            auto formula = synth.compile (name); // the time node, then its smoothing
            ASSERT_NE (formula, nullptr);
            formula->evaluate (0, 1);
            EXPECT_EQ (formula->nodes[0].values[0], expected) << name << " in mode " << c.polyMode;
        }
    }
}

TEST (FormulaNodes, RandomNoteValuesHoldForTheBlock)
{
    PreparedSynth synth;
    // rdm5 reads randomValues[4], so the number after rdm counts from 1.
    synth.processor.currentVoice.randomValues[4] = 0.37;
    auto formula = synth.compile ("rdm5");
    ASSERT_NE (formula, nullptr);
    formula->evaluate (0, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (formula->nodes[0].values[i], 0.37);
}

TEST (FormulaNodes, EnvelopeAllocationClearsTheEnvelope)
{
    PreparedSynth synth;
    // The envelope buffer holds 0.5 before ENV2 is compiled; compiling it resets the buffer to 0.
    PreparedSynth::fill (synth.processor.voice.buffers.envelopes[1], 0.5);
    auto formula = synth.compile ("ENV2");
    ASSERT_NE (formula, nullptr);
    EXPECT_EQ (formula->evaluate (0, 4)[3], 0.0);
}

TEST (FormulaNodes, DrawnCurvesThatDoNotExistReadZero)
{
    PreparedSynth synth;
    // Wave 3 and transfer curve 4 were never created, so both terms add 0 and only the literal 1
    // remains.
    EXPECT_EQ (synth.evaluate ("WAVE3(0.25) + G4(0.5) + 1")[0], 1.0);
}

TEST (FormulaNodes, EmptyRangeWritesNothing)
{
    PreparedSynth synth;
    auto formula = synth.compile ("noise + 1");
    ASSERT_NE (formula, nullptr);
    // An empty range from 5 to 5 leaves the fresh block at 0.
    const double* out = formula->evaluate (5, 5);
    EXPECT_EQ (out[5], 0.0);
}
} // namespace
