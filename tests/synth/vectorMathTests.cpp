// The synthesizer's block maths against the standard library in long double:
// sine and cosine of phases in turns, the whole and single-base powers, the
// envelopes' logarithm; four-lane and one-at-a-time places alike.
#include "synth/signals/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace fondline;

namespace
{
/** Phases with every fold of the reduction: quarters and halves exactly,
    either side of them, small and negative ones, and a sweep. */
std::vector<double> testPhases()
{
    // Signed zeros, exact quarter and half turns, whole turns, a tiny positive and a tiny negative
    // phase, and 1e6 + 0.125, whose fraction is exact in a double, so reduction to one turn loses
    // nothing.
    std::vector<double> phases { 0.0, -0.0, 0.25, 0.5, 0.75, 1.0, -0.25, -0.5, 2.5, 1e-300, -1e-17, 1e6 + 0.125 };
    // Adds the neighbouring doubles just below and just above each of 0.25, 0.5 and 0.75.
    for (double edge : { 0.25, 0.5, 0.75 })
        for (double side : { -1.0, 1.0 })
            phases.push_back (std::nextafter (edge, edge + side));
    // 997 phases from -3.0 to about 2.993, covering about three turns on either side of zero.
    for (int i = 0; i < 997; ++i)
        phases.push_back (-3.0 + i * 0.006017);
    return phases;
}

// The reference first takes away the nearest whole number in long double, leaving at most half a
// turn either way. The large phases therefore keep their fraction through the multiplication by
// two pi.
long double exactSineOfTurns (double x)
{
    const long double twoPi = 6.283185307179586476925286766559L;
    return std::sin (twoPi * (static_cast<long double> (x) - std::nearbyint (static_cast<long double> (x))));
}
} // namespace

