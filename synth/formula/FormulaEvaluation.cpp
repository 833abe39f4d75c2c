#include "synth/formula/FormulaEvaluation.h"

#include "synth/formula/AngleMultiples.h"
#include "synth/formula/FormulaContext.h"
#include "synth/formula/FormulaNode.h"
#include "synth/signals/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace fondline
{
// The element-wise node loops are compiled twice, for AVX2 (four doubles at
// a time) and for generic x86-64; the processor's features choose one when
// the program loads. Both give the same values. The evaluation functions the
// nodes point at only call them: a function with clones can have more than
// one address once the program is linked with link-time optimisation, and a
// node's function must be recognised by its address (evaluationFunctionName).
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
#define FONDLINE_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define FONDLINE_VECTOR_CLONES
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;

// The high-frequency product's 12th-order Butterworth low-pass at 138000 rad/s.
constexpr double hfOmegaSquared = 1.9044e10;
constexpr double hfDamping[6] = { 273638.78173917165, 254990.75097311515, 218965.52192038094,
                                  168018.1544064069,  105620.6273327648,  36025.229052734285 };

/** Evaluates one child, unless it repeats a node evaluated before it. */
inline void evaluateChild (FormulaContext* p, EvaluationFunction function, int index, FormulaNode* nodes, int slot,
                           int first, int end)
{
    if (function == nullptr)
        return;
    FormulaNode& child = nodes[index];
    if (child.sameAs >= 0)
        child.uniform = nodes[child.sameAs].uniform;
    else
        function (p, index, nodes, slot, first, end);
}

inline void evaluateChildren (FormulaContext* p, const FormulaNode& node, FormulaNode* nodes, int slot, int first,
                              int end)
{
    evaluateChild (p, node.leftFunction, node.leftIndex, nodes, slot, first, end);
    evaluateChild (p, node.rightFunction, node.rightIndex, nodes, slot, first, end);
}

/** True when every value of the range equals the first (false for an empty
    range or a NaN). Compared two lanes at a time (a lane that differs or is
    NaN counts), a stretch at a time, so that a changing signal is told
    early. */
inline bool isConstant (const double* values, int first, int end) noexcept
{
    if (first >= end || values[first] != values[first])
        return false;
    using Pair = double __attribute__ ((vector_size (16)));
    using PairMask = long long __attribute__ ((vector_size (16)));
    const double value = values[first];
    const Pair repeated = { value, value };
    constexpr int stretch = 32;
    for (int from = first + 1; from < end; from += stretch)
    {
        const int to = std::min (from + stretch, end);
        int i = from;
        PairMask differs = {};
        for (; i + 2 <= to; i += 2)
        {
            Pair two;
            std::memcpy (&two, values + i, sizeof (two));
            differs |= two != repeated;
        }
        if (i < to)
            differs[0] |= values[i] != value ? -1 : 0;
        if ((differs[0] | differs[1]) != 0)
            return false;
    }
    return true;
}

/** Fills the range with one value and tells whether it is uniform. */
inline bool fillUniform (double* out, int first, int end, double value) noexcept
{
    for (int i = first; i < end; ++i)
        out[i] = value;
    return first < end && value == value;
}

/** Gives a node one value over the range: written in its first place when
    it is uniform (its readers read that place, or spread it), everywhere
    when it is not (NaN). */
inline void setUniform (FormulaNode& node, int first, int end, double value) noexcept
{
    double* out = node.ownedBlock.get();
    node.uniform = first < end && value == value;
    if (node.uniform)
        out[first] = value;
    else
        fillUniform (out, first, end, value);
}

/** A node whose values were there before its evaluation: uniform when they are. */
inline void markWhetherUniform (FormulaNode& node, int first, int end) noexcept
{
    node.uniform = node.values != nullptr && isConstant (node.values, first, end);
}

/** markWhetherUniform for a buffer that stays as it is while the voice
    evaluates a range: looked at once per range. */
inline void markWhetherSteadyBufferUniform (FormulaContext* p, FormulaNode& node, int first, int end) noexcept
{
    auto& answers = p->uniformAnswers;
    if (! answers.inUse || node.values == nullptr)
    {
        markWhetherUniform (node, first, end);
        return;
    }
    for (int k = 0; k < answers.count; ++k)
        if (answers.buffer[k] == node.values && answers.first[k] == first && answers.end[k] == end)
        {
            node.uniform = answers.uniform[k];
            return;
        }
    markWhetherUniform (node, first, end);
    if (answers.count < FormulaContext::UniformAnswers::capacity)
    {
        const int k = answers.count++;
        answers.buffer[k] = node.values;
        answers.first[k] = first;
        answers.end[k] = end;
        answers.uniform[k] = node.uniform;
    }
}

// The element-wise operations compute the value of uniform operands once:
// the same operation on the same operands, so the same value in every place.
template <typename Operation>
inline void binary (FormulaContext* p, int nodeIndex, FormulaNode* nodes, int slot, int first, int end,
                    Operation operation)
{
    FormulaNode& node = nodes[nodeIndex];
    evaluateChildren (p, node, nodes, slot, first, end);

    const FormulaNode& left = nodes[node.leftIndex];
    const FormulaNode& right = nodes[node.rightIndex];
    double* __restrict out = node.ownedBlock.get();
    if (left.uniform && right.uniform)
    {
        setUniform (node, first, end, operation (left.values[first], right.values[first]));
        return;
    }

    // One uniform operand is read once, not from its block.
    node.uniform = false;
    const double* __restrict l = left.values;
    const double* __restrict r = right.values;
    if (left.uniform)
    {
        const double value = l[first];
        for (int i = first; i < end; ++i)
            out[i] = operation (value, r[i]);
    }
    else if (right.uniform)
    {
        const double value = r[first];
        for (int i = first; i < end; ++i)
            out[i] = operation (l[i], value);
    }
    else
        for (int i = first; i < end; ++i)
            out[i] = operation (l[i], r[i]);
}

template <typename Operation>
inline void unary (FormulaContext* p, int nodeIndex, FormulaNode* nodes, int slot, int first, int end,
                   Operation operation)
{
    FormulaNode& node = nodes[nodeIndex];
    evaluateChildren (p, node, nodes, slot, first, end);

    const FormulaNode& operand = nodes[node.leftIndex];
    double* __restrict out = node.ownedBlock.get();
    if (operand.uniform)
    {
        setUniform (node, first, end, operation (operand.values[first]));
        return;
    }

    node.uniform = false;
    const double* __restrict a = operand.values;
    for (int i = first; i < end; ++i)
        out[i] = operation (a[i]);
}

inline void copyRange (const double* __restrict from, double* __restrict to, int first, int end)
{
    if (from == nullptr)
        return;
    for (int i = first; i < end; ++i)
        to[i] = from[i];
}

} // namespace

