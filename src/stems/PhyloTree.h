// src/stems/PhyloTree.h
#pragma once
#include <string>
#include <vector>

class MAFAlignment;  // used by reference only

// A phylogenetic tree over assembly names: read from and written as Newick, or built by
// neighbour joining. Nodes are numbered in preorder, the root is node 0, so every child has a
// larger number than its parent and a walk from the last node to the first visits children
// before parents. A root with three children stands for an unrooted tree.
class PhyloTree {
public:
    struct Node {
        std::string name;        // assembly name of a leaf; an internal label is kept as read
        double length = 0.0;     // branch length to the parent
        bool hasLength = false;  // whether the text gave one
        int parent = -1;         // -1 for the root
        std::vector<int> children;
    };

    // Why text is not a tree the tool can use, naming the 0-based character position; empty
    // when it is one, and tree then holds it. Accepted: unquoted labels, optional ":length"
    // after any node, blanks and line ends between tokens, a closing ';'. Refused: an empty
    // text, unbalanced brackets, a missing or early ';', a leaf without a name, a node with a
    // single child, a repeated leaf name, a length that is not a number, quotes and comments.
    static std::string parseNewick(const std::string& text, PhyloTree& tree);
    // The tree of a Newick file; a file that cannot be read or parsed ends the run through
    // ERROR with "Error reading tree file PATH: " and the reason.
    static PhyloTree readNewickFile(const std::string& path);
    // Neighbour joining on a symmetric distance matrix (names[i] labels row i). Ties go to the
    // lowest pair of indices, so the tree depends on the matrix alone; negative branch lengths
    // are set to 0. One name gives a single leaf, two names a root with two leaves, more an
    // unrooted tree (a root with three children).
    static PhyloTree neighborJoining(const std::vector<std::string>& names,
                                     const std::vector<std::vector<double> >& distances);

    // Newick text ending in ';'; lengths as a stream writes doubles by default.
    std::string toNewick() const;
    const std::vector<Node>& getNodes() const { return nodes; }
    // Leaf names in node order.
    std::vector<std::string> getLeafNames() const;

private:
    std::vector<Node> nodes;

    // Renumbers the nodes in preorder from root.
    void renumberFrom(int root);
    void writeNode(std::string& text, int node) const;
};

// Jukes-Cantor distances, d = -3/4 ln(1 - 4/3 p), between the rows of every pair of the given
// assemblies, where p is the share of differing letters over the columns in which both rows hold
// one of A, C, G, T, U (either case; U taken as T). p of 0.75 or more, where the formula has no
// value, gives JUKES_CANTOR_MAX; a pair without any such column gets the largest distance found
// for another pair (1 when none has one).
std::vector<std::vector<double> > computeSubstitutionDistances(
    const MAFAlignment& alignment, const std::vector<std::string>& assemblies);

const double JUKES_CANTOR_MAX = 10.0;
