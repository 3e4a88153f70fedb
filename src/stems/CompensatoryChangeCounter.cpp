// src/stems/CompensatoryChangeCounter.cpp
#include "stems/CompensatoryChangeCounter.h"

#include <algorithm>

#include "align/MAFAlignment.h"
#include "util/Nucleotides.h"

namespace {

// One bit for each of the 16 pair states. Intersecting with the full set changes nothing, so an
// unknown leaf agrees with whatever its siblings hold and forces no state change by itself.
const uint16_t ALL_STATES = 0xFFFF;

// On an empty set the builtin's result is undefined.
int lowestState(uint16_t set) {  // set is never empty
    return __builtin_ctz(set);
}

// A leaf's set for letter codes x and y: unknown (every state) when either is not a base.
uint16_t leafSet(int x, int y) {
    // C at i and G at j give 4 * 1 + 2 = 6, so the set is 1 << 6 = 0x40.
    return x < 0 || y < 0 ? ALL_STATES : static_cast<uint16_t>(1u << (4 * x + y));
}

}  // namespace

CompensatoryChangeCounter::CompensatoryChangeCounter(const PhyloTree& tree, bool guPairs)
    : nodes(tree.getNodes()) {
    for (size_t v = 0; v < nodes.size(); ++v) {
        if (!nodes[v].children.empty()) continue;
        leafNode.push_back(static_cast<int>(v));
        leafNames.push_back(nodes[v].name);
    }
    // Walks the indices downwards so that inner lists children before their parents. This relies
    // on each parent having a lower index than its children, with the root at 0; addStates() needs
    // the same order.
    for (size_t v = nodes.size(); v-- > 0;) {
        const std::vector<int>& children = nodes[v].children;
        if (children.empty()) continue;
        // A node with one child gets second = -1, which is never read, because twoChildren is
        // false and sends it through the general rule.
        inner.push_back({static_cast<int>(v), children[0], children.size() > 1 ? children[1] : -1,
                         children.size() == 2});
    }
    parentOf.resize(nodes.size());
    for (size_t v = 0; v < nodes.size(); ++v) parentOf[v] = nodes[v].parent;
    branchOf.resize(nodes.size());
    for (size_t v = 0; v < nodes.size(); ++v) branchOf[v] = static_cast<int>(v);
    if (!nodes.empty() && nodes[0].children.size() == 2)
        branchOf[nodes[0].children[1]] = nodes[0].children[0];
    // Codes A 0, C 1, G 2, T 3: a pair is complementary when the codes add up to 3 (A-T, C-G),
    // and G-T / T-G with guPairs.
    complementary.assign(16, 0);
    // The sum 5 is reached only by G-T and T-G (2 + 3). Without guPairs the complementary states
    // are 3, 6, 9 and 12, so pairStates becomes 0x1248.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            complementary[4 * x + y] = x + y == 3 || (guPairs && x + y == 5);
    for (int s = 0; s < 16; ++s)
        if (complementary[s]) pairStates |= static_cast<StateSet>(1u << s);
    size_t childrenMax = 0;
    for (const PhyloTree::Node& node : nodes)
        childrenMax = std::max(childrenMax, node.children.size());
    atLeast.assign(childrenMax + 1, 0);
    // Every state is in at least zero children. This entry stays fixed, as it lets the first child
    // enter its states into atLeast[1].
    atLeast[0] = ALL_STATES;
    sets.resize(nodes.size());
    states.resize(nodes.size());
    changedBranches.assign(nodes.size(), 0);
}

void CompensatoryChangeCounter::setAlignment(const MAFAlignment& source) {
    alignment = &source;
    lastBlockI = lastBlockJ = 0;
    leafText.assign(source.size() * leafNames.size(), nullptr);
    for (size_t b = 0; b < source.size(); ++b) {
        const SimpleSequenceAlignment& block = source[b];
        for (size_t k = 0; k < leafNames.size(); ++k) {
            const unsigned int row = source.getAssemblyRowId(static_cast<int>(b), leafNames[k]);
            // A row number outside the block leaves nullptr, which addBlockColumnPair() turns into
            // an unknown leaf.
            if (row < block.size())
                leafText[b * leafNames.size() + k] = block.getSequences()[row].data();
        }
    }
}