//==============================================================================
FONDLINE_VECTOR_CLONES static void plusLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    binary (p, n, nodes, slot, first, end, [] (double l, double r) { return l + r; });
}

void plusFuncAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    plusLoop (p, n, nodes, slot, first, end);
}

FONDLINE_VECTOR_CLONES static void minusLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first,
                                              int end)
{
    binary (p, n, nodes, slot, first, end, [] (double l, double r) { return l - r; });
}

void minusFuncAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    minusLoop (p, n, nodes, slot, first, end);
}

FONDLINE_VECTOR_CLONES static void timesLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first,
                                              int end)
{
    binary (p, n, nodes, slot, first, end, [] (double l, double r) { return l * r; });
}

void timesFuncAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    timesLoop (p, n, nodes, slot, first, end);
}

FONDLINE_VECTOR_CLONES static void divideLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first,
                                               int end)
{
    binary (p, n, nodes, slot, first, end, [] (double l, double r) { return l / r; });
}

void divideFuncAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    divideLoop (p, n, nodes, slot, first, end);
}

void powFuncAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    FormulaNode& node = nodes[n];
    evaluateChildren (p, node, nodes, slot, first, end);

    const FormulaNode& left = nodes[node.leftIndex];
    const FormulaNode& right = nodes[node.rightIndex];
    const double* l = left.values;
    const double* r = right.values;
    double* out = node.ownedBlock.get();

    // A power of values constant over the range (a pitch-bend factor while
    // the wheel rests, note constants) is the same power throughout.
    node.uniform = false;
    const bool constantExponent = right.uniform || isConstant (r, first, end);
    if ((left.uniform || isConstant (l, first, end)) && constantExponent)
    {
        setUniform (node, first, end, std::pow (l[first], r[first]));
        return;
    }

    // The paths below read every value of an operand that is not used as one.
    spreadUniformValues (nodes, node.leftIndex, first, end);
    spreadUniformValues (nodes, node.rightIndex, first, end);
    if (p->fastPaths && constantExponent && VectorMath::isSmallWholeExponent (r[first]))
        VectorMath::wholePower (l, static_cast<int> (r[first]), out, first, end);
    else if (p->fastPaths && left.uniform && VectorMath::isPositiveBase (l[first]))
        VectorMath::powersOfOneBase (l[first], r, out, first, end);
    else if (p->fastPaths)
        VectorMath::power (l, r, out, first, end);
    else
        for (int i = first; i < end; ++i)
            out[i] = std::pow (l[i], r[i]);
}

