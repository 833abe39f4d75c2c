/*
 * Compiles a formula's text into a flat array of FormulaNodes by recursive descent and evaluates
 * that array block by block. Each analyse step splits the text at its loosest top-level operator,
 * appends operand nodes to parsed before their parent, puts the operand's evaluation function in
 * the parent's slot and returns type flags, 0 meaning rejected with message set. Since children
 * precede parents, the root always ends at index nodeCount - 1. The constructor then moves the
 * nodes into one array, marks repeated subtrees with sameAs and groups sines and cosines of whole
 * multiples; allocateBlocks must run before evaluate.
 */
#include "synth/formula/CompiledFormula.h"

#include "synth/formula/FormulaEvaluation.h"
#include "synth/formula/FormulaNameBindings.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace fondline
{
namespace
{
/** Puts a smoothing node between a parent and one of its children. */
void wrapInSmoothing (int32_t& childIndex, EvaluationFunction& childFunction, FormulaNode::NodeList& nodes)
{
    // The new node takes over the child's index and function as its left operand, and the parent's
    // slot is then rewritten in place to point at it, at the end of nodes. Each node is a separate
    // heap object, so references to nodes already appended stay valid as the list grows.
    auto smoothing = std::make_unique<FormulaNode>();
    smoothing->leftIndex = childIndex;
    smoothing->leftFunction = childFunction;
    smoothing->smoothPolicy = smoothPolicyAudio;

    childIndex = static_cast<int32_t> (nodes.size());
    childFunction = smooth_operator;
    nodes.push_back (std::move (smoothing));
}

/** After a two-operand construct: decides the parent's policy from its
    children's and, where a stepped value meets an audio-rate one, wraps the
    stepped child in a smoothing node appended to nodes. */
void insertSmoothingIfNeeded (FormulaNode& parent, int leftPolicy, const FormulaNode& right,
                              FormulaNode::NodeList& nodes)
{
    // By left and right policy: stepped with audio wraps the left child and gives audio; stepped
    // with stepped or neutral stays stepped; a neutral left takes the right's policy; otherwise a
    // stepped right child is wrapped and the result is audio. For vel * VCO1, vel is stepped and
    // VCO1 audio, so vel gets a smoothing node.
    const int rightPolicy = right.smoothPolicy;

    if (leftPolicy == smoothPolicyStepped)
    {
        if (rightPolicy == smoothPolicyAudio)
        {
            wrapInSmoothing (parent.leftIndex, parent.leftFunction, nodes);
            parent.smoothPolicy = smoothPolicyAudio;
        }
        else
        {
            parent.smoothPolicy = smoothPolicyStepped;
        }
    }
    else if (leftPolicy == smoothPolicyNeutral)
    {
        parent.smoothPolicy = rightPolicy;
    }
    else if (rightPolicy == smoothPolicyStepped)
    {
        wrapInSmoothing (parent.rightIndex, parent.rightFunction, nodes);
        parent.smoothPolicy = smoothPolicyAudio;
    }
    else
    {
        parent.smoothPolicy = smoothPolicyAudio;
    }
}
} // namespace

//==============================================================================
const EvaluationFunction CompiledFormula::binairePointeurAnalList[2] = { minAnal, maxAnal };

// The unary lists share indices: the name, evaluation function and result flag of one function sit
// at the same position, and analyseUnaryFunction tests dec, cos and sin by their positions, so all
// of these must stay in step.
const char* const CompiledFormula::unaireFuncList[6] = { "dec", "int", "sign", "cos", "sin", "log" };
const EvaluationFunction CompiledFormula::unairePointeurAnalList[6] = { decAnal, intAnal, signAnal,
                                                                        cosAnal, sinAnal, logAnal };
// dec adds S1 to its result, int and sign add integer; cos, sin and log add nothing.
const int CompiledFormula::unaireFuncFlagList[6] = { flagS1, flagInteger, flagInteger, 0, 0, 0 };

// "f" and "t" are recognised by their first byte alone.
const char* const CompiledFormula::zeroaireFuncList[11] = { "f",   "vel", "t0",  "t1",  "LFO",  "t",
                                                            "aft", "mdw", "ktr", "ptb", "noise" };
// Parallel to zeroaireFuncList by index. t0 and t1 come before t, so they are matched first; any
// other word starting with t falls to t and must then be blank after it.
const EvaluationFunction CompiledFormula::zeroairePointeurAnalList[11] = { fAnal,   vAnal,   tZeroAnal, tOneAnal,
                                                                           lfoAnal, tAnal,   aftAnal,   mdwAnal,
                                                                           ktrAnal, ptbAnal, noiseAnal };
// A name that reads a shared signal gets an allocator bound to that SignalBuffers member; t0, t
// and noise use the default block allocator.
const BufferAllocator CompiledFormula::zeroaireBufferAllocator[11] = {
    signalAllocate<&SignalBuffers::frequency>,   signalAllocate<&SignalBuffers::velocity>,
    FormulaNode::defaultBlockAllocator,          signalAllocate<&SignalBuffers::runningTime>,
    signalAllocate<&SignalBuffers::barPhase>,    FormulaNode::defaultBlockAllocator,
    signalAllocate<&SignalBuffers::keyPressure>, signalAllocate<&SignalBuffers::modWheel>,
    signalAllocate<&SignalBuffers::keyPosition>, signalAllocate<&SignalBuffers::pitchBend>,
    FormulaNode::defaultBlockAllocator
};
// f is flagged positive, so it may be a divisor; LFO is flagged S1.
const int CompiledFormula::zeroaireFuncFlagList[11] = { flagPositive, 0, 0, 0, flagS1, 0, 0, 0, 0, 0, 0 };
// f, LFO and noise count as audio-rate, t1 as neutral and every other name as stepped;
// insertSmoothingIfNeeded uses these to decide where smoothing goes.
const int CompiledFormula::zeroaireFuncSmoothPolicyList[11] = {
    smoothPolicyAudio,   smoothPolicyStepped, smoothPolicyStepped, smoothPolicyNeutral,
    smoothPolicyAudio,   smoothPolicyStepped, smoothPolicyStepped, smoothPolicyStepped,
    smoothPolicyStepped, smoothPolicyStepped, smoothPolicyAudio
};

// "Y" and "X" are recognised by their first byte.
const char* const CompiledFormula::zeroaireIndexedFuncList[5] = { "VCO", "ENV", "Y", "X", "rdm" };
// The indexed names take one digit 1 to 9 right after them; these arrays share their indices with
// zeroaireIndexedFuncList.
const EvaluationFunction CompiledFormula::zeroaireIndexedPointeurAnalList[5] = { vcoAnal, envAnal, exprAnal, sldAnal,
                                                                                 rdmAnal };
const BufferAllocator CompiledFormula::zeroaireIndexedBufferAllocator[5] = {
    indexedSignalAllocate<&SignalBuffers::oscillatorPhases>, envAllocate, exprAllocate,
    indexedSignalAllocate<&SignalBuffers::sliders>, FormulaNode::defaultBlockAllocator
};
// Each type function gets the owner and the node's index and returns the flags the name adds.
const TypeFunction CompiledFormula::zeroaireIndexedListTypeResultedFunc[5] = { getHighFreqAndS1, getEnvPositiveOrNull,
                                                                               getExprType, getPositiveOrNull,
                                                                               getPositiveOrNull };
// VCO and Y count as audio-rate, ENV, X and rdm as stepped.
const int CompiledFormula::zeroaireIndexedSmoothPolicyList[5] = { smoothPolicyAudio, smoothPolicyStepped,
                                                                  smoothPolicyAudio, smoothPolicyStepped,
                                                                  smoothPolicyStepped };

// "G" is recognised by its first byte.
const char* const CompiledFormula::unaireIndexedFuncList[2] = { "WAVE", "G" };
// WAVE is tried before G; both take a digit and then one argument in parentheses.
const EvaluationFunction CompiledFormula::unaireIndexedPointeurAnalList[2] = { waveAnal, AAnal };

//==============================================================================
namespace
{
constexpr const char* digitExpected = "syntax error : 1...9 digit expected";

// Only the space character counts as a blank; a tab is not skipped anywhere in the analysis.
bool isBlank (char c) noexcept
{
    return c == ' ';
}

bool allBlank (std::string_view text) noexcept
{
    for (char c : text)
        if (! isBlank (c))
            return false;
    return true;
}

bool startsWith (std::string_view text, const char* prefix) noexcept
{
    const size_t n = std::strlen (prefix);
    return text.size() >= n && text.compare (0, n, prefix) == 0;
}

/** Scans from the last byte to the first for one of the operators at
    parenthesis depth 0; returns its position or npos. */
size_t lastOperatorAtDepthZero (std::string_view text, char op1, char op2) noexcept
{
    int depth = 0;
    // Scanning right to left returns the last top-level operator, which makes chains
    // left-associative: in a - b - c the split falls before c, giving (a - b) - c. A ')' raises
    // the depth because it is met before its '('.
    for (size_t i = text.size(); i-- > 0;)
    {
        const char c = text[i];
        if (c == ')')
            ++depth;
        else if (c == '(')
            --depth;
        else if (depth == 0 && (c == op1 || c == op2))
            return i;
    }
    return std::string_view::npos;
}

/** The decimal number at the start of text after its blanks (digits, an
    optional point and digits, an optional exponent), as the longest valid
    prefix. Sets value to 0 when there is none; false when it is out of range. */
bool readNumberPrefix (std::string_view text, double& value) noexcept
{
    // Blanks before the number are skipped.
    size_t i = 0;
    while (i < text.size() && isBlank (text[i]))
        ++i;

    // start sits after the blanks because from_chars accepts no leading whitespace.
    const size_t start = i;
    size_t digits = 0;
    auto isDigit = [&text] (size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };

    while (isDigit (i))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        while (isDigit (i))
            ++i, ++digits;
    }

    value = 0.0;
    // No digit at all, as in a lone point or a letter, reports success with 0 and leaves the
    // decision to the caller.
    if (digits == 0)
        return true;

    // The exponent is taken only when at least one digit follows e and its optional sign; in 2e
    // the parse stops before e and reads 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (isDigit (e))
        {
            while (isDigit (e))
                ++e;
            i = e;
        }
    }

    // Parses exactly the prefix found above; the only failure left is a value out of range, such
    // as 1e999.
    const auto result = std::from_chars (text.data() + start, text.data() + i, value, std::chars_format::general);
    return result.ec == std::errc();
}

