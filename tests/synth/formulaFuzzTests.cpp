// Random formula texts: the analyser and the patch compilation never crash,
// hang or read out of bounds, and a rejected text leaves the field's previous
// formula in force and evaluable.

#include "FormulaTestSupport.h"
#include "engine/Utf8Text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fondline;

namespace
{
/** Pieces of the language, so that random texts reach deep into the analyser
    instead of failing at the first byte. */
const char* const pieces[] = { "f",     "vel",  "t0",   "t1",   "LFO",   "t",    "aft",  "mdw",  "ktr",     "ptb",
                               "noise", "VCO",  "ENV",  "Y",    "X",     "rdm",  "WAVE", "G",    "g",       "h",
                               "min(",  "max(", "dec(", "int(", "sign(", "cos(", "sin(", "log(", "(",       ")",
                               ",",     "+",    "-",    "*",    "/",     "^",    " ",    "1",    "2",       "0.5",
                               ".",     "e",    "3x",   "1e3",  "0",     "9",    "10",   "\t",   "\xc3\xa9" };

std::string randomText (juce::Random& random)
{
    std::string text;
    const int length = random.nextInt (40);
    for (int i = 0; i < length; ++i)
    {
        if (random.nextInt (5) == 0)
            text += static_cast<char> (1 + random.nextInt (255)); // any byte but the terminator
        else
            text += pieces[random.nextInt (static_cast<int> (std::size (pieces)))];
    }
    return text;
}
} // namespace

TEST (FormulaFuzz, RandomTextsAreAnalysedOrRejectedWithAMessage)
{
    PreparedSynth synth;
    juce::Random random (0xf0f0);
    int accepted = 0;

    for (int round = 0; round < 20000; ++round)
    {
        const std::string text = randomText (random);
        auto formula = synth.compile (text.c_str());
        if (formula == nullptr)
        {
            EXPECT_FALSE (synth.message.empty()) << text;
            continue;
        }
        ++accepted;
        formula->evaluate (0, 16); // any value, but no fault
    }
    EXPECT_GT (accepted, 100); // the generator does reach valid formulas
}

TEST (FormulaFuzz, RejectedFieldTextsKeepThePreviousFormulaInForce)
{
    PreparedSynth synth;
    auto& p = synth.processor;
    juce::Random random (0x5eed);

    FormulaField* const fields[] = { &p.patch.waveForm, &p.patch.filterFrequency, &p.patch.filterResonance };

    for (int round = 0; round < 5000; ++round)
    {
        FormulaField& field = *fields[random.nextInt (3)];
        const juce::String before = field.text;
        const bool wasCompiled = field.isCompiled();

        field.text = stringFromUtf8Bytes (randomText (random).c_str());
        const juce::String g = random.nextInt (4) == 0 ? stringFromUtf8Bytes (randomText (random).c_str()) : "";

        if (! p.patch.changeFormula (field, -1, g, {}))
        {
            EXPECT_EQ (field.text, before);
            EXPECT_FALSE (p.patch.compileMessage.isEmpty());
            // The last good formula is back, unless a type it relied on has changed since.
            if (wasCompiled && field.isCompiled())
            {
                EXPECT_EQ (field.lastGoodText, before);
            }
        }

        // Whatever happened, every compiled formula can be evaluated.
        for (auto* f : fields)
            if (f->isCompiled())
                f->compiled->evaluate (0, 8);
        for (int n = 1; n <= 9; ++n)
        {
            if (auto* e = p.patch.getExpression (n); e != nullptr && e->isCompiled())
                e->compiled->evaluate (0, 8);
            if (auto* o = p.patch.getOscillator (n); o != nullptr && o->isCompiled())
                o->compiled->evaluate (0, 8);
        }
    }
}