FONDLINE_VECTOR_CLONES static void minLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    binary (p, n, nodes, slot, first, end, [] (double l, double r) { return r < l ? r : l; });
}

void minAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    minLoop (p, n, nodes, slot, first, end);
}

FONDLINE_VECTOR_CLONES static void maxLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    binary (p, n, nodes, slot, first, end, [] (double l, double r) { return l < r ? r : l; });
}

void maxAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    maxLoop (p, n, nodes, slot, first, end);
}

void timesFuncHFAnal (FormulaContext* p, int nodeIndex, FormulaNode* nodes, int slot, int first, int end)
{
    FormulaNode& node = nodes[nodeIndex];
    evaluateChildren (p, node, nodes, slot, first, end);

    const float fs = static_cast<float> (p->clock.getHostRate());
    const float fsSquared = fs * fs;
    const double k = std::fmin (hfOmegaSquared / static_cast<double> (fsSquared), 0.9);
    double c[6];
    for (int s = 0; s < 6; ++s)
        c[s] = std::fmin (hfDamping[s] / static_cast<double> (fs), 0.9);

    spreadUniformValues (nodes, node.leftIndex, first, end);
    spreadUniformValues (nodes, node.rightIndex, first, end);
    const double* l = nodes[node.leftIndex].values;
    const double* r = nodes[node.rightIndex].values;
    double* out = node.ownedBlock.get();
    node.uniform = false;

    // Each section of each factor keeps its last three outputs in a ring of
    // three (history + 6 x section + 3 x factor), the newest at position - 1.
    // The range runs on copies in locals, the two factors side by side in
    // the two lanes of a vector (the same operations, so the same values),
    // written back at its end.
    using Pair = double __attribute__ ((vector_size (16)));
    constexpr int sections = 6;
    double* history = node.hfHistory;
    const int position = node.hfPosition;
    const int newest = (position + 2) % 3, middle = (position + 1) % 3;
    const auto ring = [history] (int section, int factor, int place) -> double&
    { return history[6 * section + 3 * factor + place]; };

    Pair y1[sections], y2[sections], y3[sections], damping[sections];
    for (int section = 0; section < sections; ++section)
    {
        y1[section] = Pair { ring (section, 0, newest), ring (section, 1, newest) };
        y2[section] = Pair { ring (section, 0, middle), ring (section, 1, middle) };
        y3[section] = Pair { ring (section, 0, position), ring (section, 1, position) };
        damping[section] = Pair { c[section], c[section] };
    }
    const Pair two { 2.0, 2.0 }, gain { k, k };

    for (int i = first; i < end; ++i)
    {
        Pair u { l[i], r[i] };
        for (int section = 0; section < sections; ++section)
        {
            const Pair y = (two * y1[section] - y2[section]) + (y2[section] - y1[section]) * damping[section]
                           + (u - y1[section]) * gain;
            y3[section] = y2[section];
            y2[section] = y1[section];
            y1[section] = y;
            u = y;
        }
        out[i] = u[0] * u[1];
    }

    const int advanced = (position + std::max (end - first, 0)) % 3;
    for (int section = 0; section < sections; ++section)
        for (int factor = 0; factor < 2; ++factor)
        {
            ring (section, factor, (advanced + 2) % 3) = y1[section][factor];
            ring (section, factor, (advanced + 1) % 3) = y2[section][factor];
            ring (section, factor, advanced) = y3[section][factor];
        }
    node.hfPosition = advanced;
}

//==============================================================================
FONDLINE_VECTOR_CLONES static void decLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    unary (p, n, nodes, slot, first, end, [] (double a) { return a - std::trunc (a); });
}

void decAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    decLoop (p, n, nodes, slot, first, end);
}

FONDLINE_VECTOR_CLONES static void intLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    unary (p, n, nodes, slot, first, end, [] (double a) { return std::trunc (a); });
}

void intAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    intLoop (p, n, nodes, slot, first, end);
}