bool isWholeInt32 (double value) noexcept
{
    // The range test comes first so the cast to int32_t is defined; 3.0 passes, 3.5 and 1e10 do
    // not, and NaN fails every comparison.
    return value >= -2147483648.0 && value <= 2147483647.0
           && value == static_cast<double> (static_cast<int32_t> (value));
}
} // namespace

//==============================================================================
CompiledFormula::CompiledFormula (const char* text, FormulaContext* context) : owner (context)
{
    // message stays empty unless some step rejects the text.
    message[0] = 0;

    // A null text is read as empty, which the analysis rejects as "Please enter a formula".
    const std::string_view whole (text != nullptr ? text : "");
    if (whole.size() > static_cast<size_t> (maxTextLength))
    {
        reject (tooLongMessage);
        return;
    }

    auto rootNode = std::make_unique<FormulaNode>();
    // Analysing the whole text appends every descendant to parsed first; the root node itself is
    // appended only afterwards, so it gets the highest index.
    resultFlags = analyse (whole, rootFunction, *rootNode);
    if (resultFlags == 0)
        return;

    const int rootIndex = append (std::move (rootNode));
    // A formula whose whole value is stepped, such as vel alone, gets a final smoothing node;
    // appended last, it becomes the node at nodeCount - 1 and rootFunction now evaluates it.
    if (parsed[static_cast<size_t> (rootIndex)]->smoothPolicy == smoothPolicyStepped)
    {
        auto smoothing = std::make_unique<FormulaNode>();
        smoothing->leftIndex = rootIndex;
        smoothing->leftFunction = rootFunction;
        rootFunction = smooth_operator;
        append (std::move (smoothing));
    }

    // The nodes move into one contiguous array in their parsed order, so every index stored in a
    // node still names the same node; parsed then holds only emptied objects and is cleared.
    nodes = std::make_unique<FormulaNode[]> (parsed.size());
    nodeCount = static_cast<int> (parsed.size());
    for (int i = 0; i < nodeCount; ++i)
    {
        nodes[i] = std::move (*parsed[static_cast<size_t> (i)]);
        nodes[i].context = context;
    }
    parsed.clear();
    // Repeats must be found first: the grouping of sines and cosines skips nodes marked sameAs and
    // groups operands by the classes findRepeatedNodes returns.
    const EvaluationOrder order = evaluationOrder();
    findAngleMultiples (order, findRepeatedNodes (order));
}