// On entry block is a hint, on return the answer. With starts 0, 100, 250 and hint 1, column 120
// lies in 100 ... 249 and gives 20 without a search. The last block ends at the total length.
void CompensatoryChangeCounter::locate(int col, int& block, int& column) const {
    const Vec<int>& starts = alignment->getColStarts();
    const int blocks = static_cast<int>(starts.size());
    if (block >= 0 && block < blocks && col >= starts[block] &&
        col < (block + 1 < blocks ? starts[block + 1] : alignment->getTotalLength())) {
        column = col - starts[block];
        return;
    }
    alignment->findAlignmentIdColumnId(col, &block, &column);
}

void CompensatoryChangeCounter::addColumnPair(int i, int j) {
    int columnI = 0, columnJ = 0;
    // Each side keeps its own hint, so a stem whose sides lie in different blocks does not lose
    // both at every pair.
    locate(i, lastBlockI, columnI);
    locate(j, lastBlockJ, columnJ);
    addBlockColumnPair(lastBlockI, columnI, lastBlockJ, columnJ);
}

void CompensatoryChangeCounter::addBlockColumnPair(int blockI, int columnI, int blockJ,
                                                   int columnJ) {
    // Without nodes there is no root state for addStates() to set.
    if (nodes.empty()) return;
    const size_t leaves = leafNode.size();
    const char* const* textI = leafText.data() + static_cast<size_t>(blockI) * leaves;
    const char* const* textJ = leafText.data() + static_cast<size_t>(blockJ) * leaves;
    for (size_t k = 0; k < leaves; ++k) {
        const int x = textI[k] != nullptr ? nucleotideCode(textI[k][columnI]) : -1;
        const int y = textJ[k] != nullptr ? nucleotideCode(textJ[k][columnJ]) : -1;
        sets[leafNode[k]] = leafSet(x, y);
    }
    addStates();
}

void CompensatoryChangeCounter::addLetters(const std::string& i, const std::string& j) {
    if (nodes.empty()) return;
    for (size_t k = 0; k < leafNode.size(); ++k) {
        // Leaves beyond the end of a short string count as unknown.
        const int x = k < i.size() ? nucleotideCode(i[k]) : -1;
        const int y = k < j.size() ? nucleotideCode(j[k]) : -1;
        sets[leafNode[k]] = leafSet(x, y);
    }
    addStates();
}

int CompensatoryChangeCounter::pickState(StateSet set) const {
    return lowestState((set & pairStates) != 0 ? set & pairStates : set);
}

void CompensatoryChangeCounter::addStates() {
    for (const Inner& n : inner) {
        if (n.twoChildren) {  // Fitch's rule, the common case, without the counting
            const StateSet both = sets[n.first] & sets[n.second];
            // Leaves A-T {3} and G-C {9} share nothing, so the parent takes {3, 9} = 0x208.
            sets[n.node] = both != 0 ? both : sets[n.first] | sets[n.second];
            continue;
        }
        // Hartigan's rule: the states in the most children. atLeast[c] holds the states in at
        // least c of the children seen, counted bitwise for all 16 states at once.
        const std::vector<int>& children = nodes[n.node].children;
        std::fill(atLeast.begin() + 1, atLeast.end(), 0);
        size_t seen = 0;
        for (int child : children) {
            ++seen;
            // Runs downwards so that atLeast[c - 1] does not yet include this child, which would
            // otherwise be counted twice. Children {3}, {3}, {9} give atLeast[1] = {3, 9} and
            // atLeast[2] = {3}, so the node takes {3}.
            for (size_t c = seen; c >= 1; --c) atLeast[c] |= atLeast[c - 1] & sets[child];
        }
        size_t most = seen;
        while (most > 0 && atLeast[most] == 0) --most;
        sets[n.node] = atLeast[most];
    }
    states[0] = pickState(sets[0]);
    // Going up in index, the parent's state is already fixed when its child is reached.
    for (size_t v = 1; v < nodes.size(); ++v) {
        const int parent = states[parentOf[v]];
        states[v] = sets[v] >> parent & 1 ? parent : pickState(sets[v]);
        // Both ends must pair: without guPairs, A-T to G-T to G-C over two branches counts
        // nothing, with guPairs it counts both.
        if (states[v] == parent || !complementary[parent] || !complementary[states[v]]) continue;
        const int branch = branchOf[v];
        // The flag keeps a branch from being listed twice when several pairs change on it.
        if (!changedBranches[branch]) changedList.push_back(branch);
        changedBranches[branch] = 1;
    }
}

int CompensatoryChangeCounter::finishCluster() {
    const int count = static_cast<int>(changedList.size());
    // Clears just the flags that were set, so the cost follows the changes and not the size of the
    // tree.
    for (int branch : changedList) changedBranches[branch] = 0;
    changedList.clear();
    return count;
}