FONDLINE_VECTOR_CLONES static void signLoop (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    unary (p, n, nodes, slot, first, end, [] (double a) { return a > 0.0 ? 1.0 : 0.0; });
}

void signAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    signLoop (p, n, nodes, slot, first, end);
}

namespace
{
/** The sines and cosines of a group of multiples, evaluated by its first
    node. For a uniform operand each is computed once, as it would be on its
    own: the same values. */
void evaluateAngleMultiples (FormulaContext* p, const AngleMultiples& group, FormulaNode* nodes, int slot, int first,
                             int end)
{
    evaluateChild (p, group.operandFunction, group.operand, nodes, slot, first, end);
    const FormulaNode& operand = nodes[group.operand];

    double* sines[AngleMultiples::maxMultiple];
    double* cosines[AngleMultiples::maxMultiple];
    int highest = 0;
    for (int k = 1; k <= AngleMultiples::maxMultiple; ++k)
    {
        const auto blockOf = [&] (int32_t member, double (*one) (double)) -> double*
        {
            if (member < 0)
                return nullptr;
            highest = k;
            FormulaNode& node = nodes[member];
            node.uniform = false;
            if (operand.uniform)
                setUniform (node, first, end, one (k * operand.values[first]));
            return node.ownedBlock.get();
        };
        sines[k - 1] = blockOf (group.sineNodes[k - 1], VectorMath::sineOfTurns);
        cosines[k - 1] = blockOf (group.cosineNodes[k - 1], VectorMath::cosineOfTurns);
    }
    if (! operand.uniform)
        VectorMath::multiplesOfTurns (operand.values, first, end, highest, sines, cosines);
}

/** sin or cos of the operand in turns: over the block, or once for a uniform operand. */
template <typename Block, typename One>
void turnsFunction (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end, Block block, One one)
{
    FormulaNode& node = nodes[n];
    if (node.angleMultiples != nullptr && p->fastPaths)
    {
        // The group's first node computes them all; the others were written then.
        if (node.angleMultiples->firstNode == n)
            evaluateAngleMultiples (p, *node.angleMultiples, nodes, slot, first, end);
        return;
    }
    evaluateChildren (p, node, nodes, slot, first, end);
    const FormulaNode& operand = nodes[node.leftIndex];
    double* out = node.ownedBlock.get();
    if (operand.uniform)
        setUniform (node, first, end, one (operand.values[first]));
    else
    {
        block (operand.values, out, first, end);
        node.uniform = false;
    }
}
} // namespace

void cosAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    turnsFunction (p, n, nodes, slot, first, end, VectorMath::cosTurns, VectorMath::cosineOfTurns);
}

void sinAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    turnsFunction (p, n, nodes, slot, first, end, VectorMath::sinTurns, VectorMath::sineOfTurns);
}

void logAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    unary (p, n, nodes, slot, first, end, [] (double a) { return std::log (a); });
}

void waveAnal (FormulaContext* p, int nodeIndex, FormulaNode* nodes, int slot, int first, int end)
{
    FormulaNode& node = nodes[nodeIndex];
    evaluateChildren (p, node, nodes, slot, first, end);

    node.uniform = false;
    spreadUniformValues (nodes, node.leftIndex, first, end);
    if (first < end)
        p->drawnCurves().wavFormBlock (nodes[node.leftIndex].values + first, node.ownedBlock.get() + first, end - first,
                                       node.index, node.wavePhase, node.waveCursor);
}

void AAnal (FormulaContext* p, int nodeIndex, FormulaNode* nodes, int slot, int first, int end)
{
    FormulaNode& node = nodes[nodeIndex];
    evaluateChildren (p, node, nodes, slot, first, end);

    double* out = node.ownedBlock.get();
    node.uniform = false;
    if (first >= end)
        return;

    const FormulaNode& operand = nodes[node.leftIndex];
    if (const DrawnCurve* curve = p->drawnCurves().transferCurves[node.index].get())
    {
        if (operand.uniform)
            setUniform (node, first, end, curve->func (operand.values[first]));
        else
            curve->funcBlock (operand.values + first, out + first, end - first);
    }
    else
        setUniform (node, first, end, 0.0);
}

namespace
{
/** True when the slew limiter lets target through unchanged after previous. */
inline bool followsFreely (double previous, double target) noexcept
{
    const double limit = 0.001 * (std::abs (previous) + std::abs (target) + 1.0);
    return ! (target > previous + limit) && ! (target < previous - limit);
}
} // namespace

