/*
 * Checks the envelope evaluator against the drawn curves it reads. Each test builds a curve, a
 * per-sample time base in seconds and an output buffer. It then calls evaluateAttack,
 * evaluateRelease or evaluateSegment and compares samples with curve->func at log(1 + 60 t) for
 * attacks or log(1 + 15.5555556 t) for releases. Attack calls share a catch-up flag and a level
 * across calls, so a second call continues the first. evaluateSegment keeps that state per slot
 * and takes voice or note time by slot.
 */
#include "synth/curves/EnvelopeEvaluator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace fondline;

namespace
{
// Seconds per sample for every time base here; at this step the 200000 samples of the hold test
// span about 2.27 s.
constexpr double dt = 1.0 / 88200.0;

/** Time base that restarts at sample `restart` (0 there) and otherwise continues from `start`. */
std::vector<double> timeBase (int length, double start, int restart = -1)
{
    std::vector<double> t (static_cast<size_t> (length));
    double v = start;
    for (int i = 0; i < length; ++i)
    {
        // Sample 0 takes start, the restart sample takes 0 and every other sample adds dt to the
        // one before, so timeBase(4, 0.5, 2) gives 0.5, 0.5 + dt, 0, dt; the default restart of -1
        // never matches and gives a plain continuing ramp.
        v = (i == restart) ? 0.0 : (i == 0 ? start : v + dt);
        t[static_cast<size_t> (i)] = v;
    }
    return t;
}

double secondsAtColumn (const DrawnCurve& env, double column)
{
    // Inverts the attack axis: a column maps linearly onto 0..getXEnd() across getWidth() columns,
    // and that axis value x maps to seconds by (e^x - 1) / 60, the inverse of the log(1 + 60 t)
    // used when evaluating.
    return std::expm1 (column * env.getXEnd() / (env.getWidth() - 1)) / 60.0;
}
} // namespace

TEST (Envelopes, AxesAreLogarithmicTime)
{
    // The axis ends sit at 30 s for the attack and 2 s for the release, and time 0 maps to axis 0
    // since log(1) is 0.
    EXPECT_DOUBLE_EQ (EnvelopeEvaluator::envelopeAxis (30.0), DrawnCurve::envelopeAxisEnd);
    EXPECT_NEAR (EnvelopeEvaluator::releaseAxis (2.0), DrawnCurve::releaseAxisEnd, 1e-12);
    EXPECT_EQ (EnvelopeEvaluator::envelopeAxis (0.0), 0.0);
}

TEST (Envelopes, FollowTheCurveOverTime)
{
    auto env = DrawnCurve::createEnvelope (1);
    // Heights run downward: y 94 is level 0, y 47 is 0.5 and y 0 is level 1, as the later tests'
    // point comments state.
    const CurvePoint pts[] = { { 0, 94 }, { 40, 0 }, { 172, 47 } };
    env->setPoints (pts, 3);
    const int L = 4096;
    std::vector<double> out (L, 0.0);
    auto t = timeBase (L, 0.5); // not a restart: no catch-up
    bool catchUp = false;
    double level = -1;
    // The argument after the segment end is the index in out holding the previous sample; here it
    // is still 0 from the fill, and a first time of 0.5 is no restart, so the curve is followed
    // from the first sample.
    EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 0, L, L - 1, catchUp, level);
    for (int i = 0; i < L; i += 97)
        EXPECT_DOUBLE_EQ (out[size_t (i)], env->func (std::log (1.0 + 60.0 * t[size_t (i)])));
    // The level carries the last sample written, for the next call or a release.
    EXPECT_EQ (level, out[L - 1]);
    EXPECT_FALSE (catchUp);
}