CompiledFormula::EvaluationOrder CompiledFormula::evaluationOrder() const
{
    const auto count = static_cast<size_t> (nodeCount);
    EvaluationOrder order;
    order.functions.assign (count, nullptr);
    // A node's evaluation function lives in its parent's left or right slot, not in the node; this
    // collects it for each index, the root's coming from rootFunction.
    order.functions[count - 1] = rootFunction;
    for (size_t j = 0; j < count; ++j)
    {
        if (nodes[j].leftFunction != nullptr)
            order.functions[static_cast<size_t> (nodes[j].leftIndex)] = nodes[j].leftFunction;
        if (nodes[j].rightFunction != nullptr)
            order.functions[static_cast<size_t> (nodes[j].rightIndex)] = nodes[j].rightFunction;
    }

    // The left operand's subtree, the right one's, then the node (smoothing
    // inserted during the analysis can put a node's index after its
    // sibling's).
    order.finished.reserve (count);
    // Iterative post-order: a node is pushed back marked done before its children, and the right
    // child before the left, so the left subtree is popped and finished first. Children always
    // finish before their parent, which findRepeatedNodes relies on.
    std::vector<std::pair<int, bool>> stack { { nodeCount - 1, false } };
    while (! stack.empty())
    {
        const auto [i, childrenDone] = stack.back();
        stack.pop_back();
        const FormulaNode& node = nodes[i];
        if (childrenDone)
        {
            order.finished.push_back (i);
            continue;
        }
        stack.push_back ({ i, true });
        if (node.rightFunction != nullptr)
            stack.push_back ({ node.rightIndex, false });
        if (node.leftFunction != nullptr)
            stack.push_back ({ node.leftIndex, false });
    }
    return order;
}