/** followsFreely for every value of the range after the one before it
    (from first + 1): four at a time, a stretch at a time, so that a jump is
    told early. The same arithmetic, so the same answer for every pair. */
FONDLINE_VECTOR_CLONES static bool followsFreelyThroughout (const double* in, int first, int end) noexcept
{
    using Lanes = double __attribute__ ((vector_size (32)));
    using LaneMask = long long __attribute__ ((vector_size (32)));
    constexpr long long magnitudeBits = 0x7fffffffffffffffLL;
    constexpr int stretch = 32;
    for (int from = first + 1; from < end; from += stretch)
    {
        const int to = std::min (from + stretch, end);
        LaneMask jumps = {};
        int k = from;
        for (; k + 4 <= to; k += 4)
        {
            Lanes previous, target;
            std::memcpy (&previous, in + k - 1, sizeof (previous));
            std::memcpy (&target, in + k, sizeof (target));
            const auto previousMagnitude =
                reinterpret_cast<Lanes> (reinterpret_cast<LaneMask> (previous) & magnitudeBits);
            const auto targetMagnitude = reinterpret_cast<Lanes> (reinterpret_cast<LaneMask> (target) & magnitudeBits);
            const Lanes limit = 0.001 * (previousMagnitude + targetMagnitude + 1.0);
            jumps |= (target > previous + limit) | (target < previous - limit);
        }
        for (; k < to; ++k)
            if (! followsFreely (in[k - 1], in[k]))
                return false;
        if ((jumps[0] | jumps[1] | jumps[2] | jumps[3]) != 0)
            return false;
    }
    return true;
}

void smooth_operator (FormulaContext* p, int nodeIndex, FormulaNode* nodes, int slot, int first, int end)
{
    FormulaNode& node = nodes[nodeIndex];
    evaluateChildren (p, node, nodes, slot, first, end);
    node.uniform = false;
    if (first >= end)
        return;

    double* out = node.ownedBlock.get();

    // The last value written before this range: read before the range is
    // overwritten, since the previous block's last index may lie inside it.
    const int previousIndex = first > 0 ? first - 1 : p->previousInternalBlockLength - 1;
    double previous = out[juce::jlimit (0, p->getInternalBlockSize() - 1, previousIndex)];

    // A child without values leaves the range as it was, limited in place.
    const FormulaNode& child = nodes[node.leftIndex];
    const double* in = child.values != nullptr ? child.values : out;

    // A uniform input the previous value can reach in one step is copied as
    // it is, whichever path below runs: the output is uniform too.
    node.uniform = child.values != nullptr && child.uniform && followsFreely (previous, in[first]);

    // Where the input moves slowly enough the output is the input itself:
    // when every step from the previous value is within the limit the whole
    // range is a copy, found without the sample-by-sample dependency.
    if (p->fastPaths && followsFreely (previous, in[first]))
    {
        if (node.uniform)
        {
            // Filled throughout, not written once: the next range starts
            // from this block's last value.
            fillUniform (out, first, end, in[first]);
            return;
        }
        if (followsFreelyThroughout (in, first, end))
        {
            if (in != out)
                copyRange (in, out, first, end);
            return;
        }
    }

    spreadUniformValues (nodes, node.leftIndex, first, end);
    for (int i = first; i < end; ++i)
    {
        const double target = in[i];
        const double limit = 0.001 * (std::abs (previous) + std::abs (target) + 1.0);
        double value = target;
        if (target > previous + limit)
            value = previous + limit;
        else if (target < previous - limit)
            value = previous - limit;
        out[i] = value;
        previous = value;
    }
}

//==============================================================================
void tAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    copyRange (p->timeBuffer (slot, false), nodes[n].ownedBlock.get(), first, end);
    nodes[n].uniform = false;
}

void tZeroAnal (FormulaContext* p, int n, FormulaNode* nodes, int slot, int first, int end)
{
    copyRange (p->timeBuffer (slot, true), nodes[n].ownedBlock.get(), first, end);
    nodes[n].uniform = false;
}

void noiseAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    double* out = nodes[n].ownedBlock.get();
    for (int i = first; i < end; ++i)
        out[i] = (p->randomSource.next() % 201 - 100) * 0.01;
    nodes[n].uniform = false;
}

void rdmAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    FormulaNode& node = nodes[n];
    node.uniform = fillUniform (node.ownedBlock.get(), first, end, p->soundingVoice.randomValues[node.index]);
}