TEST (Envelopes, ARestartWhileAt08HoldsUntilTheCurveRisesTo08)
{
    auto env = DrawnCurve::createEnvelope (2);
    const CurvePoint pts[] = { { 0, 94 }, { 100, 0 }, { 172, 0 } }; // 0 rising to 1 at column 100
    env->setPoints (pts, 3);

    const int L = 200000; // about 2.3 s
    std::vector<double> out (L, 0.0);
    // Writing the previous value into out[L - 1] and passing L - 1 makes the restart at sample 0
    // start from 0.8 while the curve itself starts at 0.
    out[L - 1] = 0.8; // the previous block ended at 0.8
    auto t = timeBase (L, 0.0, 0);
    bool catchUp = false;
    double level = 0;

    // in two segments, the second one continuing the first
    EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 0, 1000, L - 1, catchUp, level);
    EXPECT_TRUE (catchUp);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (out[size_t (i)], 0.8);
    EXPECT_EQ (level, 0.8);
    // The second half passes 999, the last sample of the first half, as its previous index; the
    // carried catch-up flag keeps holding until the curve rises to 0.8, which clears it.
    EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 1000, L, 999, catchUp, level);
    EXPECT_FALSE (catchUp);

    // 0.8 is reached at column 80
    const double reach = secondsAtColumn (*env, 80.0);
    // The curve rises linearly from 0 at column 0 to 1 at column 100, so 0.8 lies at column 80,
    // and that time must fall within the rendered samples.
    ASSERT_LT (reach, L * dt);
    int firstFollowing = -1;
    for (int i = 0; i < L; ++i)
    {
        const double v = env->func (std::log1p (60.0 * t[size_t (i)]));
        if (firstFollowing < 0 && v >= 0.8)
            firstFollowing = i;
        if (firstFollowing < 0)
            ASSERT_EQ (out[size_t (i)], 0.8) << i;
        else
            ASSERT_EQ (out[size_t (i)], v) << i;
    }
    // The switch from holding to following must come within two samples of the computed time.
    EXPECT_NEAR (firstFollowing * dt, reach, 2 * dt);
}

TEST (Envelopes, ACurveThatNeverReachesTheHeldValueHoldsItUntilTheNextRestartOrRelease)
{
    auto env = DrawnCurve::createEnvelope (2);
    const CurvePoint pts[] = { { 0, 94 }, { 50, 47 }, { 172, 47 } }; // 0 rising to 0.5 only
    env->setPoints (pts, 2 + 1);
    const int L = 512;
    std::vector<double> out (L, 0.0);
    out[L - 1] = 0.8;
    bool catchUp = false;
    double level = 0;

    auto t = timeBase (L, 0.0, 0);
    // Fifty continuing blocks of 512 samples never reach 0.8 on a curve that tops out at 0.5, so
    // every sample stays held and the flag stays set.
    for (int block = 0; block < 50; ++block)
    {
        EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 0, L, L - 1, catchUp, level);
        for (int i = 0; i < L; ++i)
            ASSERT_EQ (out[size_t (i)], 0.8);
        const double next = t[L - 1] + dt;
        t = timeBase (L, next);
    }
    EXPECT_TRUE (catchUp);

    // a new restart in the middle of a block: still held at 0.8
    t = timeBase (L, t[0], 100);
    EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 0, 100, L - 1, catchUp, level);
    EnvelopeEvaluator::evaluateAttack (*env, t.data(), out.data(), 100, L, 99, catchUp, level);
    for (int i = 0; i < L; ++i)
        ASSERT_EQ (out[size_t (i)], 0.8);
    EXPECT_EQ (level, 0.8);

    // the release starts from the held level
    auto rel = DrawnCurve::createRelease (2);
    auto rt = timeBase (L, 0.0, 0);
    // The release output is its curve times the level passed in, so out[0] equalling 0.8 means
    // this new release curve starts at 1.
    EnvelopeEvaluator::evaluateRelease (*rel, rt.data(), level, out.data(), 0, L);
    EXPECT_DOUBLE_EQ (out[0], 0.8);
    for (int i = 0; i < L; ++i)
        ASSERT_DOUBLE_EQ (out[size_t (i)], rel->func (std::log1p (15.5555556 * rt[size_t (i)])) * 0.8);
}

TEST (Envelopes, TheReleaseOfANewCurveFadesInAbout21Milliseconds)
{
    auto rel = DrawnCurve::createRelease (1);
    const int L = 4096;
    auto rt = timeBase (L, 0.0, 0);
    std::vector<double> out (L);
    EnvelopeEvaluator::evaluateRelease (*rel, rt.data(), 0.5, out.data(), 0, L);
    EXPECT_EQ (out[0], 0.5);
    for (int i = 1; i < L; ++i)
        ASSERT_LE (out[size_t (i)], out[size_t (i - 1)]);
    // 0.0212 / dt truncates to 1869, so the output must still be above 0 at sample 1829 and
    // exactly 0 at sample 1870.
    const int end21ms = int (0.0212 / dt);
    EXPECT_GT (out[size_t (end21ms - 40)], 0.0);
    EXPECT_EQ (out[size_t (end21ms + 1)], 0.0);
}