std::vector<int> CompiledFormula::findRepeatedNodes (const EvaluationOrder& order)
{
    // Nodes with the same function, index, constant and operands compute the
    // same values; the first one evaluation finishes stands for the others.
    // A literal keeps its own block, which holds it throughout: it only
    // lends its class, so that its parents can be found equal.
    const auto count = static_cast<size_t> (nodeCount);
    using Key = std::tuple<EvaluationFunction, int32_t, uint64_t, int, int>;
    // firstOfKey maps each key to the first node finished with it; that node's index is the class
    // of every node with the key.
    std::map<Key, int> firstOfKey;
    std::vector<int> classOf (count, -1);
    // Nodes whose function does not depend on its operands alone get class numbers from nodeCount
    // upwards, which no node index can equal, so they never match anything.
    int fresh = nodeCount;
    for (const int i : order.finished)
    {
        const FormulaNode& node = nodes[i];
        const auto function = order.functions[static_cast<size_t> (i)];
        if (! dependsOnOperandsAlone (function))
        {
            classOf[static_cast<size_t> (i)] = fresh++;
            continue;
        }
        // The constant is compared by its bits, so 0.0 and -0.0 are different keys.
        uint64_t constantBits = 0;
        std::memcpy (&constantBits, &node.constant, sizeof (constantBits));
        const Key key { function, node.index, constantBits,
                        node.leftFunction != nullptr ? classOf[static_cast<size_t> (node.leftIndex)] : -1,
                        node.rightFunction != nullptr ? classOf[static_cast<size_t> (node.rightIndex)] : -1 };
        // For two copies of one subtree the leaves match first, and each parent then matches too
        // because its operands' classes are equal. A repeat takes the first's class, so a later
        // parent of it can match as well.
        const auto [first, isNew] = firstOfKey.try_emplace (key, i);
        classOf[static_cast<size_t> (i)] = first->second;
        if (! isNew && function != floatFuncAnal)
            nodes[i].sameAs = first->second;
    }
    return classOf;
}

void CompiledFormula::findAngleMultiples (const EvaluationOrder& order, const std::vector<int>& classOf)
{
    // repeated marks every node some other node points to with sameAs; such a product must stay
    // evaluated, so it is never split into a multiple and an operand.
    std::vector<bool> repeated (static_cast<size_t> (nodeCount), false);
    for (int i = 0; i < nodeCount; ++i)
        if (nodes[i].sameAs >= 0)
            repeated[static_cast<size_t> (nodes[i].sameAs)] = true;

    // Every sine and cosine evaluated in its own right, as k times an
    // operand: k * x or x * k for a whole k from 2 to maxMultiple, else 1
    // times its operand itself. A product that others repeat is kept as the
    // operand, since the group leaves its operands unevaluated.
    struct Member
    {
        int node;
        int multiple;
        bool cosine;
        int32_t operand;
        EvaluationFunction operandFunction;
    };
    std::map<int, std::vector<Member>> membersOfOperand; // by the operand's class
    for (const int i : order.finished)
    {
        const auto function = order.functions[static_cast<size_t> (i)];
        const FormulaNode& node = nodes[i];
        // Only sines and cosines not marked as repeats become members; repeats already read the
        // first's values.
        if ((function != sinAnal && function != cosAnal) || node.sameAs >= 0)
            continue;
        // By default the member is 1 times its operand. sin(3 * VCO1) becomes multiple 3 with
        // operand VCO1; with two whole factors, as in 2 * 3, the left one is taken as the
        // multiple.
        Member member { i, 1, function == cosAnal, node.leftIndex, node.leftFunction };
        const FormulaNode& product = nodes[node.leftIndex];
        if (node.leftFunction == timesFuncAnal && ! repeated[static_cast<size_t> (node.leftIndex)])
        {
            const auto wholeMultiple = [] (const FormulaNode& factor, EvaluationFunction factorFunction)
            {
                return factorFunction == floatFuncAnal && factor.constant >= 2.0
                       && factor.constant <= AngleMultiples::maxMultiple
                       && factor.constant == static_cast<double> (static_cast<int> (factor.constant));
            };
            if (wholeMultiple (nodes[product.leftIndex], product.leftFunction))
                member = { i, static_cast<int> (nodes[product.leftIndex].constant), member.cosine, product.rightIndex,
                           product.rightFunction };
            else if (wholeMultiple (nodes[product.rightIndex], product.rightFunction))
                member = { i, static_cast<int> (nodes[product.rightIndex].constant), member.cosine, product.leftIndex,
                           product.leftFunction };
        }
        // Members are grouped by the operand's class, so equal operands written in different
        // places share one group, and within a group they stay in evaluation order.
        membersOfOperand[classOf[static_cast<size_t> (member.operand)]].push_back (member);
    }

    // A group pays one sine and one cosine, then a product and a difference
    // per multiple up to the highest of each kind; a sine or cosine costs
    // about as much as costOfOneSine of those steps.
    constexpr int costOfOneSine = 5;
    std::vector<AngleMultiples> groups;
    for (const auto& [operandClass, members] : membersOfOperand)
    {
        AngleMultiples group;
        int grouped = 0, highestSine = 0, highestCosine = 0;
        for (const Member& member : members)
        {
            int32_t& place = (member.cosine ? group.cosineNodes : group.sineNodes)[member.multiple - 1];
            if (place >= 0)
                continue; // x * 2 after 2 * x: evaluated on its own
            place = member.node;
            ++grouped;
            (member.cosine ? highestCosine : highestSine) =
                std::max (member.multiple, member.cosine ? highestCosine : highestSine);
        }
        // Worked example: sin(x), sin(2 * x) and sin(3 * x) give grouped 3 and highestSine 3, so
        // steps = 10 + 2 + 0 = 12 < 15 and they form a group. sin(x) with cos(x) gives 10, not
        // below 10, and a single member (10 against 5) is never grouped.
        const int steps = 2 * costOfOneSine + std::max (highestSine - 1, 0) + std::max (highestCosine - 1, 0);
        if (steps >= grouped * costOfOneSine)
            continue;
        // The first member in evaluation order computes the whole group; it is always placed,
        // since the group starts empty.
        group.firstNode = members.front().node;
        group.operand = members.front().operand;
        group.operandFunction = members.front().operandFunction;
        groups.push_back (group);
    }

    // The groups are moved into angleMultiples before their addresses are taken; the pointers
    // stored in the nodes stay valid only while that vector is not resized.
    angleMultiples = std::move (groups);
    for (const AngleMultiples& group : angleMultiples)
        for (int k = 0; k < AngleMultiples::maxMultiple; ++k)
            for (const int32_t member : { group.sineNodes[k], group.cosineNodes[k] })
                if (member >= 0)
                    nodes[member].angleMultiples = &group;
}