// The names whose values are there before their evaluation: it only tells
// whether they are uniform over the range.
void fAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void vAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void tOneAnal (FormulaContext*, int n, FormulaNode* nodes, int, int, int)
{
    nodes[n].uniform = false; // the running time
}
void lfoAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void aftAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void mdwAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void ktrAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void ptbAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void vcoAnal (FormulaContext*, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherUniform (nodes[n], first, end);
}
void envAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void exprAnal (FormulaContext*, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherUniform (nodes[n], first, end);
}
void sldAnal (FormulaContext* p, int n, FormulaNode* nodes, int, int first, int end)
{
    markWhetherSteadyBufferUniform (p, nodes[n], first, end);
}
void floatFuncAnal (FormulaContext*, int n, FormulaNode* nodes, int, int first, int end)
{
    // Its block holds the literal throughout.
    FormulaNode& node = nodes[n];
    node.uniform = first < end && node.values != nullptr && node.constant == node.constant;
}

void spreadUniformValues (FormulaNode* nodes, int index, int first, int end) noexcept
{
    // A repeating node's values are those of the node it repeats.
    FormulaNode& node = nodes[nodes[index].sameAs >= 0 ? nodes[index].sameAs : index];
    double* own = node.ownedBlock.get();
    if (node.uniform && own != nullptr && node.values == own)
        std::fill (own + first + 1, own + end, own[first]);
}

bool dependsOnOperandsAlone (EvaluationFunction function) noexcept
{
    // Not the smoothing, the high-frequency product and the wave reader,
    // which carry state from sample to sample, nor the noise, which draws.
    static const EvaluationFunction pure[] = {
        plusFuncAnal, minusFuncAnal, timesFuncAnal, divideFuncAnal, powFuncAnal, minAnal,       maxAnal, decAnal,
        intAnal,      signAnal,      cosAnal,       sinAnal,        logAnal,     AAnal,         tAnal,   tZeroAnal,
        rdmAnal,      fAnal,         vAnal,         tOneAnal,       lfoAnal,     aftAnal,       mdwAnal, ktrAnal,
        ptbAnal,      vcoAnal,       envAnal,       exprAnal,       sldAnal,     floatFuncAnal,
    };
    return function != nullptr && std::find (std::begin (pure), std::end (pure), function) != std::end (pure);
}

//==============================================================================
const char* evaluationFunctionName (EvaluationFunction function) noexcept
{
    struct Named
    {
        EvaluationFunction function;
        const char* name;
    };

#define FONDLINE_NAMED(f)                                                                                              \
    {                                                                                                                  \
        f, #f                                                                                                          \
    }
    static const Named table[] = {
        FONDLINE_NAMED (plusFuncAnal),   FONDLINE_NAMED (minusFuncAnal),   FONDLINE_NAMED (timesFuncAnal),
        FONDLINE_NAMED (divideFuncAnal), FONDLINE_NAMED (powFuncAnal),     FONDLINE_NAMED (minAnal),
        FONDLINE_NAMED (maxAnal),        FONDLINE_NAMED (timesFuncHFAnal), FONDLINE_NAMED (decAnal),
        FONDLINE_NAMED (intAnal),        FONDLINE_NAMED (signAnal),        FONDLINE_NAMED (cosAnal),
        FONDLINE_NAMED (sinAnal),        FONDLINE_NAMED (logAnal),         FONDLINE_NAMED (waveAnal),
        FONDLINE_NAMED (AAnal),          FONDLINE_NAMED (smooth_operator), FONDLINE_NAMED (tAnal),
        FONDLINE_NAMED (tZeroAnal),      FONDLINE_NAMED (noiseAnal),       FONDLINE_NAMED (rdmAnal),
        FONDLINE_NAMED (fAnal),          FONDLINE_NAMED (vAnal),           FONDLINE_NAMED (tOneAnal),
        FONDLINE_NAMED (lfoAnal),        FONDLINE_NAMED (aftAnal),         FONDLINE_NAMED (mdwAnal),
        FONDLINE_NAMED (ktrAnal),        FONDLINE_NAMED (ptbAnal),         FONDLINE_NAMED (vcoAnal),
        FONDLINE_NAMED (envAnal),        FONDLINE_NAMED (exprAnal),        FONDLINE_NAMED (sldAnal),
        FONDLINE_NAMED (floatFuncAnal),
    };
#undef FONDLINE_NAMED

    for (const auto& entry : table)
        if (entry.function == function)
            return entry.name;
    return "?";
}
} // namespace fondline
