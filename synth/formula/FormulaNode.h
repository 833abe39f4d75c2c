#pragma once

#include "synth/formula/FormulaTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fondline
{
struct AngleMultiples;

/** One node of a compiled formula.

    A compiled formula is a flat array of nodes in post-order (children before
    their parent, the root last). A node does not know its own evaluation
    function: its parent holds it (leftFunction / rightFunction), the root's
    is the formula's rootFunction.

    Every evaluation function writes into its node's ownedBlock; a parent
    reads a child through the child's values, which is the child's own block,
    for names that stand for a context buffer that buffer, and for a node that
    repeats an earlier one (sameAs) the earlier node's values.

    The engine renders one voice slot, so the per-slot state is kept as plain
    fields.
*/
struct FormulaNode
{
    using NodeList = std::vector<std::unique_ptr<FormulaNode>>;

    BufferAllocator allocator = defaultBlockAllocator;
    int32_t leftIndex = 0;
    EvaluationFunction leftFunction = nullptr;
    int32_t rightIndex = 0;
    EvaluationFunction rightFunction = nullptr;
    int32_t index = 0;     ///< n - 1 for the indexed names
    double constant = 0.0; ///< value of a numeric literal
    int32_t smoothPolicy = smoothPolicyAudio;
    double hfHistory[36] = {}; ///< rings of the high-frequency product
    int32_t hfPosition = 0;
    int32_t waveCursor = 0; ///< the wave-table reader's band
    double wavePhase = 0.0; ///< the wave-table reader's previous phase
    std::unique_ptr<double[]> ownedBlock;
    double* values = nullptr;
    FormulaContext* context = nullptr;

    /** Set by each evaluation: every value of the range just evaluated equals
        the first, and none is NaN. A parent whose operands are all uniform
        computes its value once. Only the first value of a uniform range need
        be written: a reader that reads every value spreads it first
        (spreadUniformValues); a formula's root is spread before it is read. */
    bool uniform = false;

    /** An earlier node of the same formula that computes the same values in
        the same evaluation (-1: none). Such a node is not evaluated: its
        values are that node's. */
    int32_t sameAs = -1;

    /** For a sine or cosine of a whole multiple of an operand that others
        share: the group that computes them together (null: none). Only
        while the rendering's shortcuts are on. */
    const AngleMultiples* angleMultiples = nullptr;

    /** Frees the previous block and gives the node a new zeroed block of
        blockSize doubles (0: the context's internal block size). */
    static void defaultBlockAllocator (FormulaContext* context, FormulaNode* node, int blockSize);
};
} // namespace fondline