void CompiledFormula::pointRepeatedNodesAtTheirFirst() noexcept
{
    // Repeats evaluate nothing of their own and read the first's buffer, so this must follow any
    // step that sets values.
    for (int i = 0; i < nodeCount; ++i)
        if (nodes[i].sameAs >= 0)
            nodes[i].values = nodes[nodes[i].sameAs].values;
}

CompiledFormula::~CompiledFormula() = default;

void CompiledFormula::allocateBlocks (int blockSize)
{
    // Each node's allocator gets the owner, the node and the block size; repeats are pointed at
    // their firsts only after every allocator has run.
    for (int i = 0; i < nodeCount; ++i)
        nodes[i].allocator (owner, &nodes[i], blockSize);
    pointRepeatedNodesAtTheirFirst();
    allocated = true;
}

const double* CompiledFormula::evaluate (int first, int end)
{
    // The root is always the node at nodeCount - 1, and its function is called with the whole
    // nodes array; the result is read from the root's values.
    rootFunction (owner, nodeCount - 1, nodes.get(), 0, first, end);
    spreadUniformValues (nodes.get(), nodeCount - 1, first, end);
    return nodes[nodeCount - 1].values;
}

void CompiledFormula::reattachExpressionNodes()
{
    // Only Y nodes carry exprAllocate; each is attached again with a block size of 0, after which
    // repeats are pointed again in case a Y node's values changed.
    for (int i = 0; i < nodeCount; ++i)
        if (nodes[i].allocator == exprAllocate)
            exprAllocate (owner, &nodes[i], 0);
    pointRepeatedNodesAtTheirFirst();
}

EvaluationFunction CompiledFormula::functionOfNode (int i) const noexcept
{
    if (i == nodeCount - 1)
        return rootFunction;

    // Children are always appended before their parent, so only higher indices are searched; the
    // first node naming i as an operand holds its function, and nullptr comes back when none does.
    for (int j = i + 1; j < nodeCount; ++j)
    {
        if (nodes[j].leftFunction != nullptr && nodes[j].leftIndex == i)
            return nodes[j].leftFunction;
        if (nodes[j].rightFunction != nullptr && nodes[j].rightIndex == i)
            return nodes[j].rightFunction;
    }
    return nullptr;
}

//==============================================================================
int CompiledFormula::reject (const char* text)
{
    // Writes a bounded copy of the text and returns 0, the flags value meaning rejected, so
    // callers can return reject (...) directly.
    std::snprintf (message, sizeof (message), "%s", text);
    return 0;
}

int CompiledFormula::rejectNotRecognized (std::string_view text)
{
    // The precision argument bounds the copy because a string_view need not end in a null byte.
    std::snprintf (message, sizeof (message), "syntax error : \"%.*s\" not recognized", static_cast<int> (text.size()),
                   text.data());
    return 0;
}

int CompiledFormula::append (std::unique_ptr<FormulaNode> node)
{
    parsed.push_back (std::move (node));
    return static_cast<int> (parsed.size()) - 1;
}

int CompiledFormula::analyseOperand (std::string_view text, EvaluationFunction& function, int32_t& index,
                                     const char* s1Message, const FormulaNode*& node)
{
    auto operand = std::make_unique<FormulaNode>();
    const int flags = analyse (text, function, *operand);
    if (flags == 0)
        return 0;
    // When s1Message is given, an S1-valued operand is rejected with it.
    if (s1Message != nullptr && (flags & flagS1) != 0)
        return reject (s1Message);
    // The pointer stays valid after the move into parsed, since the node is a separate heap
    // object.
    node = operand.get();
    index = append (std::move (operand));
    return flags;
}