// Every phase must be within 4e-16 of the long-double sine, and the cosine is checked as the sine
// a quarter turn on. The one-place call and the scalar functions must then give bit-for-bit the
// same values as the block call, so block and tail code agree.
TEST (VectorMath, SineAndCosineOfTurnsAreWithinAFew1e16OfTheExactValueInEveryPlace)
{
    const auto phases = testPhases();
    const int n = static_cast<int> (phases.size());
    std::vector<double> sine (phases.size()), cosine (phases.size()), one (1);
    VectorMath::sinTurns (phases.data(), sine.data(), 0, n);
    VectorMath::cosTurns (phases.data(), cosine.data(), 0, n);
    for (int i = 0; i < n; ++i)
    {
        const double x = phases[static_cast<size_t> (i)];
        EXPECT_NEAR (sine[static_cast<size_t> (i)], static_cast<double> (exactSineOfTurns (x)), 4e-16) << x;
        EXPECT_NEAR (cosine[static_cast<size_t> (i)], static_cast<double> (exactSineOfTurns (x + 0.25)), 4e-16) << x;

        // The same value one at a time (a range's tail) and for a uniform range.
        VectorMath::sinTurns (phases.data() + i, one.data(), 0, 1);
        EXPECT_EQ (one[0], sine[static_cast<size_t> (i)]) << x;
        EXPECT_EQ (VectorMath::sineOfTurns (x), sine[static_cast<size_t> (i)]) << x;
        EXPECT_EQ (VectorMath::cosineOfTurns (x), cosine[static_cast<size_t> (i)]) << x;
    }

    // Quarter turns are exact: sin 1/4 = 1, sin -1/4 = -1, cos 0 = 1, cos 1/2 = -1.
    const double quarters[] = { 0.25, -0.25, 0.75, 0.0, 0.5, 1.25 };
    double quarterSines[6], quarterCosines[6];
    VectorMath::sinTurns (quarters, quarterSines, 0, 6);
    VectorMath::cosTurns (quarters, quarterCosines, 0, 6);
    EXPECT_EQ (quarterSines[0], 1.0);
    EXPECT_EQ (quarterSines[1], -1.0);
    EXPECT_EQ (quarterSines[2], -1.0);
    EXPECT_EQ (quarterSines[5], 1.0);
    EXPECT_EQ (quarterCosines[3], 1.0);
    EXPECT_EQ (quarterCosines[4], -1.0);
    EXPECT_EQ (VectorMath::cosineOfTurns (0.0), 1.0);

    // Whole turns far out are whole turns; NaN and infinities give NaN.
    const double special[] = { 4503599627370496.0, -9007199254740992.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    double out[5];
    // The first two entries are 2^52 and -2^53. Doubles that large carry no fraction, so both are
    // whole turns and must give exactly 0.
    VectorMath::sinTurns (special, out, 0, 5);
    EXPECT_EQ (out[0], 0.0);
    EXPECT_EQ (out[1], 0.0);
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE (std::isnan (out[i])) << special[i];
}

// Bases run from -2.5 to about 2.974 and exponents from -3 to about 3.323 in 203 steps, so
// negative bases and bases near zero meet every whole exponent.
TEST (VectorMath, PowersAndLogarithmAreWithinTheirBoundsOfTheExactValue)
{
    std::vector<double> base, exponent;
    for (int i = 0; i < 203; ++i)
    {
        base.push_back (-2.5 + i * 0.0271);
        exponent.push_back (-3.0 + i * 0.0313);
    }
    const int n = static_cast<int> (base.size());
    std::vector<double> out (base.size());
    // Closeness is relative: a number of double epsilons times the exact value's size. NaN on both
    // sides also passes, and an exact result of zero leaves no tolerance at all.
    const auto relativelyNear = [] (double value, long double exact, double units)
    {
        const auto tolerance = units * std::numeric_limits<double>::epsilon() * std::abs (exact);
        return std::abs (static_cast<long double> (value) - exact) <= tolerance
               || (std::isnan (value) && std::isnan (exact));
    };

    // Each whole power may be off by |whole| + 2 epsilons of the exact value, for example 34 for
    // exponent -32, and the powers 0 and 1 must meet 2.
    for (int whole : { -32, -7, -1, 0, 1, 2, 3, 11, 32 })
    {
        ASSERT_TRUE (VectorMath::isSmallWholeExponent (whole));
        VectorMath::wholePower (base.data(), whole, out.data(), 0, n);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE (relativelyNear (out[static_cast<size_t> (i)],
                                         std::pow (static_cast<long double> (base[static_cast<size_t> (i)]), whole),
                                         std::abs (whole) + 2.0))
                << base[static_cast<size_t> (i)] << " ^ " << whole;
    }
    // 2.5, 33 and NaN are refused, while every exponent from -32 to 32 tested above was accepted.
    EXPECT_FALSE (VectorMath::isSmallWholeExponent (2.5));
    EXPECT_FALSE (VectorMath::isSmallWholeExponent (33.0));
    EXPECT_FALSE (VectorMath::isSmallWholeExponent (std::numeric_limits<double>::quiet_NaN()));

    // A single positive base raised to every exponent in the sweep must land within 8 epsilons of
    // the exact power, for bases both above and below 1.
    for (double one : { 16.0, 1.1225, 0.5 })
    {
        ASSERT_TRUE (VectorMath::isPositiveBase (one));
        VectorMath::powersOfOneBase (one, exponent.data(), out.data(), 0, n);
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE (relativelyNear (
                out[static_cast<size_t> (i)],
                std::pow (static_cast<long double> (one), static_cast<long double> (exponent[static_cast<size_t> (i)])),
                8.0))
                << one << " ^ " << exponent[static_cast<size_t> (i)];
    }
    // 1, 0, a negative base and infinity are all refused as a single base.
    for (double unsuitable : { 1.0, 0.0, -2.0, std::numeric_limits<double>::infinity() })
        EXPECT_FALSE (VectorMath::isPositiveBase (unsuitable)) << unsuitable;

    // Times from 0 to about 29.8 seconds, growing with the square of the index, so log1p(60 t)
    // sees both small and large arguments.
    std::vector<double> seconds;
    for (int i = 0; i < 203; ++i)
        seconds.push_back (i * i * 0.00073);
    VectorMath::log1pScaled (seconds.data(), 60.0, out.data(), 0, n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (out[static_cast<size_t> (i)],
                     static_cast<double> (std::log1p (60.0L * seconds[static_cast<size_t> (i)])), 1e-15)
            << seconds[static_cast<size_t> (i)];
}

// Each output j - 1 must equal, bit for bit, the wrapped value of start + j × step. The ramp
// therefore begins one step after start and must not drift by adding steps. The cases include a
// start of 1 and one below zero, a zero step, a backward step, and steps of a quarter, a half, one
// and more than one whole turn. Lengths 1 to 7 and 512 cover four-lane stretches and tails.
TEST (VectorMath, AWrappedRampGivesTheOscillatorsPhasesInEveryPlace)
{
    struct Case
    {
        double start, step;
    };
    const Case cases[] = { { 0.0, 0.001 }, { 0.999, 0.0007 }, { 1.0, 0.25 },   { 0.3, 0.5 }, { 0.0, 1.0 },
                           { 0.7, 3.9 },   { 0.2, -0.01 },    { -0.4, 0.003 }, { 0.5, 0.0 } };
    for (const auto& c : cases)
        for (int n : { 1, 3, 4, 7, 512 })
        {
            std::vector<double> out (static_cast<size_t> (n));
            VectorMath::wrappedRamp (c.start, c.step, out.data(), n);
            for (int j = 1; j <= n; ++j)
                EXPECT_EQ (out[static_cast<size_t> (j - 1)], VectorMath::wrapOscillatorPhase (j * c.step + c.start))
                    << c.start << " + " << j << " x " << c.step;
        }
}

TEST (VectorMath, MultiplesOfTurnsAreNearTheExactValuesInEveryPlaceAndWriteOnlyWhatIsWanted)
{
    // Every fold and a sweep, over ranges that start off zero, cross the
    // stretches and end in a tail.
    const auto phases = testPhases();
    const int end = static_cast<int> (phases.size());
    constexpr int highest = VectorMath::maxMultiple;
    // Every output place starts at this marker, so places before first and outputs not asked for
    // can be seen to stay unwritten.
    constexpr double untouched = 12345.0;
    for (const int first : { 0, 3 })
    {
        // Every other multiple of each kind, sines and cosines crosswise.
        std::vector<std::vector<double>> blocks (2 * highest, std::vector<double> (phases.size(), untouched));
        double* sines[highest] = {};
        double* cosines[highest] = {};
        // A first of 0 asks for even multiples and a first of 3 for odd ones, with the highest
        // multiple always included. Sines go to slot k - 1 and cosines to slot highest - k, so the
        // two arrays ask for mirrored sets of multiples; null slots are not wanted.
        for (int k = 1; k <= highest; ++k)
            if (k % 2 == first % 2 || k == highest)
            {
                sines[k - 1] = blocks[static_cast<size_t> (k - 1)].data();
                cosines[highest - k] = blocks[static_cast<size_t> (highest + k - 1)].data();
            }
        VectorMath::multiplesOfTurns (phases.data(), first, end, highest, sines, cosines);

        for (int k = 1; k <= highest; ++k)
            for (const auto& [kind, wanted] : { std::pair { 0.0, sines[k - 1] }, std::pair { 0.25, cosines[k - 1] } })
            {
                if (wanted == nullptr)
                    continue;
                for (int i = 0; i < end; ++i)
                {
                    const double x = phases[static_cast<size_t> (i)];
                    if (i < first)
                    {
                        EXPECT_EQ (wanted[i], untouched);
                        continue;
                    }
                    // k x less its whole turns, exactly: the recurrence does not see them.
                    const long double turns =
                        static_cast<long double> (x) - std::nearbyint (static_cast<long double> (x));
                    const long double exact =
                        std::sin (6.283185307179586476925286766559L * (k * turns + static_cast<long double> (kind)));
                    // The allowed error grows with the square of the multiple: 1.6e-14 for k = 4.
                    EXPECT_NEAR (wanted[i], static_cast<double> (exact), k * k * 1e-15)
                        << (kind == 0.0 ? "sin " : "cos ") << k << " x " << x;
                }
            }
    }

    // Quarter and half turns stay exact through the recurrence; NaN and
    // infinities give NaN in every multiple.
    const double special[] = { 0.25, 0.5, 0.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity() };
    // Only the third sine and the second cosine are wanted. At a quarter turn, sin 3x is the sine
    // of three quarters of a turn, -1, and cos 2x is the cosine of half a turn, -1. At a half
    // turn, cos 2x is one whole turn, 1; at 0 both are exact.
    double sine3[5], cosine2[5];
    double* sines[3] = { nullptr, nullptr, sine3 };
    double* cosines[3] = { nullptr, cosine2, nullptr };
    VectorMath::multiplesOfTurns (special, 0, 5, 3, sines, cosines);
    EXPECT_EQ (sine3[0], -1.0);
    EXPECT_EQ (cosine2[0], -1.0);
    EXPECT_EQ (cosine2[1], 1.0);
    EXPECT_EQ (sine3[2], 0.0);
    EXPECT_EQ (cosine2[2], 1.0);
    for (int i = 3; i < 5; ++i)
        EXPECT_TRUE (std::isnan (sine3[i]) && std::isnan (cosine2[i])) << special[i];
}

// Values of sin(1.7 i) × (i + 1) swing in sign and grow, so the lowest and highest fall at
// different places. Every non-empty range from starts 0, 1 and 5 must report exactly the standard
// minimum and maximum, and a NaN at any place must make it return false.
TEST (VectorMath, TheRangeOfABlockIsItsLowestAndHighestAndNoneWithANaN)
{
    std::vector<double> values;
    for (int i = 0; i < 23; ++i)
        values.push_back (std::sin (i * 1.7) * (i + 1));
    for (int first : { 0, 1, 5 })
        for (int end = first + 1; end <= static_cast<int> (values.size()); ++end)
        {
            double lowest = 0.0, highest = 0.0;
            ASSERT_TRUE (VectorMath::rangeOf (values.data(), first, end, lowest, highest));
            EXPECT_EQ (lowest, *std::min_element (values.begin() + first, values.begin() + end));
            EXPECT_EQ (highest, *std::max_element (values.begin() + first, values.begin() + end));

            // A NaN anywhere in the range, in any lane or the tail.
            for (int nan = first; nan < end; ++nan)
            {
                auto withNaN = values;
                withNaN[static_cast<size_t> (nan)] = std::numeric_limits<double>::quiet_NaN();
                EXPECT_FALSE (VectorMath::rangeOf (withNaN.data(), first, end, lowest, highest))
                    << "NaN at " << nan << " in " << first << ".." << end;
            }
        }
}
