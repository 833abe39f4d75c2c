#pragma once

#include "synth/formula/AngleMultiples.h"
#include "synth/formula/FormulaNode.h"

#include <memory>
#include <string_view>
#include <vector>

namespace fondline
{
/** One compiled formula: the analyser turns a formula text into a flat array
    of evaluation nodes, checking its types on the way.

    The text is split at its loosest operator first (sums, then products and
    quotients, then powers, all associating to the left), then read as a
    parenthesised group, a function call, a name or a number. Six properties
    of every sub-expression are tracked (the result flags); the S1 rules
    reject every formula whose value would depend on how a phase wraps.
    Smoothing nodes are inserted where stepped control values meet audio-rate
    values. A sub-expression written more than once (sin(2 * (VCO1 - 0.05))
    and sin(3 * (VCO1 - 0.05)) share VCO1 - 0.05) is evaluated once, and
    sines and cosines of whole multiples of one operand are computed together
    where that is cheaper (AngleMultiples).

    On rejection resultFlags is 0, message holds the one reason and no node
    array is built. Texts longer than maxTextLength bytes or nested deeper
    than maxDepth levels are rejected with a message of their own, so that
    neither the analysis nor the evaluation can exhaust the stack.
*/
class CompiledFormula
{
public:
    static constexpr int maxTextLength = 8192;
    static constexpr int maxDepth = 400;

    static constexpr const char* tooLongMessage = "syntax error : formula too long";
    static constexpr const char* tooDeepMessage = "syntax error : formula too deeply nested";

    CompiledFormula (const char* text, FormulaContext* context);
    ~CompiledFormula();

    /** Analyses text as one sub-expression into target, writing the evaluation
        function chosen for target into slot and appending target's children
        to the node list. Returns the result flags, 0 after writing message. */
    int analyse (std::string_view text, EvaluationFunction& slot, FormulaNode& target);

    /** Calls every node's allocator for a block size (0: the processor's). */
    void allocateBlocks (int blockSize);

    /** True once allocateBlocks has run. */
    bool isAllocated() const noexcept { return allocated; }

    /** Points the Yn nodes at the current roots of their expressions again
        (after an expression was recompiled); allocates nothing. */
    void reattachExpressionNodes();

    /** Evaluates the formula over first <= i < end and returns its values. */
    const double* evaluate (int first, int end);

    const FormulaNode& root() const noexcept { return nodes[nodeCount - 1]; }

    /** The evaluation function of node i (its parent holds it). */
    EvaluationFunction functionOfNode (int i) const noexcept;

    EvaluationFunction rootFunction = nullptr;
    char message[1000];
    std::unique_ptr<FormulaNode[]> nodes;
    int nodeCount = 0;
    int resultFlags = 0;

    // The vocabulary, in lookup order.
    static const EvaluationFunction binairePointeurAnalList[2];
    static const char* const unaireFuncList[6];
    static const EvaluationFunction unairePointeurAnalList[6];
    static const int unaireFuncFlagList[6];
    static const char* const zeroaireFuncList[11];
    static const EvaluationFunction zeroairePointeurAnalList[11];
    static const BufferAllocator zeroaireBufferAllocator[11];
    static const int zeroaireFuncFlagList[11];
    static const int zeroaireFuncSmoothPolicyList[11];
    static const char* const zeroaireIndexedFuncList[5];
    static const EvaluationFunction zeroaireIndexedPointeurAnalList[5];
    static const BufferAllocator zeroaireIndexedBufferAllocator[5];
    static const TypeFunction zeroaireIndexedListTypeResultedFunc[5];
    static const int zeroaireIndexedSmoothPolicyList[5];
    static const char* const unaireIndexedFuncList[2];
    static const EvaluationFunction unaireIndexedPointeurAnalList[2];

private:
    /** Each node's evaluation function, and the order in which evaluation finishes the nodes. */
    struct EvaluationOrder
    {
        std::vector<EvaluationFunction> functions;
        std::vector<int> finished;
    };
    EvaluationOrder evaluationOrder() const;
    /** Marks each node that repeats one evaluated before it (sameAs);
        returns each node's class (nodes of one class compute the same values). */
    std::vector<int> findRepeatedNodes (const EvaluationOrder& order);
    /** Groups the sines and cosines of whole multiples of one operand where
        computing them together is cheaper. */
    void findAngleMultiples (const EvaluationOrder& order, const std::vector<int>& classOf);
    /** Gives each repeating node the values of the node it repeats. */
    void pointRepeatedNodesAtTheirFirst() noexcept;

    int reject (const char* text);
    int rejectNotRecognized (std::string_view text);
    int append (std::unique_ptr<FormulaNode> node);
    /** Analyses one operand of a construct into a new node appended to the
        node list: its evaluation function into function, its place into
        index, the node into node. Returns its result flags; 0 after a
        rejection, also of an S1 operand when s1Message is not null. */
    int analyseOperand (std::string_view text, EvaluationFunction& function, int32_t& index, const char* s1Message,
                        const FormulaNode*& node);

    /** The two operands of a construct, as analyseOperand makes them. */
    struct Operands
    {
        int leftFlags = 0, rightFlags = 0;
        int leftPolicy = smoothPolicyAudio; ///< the left node's, before smoothing is inserted
        const FormulaNode* right = nullptr;
    };
    /** Analyses the left, then the right operand of target; false after a rejection. */
    bool analyseOperands (std::string_view leftText, std::string_view rightText, const char* s1Message,
                          FormulaNode& target, Operands& operands);

    int analyseInto (std::string_view text, EvaluationFunction& slot, FormulaNode& target);
    int analyseAdditive (std::string_view text, size_t p, EvaluationFunction& slot, FormulaNode& target);
    int analyseMultiplicative (std::string_view text, size_t p, EvaluationFunction& slot, FormulaNode& target);
    int analysePower (std::string_view text, size_t p, EvaluationFunction& slot, FormulaNode& target);
    int analyseName (std::string_view text, std::string_view word, EvaluationFunction& slot, FormulaNode& target);
    int analyseBinaryFunction (std::string_view word, int which, EvaluationFunction& slot, FormulaNode& target);
    int analyseUnaryFunction (std::string_view word, int which, EvaluationFunction& slot, FormulaNode& target);
    int analyseIndexedFunction (std::string_view word, int which, EvaluationFunction& slot, FormulaNode& target);
    int analyseNumber (std::string_view text, EvaluationFunction& slot, FormulaNode& target);

    /** The argument text between the parentheses after a function name, or
        false after writing the message. */
    bool argumentOfCall (std::string_view afterName, std::string_view& argument);

    FormulaContext* owner;
    FormulaNode::NodeList parsed;
    std::vector<AngleMultiples> angleMultiples; ///< the nodes point into it
    int depth = 0;
    bool allocated = false;

public:
    CompiledFormula (const CompiledFormula&) = delete;
    CompiledFormula& operator= (const CompiledFormula&) = delete;
};
} // namespace fondline