bool CompiledFormula::analyseOperands (std::string_view leftText, std::string_view rightText, const char* s1Message,
                                       FormulaNode& target, Operands& operands)
{
    const FormulaNode* left = nullptr;
    operands.leftFlags = analyseOperand (leftText, target.leftFunction, target.leftIndex, s1Message, left);
    if (operands.leftFlags == 0)
        return false;
    // The left child's policy is kept here; the right child is reached through operands.right.
    operands.leftPolicy = left->smoothPolicy;

    operands.rightFlags =
        analyseOperand (rightText, target.rightFunction, target.rightIndex, s1Message, operands.right);
    return operands.rightFlags != 0;
}

int CompiledFormula::analyse (std::string_view text, EvaluationFunction& slot, FormulaNode& target)
{
    // Each nested operand or parenthesis adds one level, and the level is restored on return
    // whether the step succeeded or not, so recursion never goes past maxDepth.
    if (depth >= maxDepth)
        return reject (tooDeepMessage);

    ++depth;
    const int flags = analyseInto (text, slot, target);
    --depth;
    return flags;
}

int CompiledFormula::analyseInto (std::string_view text, EvaluationFunction& slot, FormulaNode& target)
{
    if (! text.empty())
    {
        // Operators are sought loosest first, so a + b * c splits at + and the product becomes the
        // right operand; only operators at depth 0 count, so parentheses override this order.
        const size_t p = lastOperatorAtDepthZero (text, '+', '-');
        if (p != std::string_view::npos)
            return analyseAdditive (text, p, slot, target);
    }

    {
        const size_t p = lastOperatorAtDepthZero (text, '*', '/');
        if (p != std::string_view::npos)
            return analyseMultiplicative (text, p, slot, target);
    }

    {
        const size_t p = lastOperatorAtDepthZero (text, '^', '^');
        if (p != std::string_view::npos)
            return analysePower (text, p, slot, target);
    }

    const size_t a = text.find_first_not_of (' ');
    if (a == std::string_view::npos)
        return reject ("Please enter a formula");

    const size_t b = text.find_last_not_of (' ');
    // Reached only when no operator lies at depth 0, so a text wrapped in one pair of parentheses
    // is analysed again without them.
    if (a < b && text[a] == '(' && text[b] == ')')
        return analyse (text.substr (a + 1, b - a - 1), slot, target);

    // The name is analysed from its first non-blank character; text is kept whole for error
    // messages.
    return analyseName (text, text.substr (a), slot, target);
}

int CompiledFormula::analyseAdditive (std::string_view text, size_t p, EvaluationFunction& slot, FormulaNode& target)
{
    std::string_view leftText = text.substr (0, p);
    // An empty left side turns a sign into a binary operator: -x is analysed as 0 - x.
    if (p == 0 || allBlank (leftText))
        leftText = "0";

    Operands operands;
    if (! analyseOperands (leftText, text.substr (p + 1), nullptr, target, operands))
        return 0;
    const int a = operands.leftFlags, b = operands.rightFlags;

    const bool plus = text[p] == '+';
    slot = plus ? plusFuncAnal : minusFuncAnal;
    insertSmoothingIfNeeded (target, operands.leftPolicy, *operands.right, parsed);

    // A sum or difference is S1 or high-frequency when either side is, integer only when both are.
    // For +, two non-negative sides give a non-negative result, positive when either is positive:
    // 0 + 2 is positive or null and positive.
    int flags = flagOk | ((a | b) & (flagS1 | flagHighFreq)) | (a & b & flagInteger);
    if (plus && (a & b & flagPositiveOrNull) != 0)
        flags |= flagPositiveOrNull | ((a | b) & flagPositive);
    return flags;
}

int CompiledFormula::analyseMultiplicative (std::string_view text, size_t p, EvaluationFunction& slot,
                                            FormulaNode& target)
{
    Operands operands;
    if (! analyseOperands (text.substr (0, p), text.substr (p + 1), nullptr, target, operands))
        return 0;
    const int a = operands.leftFlags, b = operands.rightFlags;

    if (text[p] == '*')
    {
        // An S1 value may only be multiplied by an integer: LFO * 2 is accepted, LFO * 0.5 is
        // rejected.
        if (((a & flagS1) != 0 && (b & flagInteger) == 0) || ((a & flagInteger) == 0 && (b & flagS1) != 0))
            return reject ("syntax error : cannot multiplicate S1 valued numbers with non integer number");

        // The high-frequency product is chosen only when both factors are high-frequency.
        slot = (a & b & flagHighFreq) != 0 ? timesFuncHFAnal : timesFuncAnal;
        insertSmoothingIfNeeded (target, operands.leftPolicy, *operands.right, parsed);
        return flagOk | (a & b & (flagInteger | flagPositiveOrNull | flagPositive))
               | ((a | b) & (flagS1 | flagHighFreq));
    }

    if ((a & flagS1) != 0)
        return reject ("syntax error : cannot divide S1 valued numbers");
    // Only an operand flagged positive may be a divisor: x / 2 and x / f pass, x / t1 is rejected
    // since t1 carries no flags.
    if ((b & flagPositive) == 0)
        return reject ("syntax error : Sorry, can only divide by positive real numbers");

    slot = divideFuncAnal;
    insertSmoothingIfNeeded (target, operands.leftPolicy, *operands.right, parsed);
    // A quotient keeps only the numerator's high-frequency flag; it is marked neither integer nor
    // positive.
    return flagOk | (a & flagHighFreq);
}