TEST (Envelopes, SegmentEvaluationUsesTheMonophonicTimeBasesAndTheReleaseCurves)
{
    std::array<std::unique_ptr<DrawnCurve>, 9> envs, rels;
    std::array<const DrawnCurve*, 9> envPtr {}, relPtr {};
    const int L = 256;
    std::array<std::vector<double>, 9> outs;
    std::array<double*, 9> outPtr {};
    std::array<double, 9> levels {};
    bool catchUp[9] = {};

    for (int n : { 1, 2, 5 })
    {
        const auto s = size_t (n - 1);
        envs[s] = DrawnCurve::createEnvelope (n);
        const CurvePoint pts[] = { { 0, 94 }, { 172, 0 } };
        envs[s]->setPoints (pts, 2);
        rels[s] = DrawnCurve::createRelease (n);
        envPtr[s] = envs[s].get();
        relPtr[s] = rels[s].get();
    }
    for (size_t s = 0; s < 9; ++s)
    {
        outs[s].assign (L, 0.0);
        outPtr[s] = outs[s].data();
    }
    // Without a release curve, slot 5 must hold its level through the release instead of fading.
    rels[4].reset(); // slot 5 without a release curve
    relPtr[4] = nullptr;

    EnvelopeEvaluator::Slots slots;
    slots.envelopes = envPtr.data();
    slots.releases = relPtr.data();
    slots.outputs = outPtr.data();
    slots.levels = levels.data();
    slots.catchUp = catchUp;

    auto voiceTime = timeBase (L, 1.0);
    auto noteTime = timeBase (L, 0.01);
    // Not releasing, so the release time is null; the voice time starts at 1 s and the note time
    // at 0.01 s, which tells the two apart.
    EnvelopeEvaluator::evaluateSegment (slots, false, nullptr, voiceTime.data(), noteTime.data(), 0, L, L - 1);

    const auto expected = [&] (int n, double seconds)
    { return envs[size_t (n - 1)]->func (std::log1p (60.0 * seconds)); };
    EXPECT_EQ (outs[0][10], expected (1, voiceTime[10])); // odd: voice time
    EXPECT_EQ (outs[1][10], expected (2, noteTime[10]));  // even: note time
    EXPECT_EQ (outs[4][10], expected (5, voiceTime[10]));
    EXPECT_EQ (outs[2][10], 0.0); // no curve: untouched
    EXPECT_EQ (levels[0], outs[0][L - 1]);
    EXPECT_EQ (levels[1], outs[1][L - 1]);

    // release
    auto releaseTime = timeBase (L, 0.0, 0);
    const double level1 = levels[0];
    // During the release a slot with a release curve writes that curve times its end-of-attack
    // level, and levels keep that starting value.
    EnvelopeEvaluator::evaluateSegment (slots, true, releaseTime.data(), voiceTime.data(), noteTime.data(), 0, L,
                                        L - 1);
    EXPECT_EQ (outs[0][0], level1);
    EXPECT_EQ (outs[0][20], rels[0]->func (std::log1p (15.5555556 * releaseTime[20])) * level1);
    EXPECT_EQ (levels[0], level1); // the level is kept during the release
    EXPECT_EQ (outs[4][20], levels[4]);

    // polyphonic: one note time for every slot
    EnvelopeEvaluator::evaluateSegment (slots, false, nullptr, noteTime.data(), noteTime.data(), 0, L, L - 1);
    EXPECT_EQ (outs[0][10], expected (1, noteTime[10]));

    // an empty segment or missing arrays do nothing
    EnvelopeEvaluator::evaluateSegment (slots, false, nullptr, voiceTime.data(), noteTime.data(), 5, 5, 4);
    // A default Slots holds null arrays and is passed with null time bases; the call must return
    // without touching anything.
    EnvelopeEvaluator::evaluateSegment (EnvelopeEvaluator::Slots {}, false, nullptr, nullptr, nullptr, 0, L, L - 1);
}
