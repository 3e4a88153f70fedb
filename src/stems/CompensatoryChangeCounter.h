// src/stems/CompensatoryChangeCounter.h
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "stems/PhyloTree.h"

class MAFAlignment;  // used by reference only

// Counts the independent compensatory changes of a cluster of column pairs on a tree.
//
// Each column pair (i, j) gives every leaf a pair state, its letters at i and j (16 states, U
// read as T; a gap, another letter or a missing row leaves the leaf unknown: every state). Fitch
// parsimony over the 16 states (Hartigan's form where a node has more than two children) gives
// the fewest state changes; one most parsimonious reconstruction is fixed deterministically:
// the root takes, and a child that cannot keep its parent's state takes, the lowest state of
// its set, complementary pairs first. A branch carries a compensatory change when its two ends
// hold different complementary pairs (Watson-Crick, and G-U / U-G when guPairs). The count of a
// cluster is the number of branches on which at least one of its column pairs has such a
// change: a change on one lineage counts once however many species descend from it and however
// many pairs of the cluster change there. The two branches at a root of two children are one
// branch of the unrooted tree and count as one.
class CompensatoryChangeCounter {
public:
    CompensatoryChangeCounter(const PhyloTree& tree, bool guPairs);

    // Reads the leaves' letters from alignment (leaves matched to assemblies by name) for
    // addColumnPair; the alignment must outlive the calls.
    void setAlignment(const MAFAlignment& alignment);
    // Adds the pair of alignment columns i and j (column ids) to the current cluster.
    void addColumnPair(int i, int j);
    // The same for columns given as a block and a 0-based column within it, as a caller that
    // walks the blocks already knows them.
    void addBlockColumnPair(int blockI, int columnI, int blockJ, int columnJ);
    // Adds a pair given as letters, one per leaf in getLeafNames() order, to the current cluster.
    void addLetters(const std::string& lettersI, const std::string& lettersJ);
    // The count of the pairs added since the last call; starts the next cluster.
    int finishCluster();

    const std::vector<std::string>& getLeafNames() const { return leafNames; }

private:
    typedef uint16_t StateSet;  // bit 4 * x + y: letter codes x at column i, y at column j

    std::vector<PhyloTree::Node> nodes;
    std::vector<int> leafNode;  // node of each leaf, in getLeafNames() order
    // The nodes with children, children first, and the first two children of each: every
    // column pair runs over them, and most nodes have two.
    struct Inner {
        int node;
        int first;
        int second;
        bool twoChildren;
    };
    std::vector<Inner> inner;
    std::vector<int> parentOf;
    std::vector<std::string> leafNames;
    std::vector<int> branchOf;  // node -> branch id (the root's two branches share one)
    std::vector<char> complementary;  // per state
    StateSet pairStates = 0;          // the complementary states as a set
    const MAFAlignment* alignment = nullptr;
    // Per block, the text of each leaf's row (nullptr without one), leaves in a row per block.
    std::vector<const char*> leafText;
    // Scratch of one cluster, kept between calls: no allocation once warmed up.
    std::vector<StateSet> sets;
    std::vector<StateSet> atLeast;
    std::vector<int> states;
    std::vector<char> changedBranches;
    std::vector<int> changedList;
    // The blocks of the last pair's two columns: the pairs of a stem follow each other within
    // them, so most lookups need no search.
    int lastBlockI = 0, lastBlockJ = 0;

    // Counts the changes of one column pair whose leaf sets are in sets.
    void addStates();
    // The block of column col and its column there, trying block (the last answer) first.
    void locate(int col, int& block, int& column) const;
    int pickState(StateSet set) const;
};