int CompiledFormula::analysePower (std::string_view text, size_t p, EvaluationFunction& slot, FormulaNode& target)
{
    constexpr const char* s1Power = "syntax error : cannot power with S1 valued number";

    Operands operands;
    // Neither base nor exponent may be S1. Since the last ^ is the split, a ^ b ^ c is read as (a
    // ^ b) ^ c.
    if (! analyseOperands (text.substr (0, p), text.substr (p + 1), s1Power, target, operands))
        return 0;
    const int a = operands.leftFlags, b = operands.rightFlags;

    slot = powFuncAnal;
    insertSmoothingIfNeeded (target, operands.leftPolicy, *operands.right, parsed);
    return flagOk | ((a | b) & flagHighFreq);
}

//==============================================================================
bool CompiledFormula::argumentOfCall (std::string_view afterName, std::string_view& argument)
{
    // Blanks may stand between a name and its parentheses, as in sin (x); the argument is
    // everything between the first '(' and the last ')'.
    const size_t open = afterName.find_first_not_of (' ');
    if (open == std::string_view::npos || afterName[open] != '(')
    {
        reject ("open parenthesis missing");
        return false;
    }

    const size_t close = afterName.find_last_not_of (' ');
    // close == open covers a lone '(' that is itself the last non-blank.
    if (close == open || afterName[close] != ')')
    {
        reject ("close parenthesis missing");
        return false;
    }

    argument = afterName.substr (open + 1, close - open - 1);
    return true;
}

int CompiledFormula::analyseName (std::string_view text, std::string_view word, EvaluationFunction& slot,
                                  FormulaNode& target)
{
    // Names are tried by prefix in this order and the first list that matches decides: sinus
    // reaches the sin branch and then fails on its missing parenthesis.
    for (int which = 0; which < 2; ++which)
        if (startsWith (word, which == 0 ? "min" : "max"))
            return analyseBinaryFunction (word, which, slot, target);

    for (int which = 0; which < 6; ++which)
        if (startsWith (word, unaireFuncList[which]))
            return analyseUnaryFunction (word, which, slot, target);

    for (int which = 0; which < 11; ++which)
    {
        if (! startsWith (word, zeroaireFuncList[which]))
            continue;

        // A name without parameters must be followed by blanks only, so vel2 is rejected as not
        // recognized.
        if (! allBlank (word.substr (std::strlen (zeroaireFuncList[which]))))
            return rejectNotRecognized (text);

        slot = zeroairePointeurAnalList[which];
        target.allocator = zeroaireBufferAllocator[which];
        target.smoothPolicy = zeroaireFuncSmoothPolicyList[which];
        return flagOk | zeroaireFuncFlagList[which];
    }

    for (int which = 0; which < 2; ++which)
        if (startsWith (word, unaireIndexedFuncList[which]))
            return analyseIndexedFunction (word, which, slot, target);

    for (int which = 0; which < 5; ++which)
    {
        if (! startsWith (word, zeroaireIndexedFuncList[which]))
            continue;

        const size_t digitAt = std::strlen (zeroaireIndexedFuncList[which]);
        // One digit 1 to 9 gives index 0 to 8: ENV3 has index 2, ENV0 is rejected, and VCO12 fails
        // as not recognized because of the trailing 2.
        if (digitAt >= word.size() || word[digitAt] < '1' || word[digitAt] > '9')
            return reject (digitExpected);
        if (! allBlank (word.substr (digitAt + 1)))
            return rejectNotRecognized (text);

        slot = zeroaireIndexedPointeurAnalList[which];
        target.allocator = zeroaireIndexedBufferAllocator[which];
        target.index = word[digitAt] - '1';
        target.smoothPolicy = zeroaireIndexedSmoothPolicyList[which];
        // The result flags come from the type function for this name and index.
        return flagOk | zeroaireIndexedListTypeResultedFunc[which](owner, target.index);
    }

    // Anything no name list claims is read as a number.
    return analyseNumber (text, slot, target);
}

int CompiledFormula::analyseBinaryFunction (std::string_view word, int which, EvaluationFunction& slot,
                                            FormulaNode& target)
{
    constexpr const char* s1Argument = "binary function doesn't accept S1 valued number";

    std::string_view inside;
    // Both min and max are three letters long.
    if (! argumentOfCall (word.substr (3), inside))
        return 0;

    size_t comma = std::string_view::npos;
    int level = 0;
    // The first comma at depth 0 separates the arguments, so in max(min(a, b), c) the comma inside
    // min is skipped.
    for (size_t i = 0; i < inside.size() && comma == std::string_view::npos; ++i)
    {
        if (inside[i] == '(')
            ++level;
        else if (inside[i] == ')')
            --level;
        else if (inside[i] == ',' && level == 0)
            comma = i;
    }
    if (comma == std::string_view::npos)
        return reject ("coma parenthesis missing");

    slot = binairePointeurAnalList[which];

    Operands operands;
    if (! analyseOperands (inside.substr (0, comma), inside.substr (comma + 1), s1Argument, target, operands))
        return 0;
    const int a = operands.leftFlags, b = operands.rightFlags;

    insertSmoothingIfNeeded (target, operands.leftPolicy, *operands.right, parsed);
    // Integer only when both arguments are, high-frequency when either is; no sign flags survive.
    return flagOk | (a & b & flagInteger) | ((a | b) & flagHighFreq);
}

int CompiledFormula::analyseUnaryFunction (std::string_view word, int which, EvaluationFunction& slot,
                                           FormulaNode& target)
{
    const char* name = unaireFuncList[which];

    std::string_view argument;
    if (! argumentOfCall (word.substr (std::strlen (name)), argument))
        return 0;

    slot = unairePointeurAnalList[which];

    auto child = std::make_unique<FormulaNode>();
    const int a = analyse (argument, target.leftFunction, *child);
    if (a == 0)
        return 0;

    // These positions must follow the order of unaireFuncList.
    const bool acceptsS1 = which == 0 || which == 3 || which == 4; // dec, cos, sin
    if ((a & flagS1) != 0 && ! acceptsS1)
    {
        std::snprintf (message, sizeof (message), "syntax error : %s(.) doesn't accept S1 valued number", name);
        return 0;
    }

    // The function node takes its argument's smoothing policy, and the argument is appended only
    // once it has passed, after its own descendants.
    target.smoothPolicy = child->smoothPolicy;
    target.leftIndex = append (std::move (child));
    // Keeps the argument's high-frequency bit and adds the function's own flag, such as S1 for
    // dec.
    return flagOk | (a & flagHighFreq) | unaireFuncFlagList[which];
}

int CompiledFormula::analyseIndexedFunction (std::string_view word, int which, EvaluationFunction& slot,
                                             FormulaNode& target)
{
    const size_t digitAt = std::strlen (unaireIndexedFuncList[which]);
    // The digit must come directly after the name: WAVE2(x) has index 1, while WAVE(x) or WAVE
    // 2(x) is rejected.
    if (digitAt >= word.size() || word[digitAt] < '1' || word[digitAt] > '9')
        return reject (digitExpected);

    slot = unaireIndexedPointeurAnalList[which];
    target.index = word[digitAt] - '1';

    std::string_view argument;
    if (! argumentOfCall (word.substr (digitAt + 1), argument))
        return 0;

    auto child = std::make_unique<FormulaNode>();
    const int a = analyse (argument, target.leftFunction, *child);
    if (a == 0)
        return 0;

    // Only G refuses an S1 argument; WAVE accepts one.
    if (which == 1 && (a & flagS1) != 0)
    {
        std::snprintf (message, sizeof (message), "%s%d() doesn't accept S1 valued number", "G", target.index + 1);
        return 0;
    }

    target.smoothPolicy = child->smoothPolicy;
    target.leftIndex = append (std::move (child));
    return flagOk | (a & flagHighFreq);
}

int CompiledFormula::analyseNumber (std::string_view text, EvaluationFunction& slot, FormulaNode& target)
{
    double value = 0.0;
    if (! readNumberPrefix (text, value))
        return rejectNotRecognized (text);

    // A value of 0 means either a written zero or no number at all, so the text may then hold only
    // zeros, points and blanks: 0.00 is accepted, abc is rejected.
    if (value == 0.0)
        for (char c : text)
            if (c != ' ' && c != '.' && c != '0')
                return rejectNotRecognized (text);

    slot = floatFuncAnal;
    target.allocator = floatAllocate;
    target.constant = value;
    // A literal is neutral, so in insertSmoothingIfNeeded it takes on its partner's policy and is
    // never wrapped in smoothing itself.
    target.smoothPolicy = smoothPolicyNeutral;

    // No sign is read here, so a literal is never negative: 3 is integer, positive or null and
    // positive; 0 is integer and positive or null; 2.5 is positive or null and positive.
    int flags = flagOk;
    if (isWholeInt32 (value))
        flags |= flagInteger;
    if (value >= 0.0)
        flags |= flagPositiveOrNull;
    if (value > 0.0)
        flags |= flagPositive;
    return flags;
}
} // namespace fondline
