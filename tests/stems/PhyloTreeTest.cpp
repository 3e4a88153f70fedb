// tests/stems/PhyloTreeTest.cpp
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "align/MAFAlignment.h"
#include "stems/PhyloTree.h"

namespace {

// A bad text is recorded as a failure and the test goes on with whatever tree is left: the fatal
// ASSERT macros cannot be used in a function that returns a value.
PhyloTree parse(const std::string& text) {
    PhyloTree tree;
    const std::string problem = PhyloTree::parseNewick(text, tree);
    EXPECT_EQ(problem, "") << text;
    return tree;
}

// Path length between every two leaves, by leaf name.
std::map<std::string, std::map<std::string, double> > leafDistances(const PhyloTree& tree) {
    const std::vector<PhyloTree::Node>& nodes = tree.getNodes();
    std::map<std::string, std::map<std::string, double> > result;
    for (size_t a = 0; a < nodes.size(); ++a) {
        if (!nodes[a].children.empty()) continue;
        // Distance from a to every node: walk up, then down from each ancestor.
        std::vector<double> depth(nodes.size(), -1.0);
        // A node's length belongs to the edge above it, so it is added only after the node's own
        // depth is stored. In ((A:2,B:3):1,(C:1,D:4):2,(E:1,F:1):3); starting at A gives A 0, its
        // parent 2 and the root 3.
        double up = 0.0;
        for (int v = static_cast<int>(a); v >= 0; v = nodes[v].parent) {
            depth[v] = up;
            up += nodes[v].length;
        }
        // Nodes off the upward path still hold -1 and hang from a node already measured: in that
        // tree B becomes 2 + 3 = 5 and C becomes 3 + 2 + 1 = 6. The root needs no visit, as each
        // upward walk ends there.
        for (size_t v = 1; v < nodes.size(); ++v)  // preorder: a parent is set before its child
            if (depth[v] < 0.0) depth[v] = depth[nodes[v].parent] + nodes[v].length;
        for (size_t b = 0; b < nodes.size(); ++b)
            if (nodes[b].children.empty()) result[nodes[a].name][nodes[b].name] = depth[b];
    }
    return result;
}

}  // namespace

TEST(PhyloTree, NewickRoundTrip) {
    // Writing normalizes: white space goes, 2e-1 becomes 0.2, and a node read without a length is
    // written without one.
    struct Case { std::string text, written; } cases[] = {
        {"((A:0.1,B:0.2)ab:0.3,C:1,(D,E));", "((A:0.1,B:0.2)ab:0.3,C:1,(D,E));"},
        {" ( hg17 : 2e-1 ,\n panTro1,\r\n(mm7,rn3) ) ; \n", "(hg17:0.2,panTro1,(mm7,rn3));"},
        {"A;", "A;"},  // a single leaf
        {"(A,B);", "(A,B);"},
    };
    for (const Case& c : cases) {
        const PhyloTree tree = parse(c.text);
        EXPECT_EQ(tree.toNewick(), c.written) << c.text;
        EXPECT_EQ(parse(tree.toNewick()).toNewick(), c.written);  // written text reads back
    }
    // Leaves come in text order, and the inner label ab is not among them.
    const std::vector<std::string> leaves = parse(cases[0].text).getLeafNames();
    EXPECT_EQ(leaves, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST(PhyloTree, NodesArePreorderedChildrenAfterParents) {
    const PhyloTree tree = parse("(((A,B),C),(D,(E,F)));");
    const std::vector<PhyloTree::Node>& nodes = tree.getNodes();
    // Six leaves and five brackets. The check is fatal because the lines below index into the
    // nodes.
    ASSERT_EQ(nodes.size(), 11u);
    EXPECT_EQ(nodes[0].parent, -1);
    for (size_t v = 1; v < nodes.size(); ++v) EXPECT_LT(nodes[v].parent, static_cast<int>(v));
}

TEST(PhyloTree, MalformedNewickIsRefusedWithItsPosition) {
    // Lines and columns count from 1, and a text that ends too early is reported one past its last
    // character: (A,B) has five, so column 6. A bad length or a repeated name is reported where it
    // starts.
    struct Case { std::string text, problem; } cases[] = {
        {"", "line 1, column 1: the text holds no tree"},
        {"  \n ", "line 2, column 2: the text holds no tree"},
        {"(A,B)", "line 1, column 6: the tree does not end with ';'"},
        {"(A,B;", "line 1, column 5: ';' before every '(' is closed"},
        {"(A,B));", "line 1, column 6: ')' without an opening '('"},
        {"A,B;", "line 1, column 2: ',' outside of brackets"},
        {"(A,,B);", "line 1, column 4: a leaf without a name"},
        {"((A),B);", "line 1, column 4: a bracket with a single node (every inner node needs two)"},
        {"(A,\nA);", "line 2, column 1: the leaf name A repeats"},
        {"(A:x,B);", "line 1, column 4: the branch length 'x' is not a number"},
        {"(A:,B);", "line 1, column 4: the branch length '' is not a number"},
        {"(A,B);(C,D);", "line 1, column 7: text after the closing ';'"},
        {"('A',B);", "line 1, column 2: quoted labels and comments are not read"},
        {"(A[x],B);", "line 1, column 3: unexpected '['"},
        {"(A B,C);", "line 1, column 4: unexpected 'B'"},
    };
    for (const Case& c : cases) {
        // Each case starts from a known tree, so that a partial overwrite by the refused text
        // would show.
        PhyloTree tree = parse("(X,Y);");
        EXPECT_EQ(PhyloTree::parseNewick(c.text, tree), c.problem) << c.text;
        EXPECT_EQ(tree.toNewick(), "(X,Y);");  // a refused text leaves the tree as it was
    }
}

TEST(PhyloTree, DeepNestingNeedsNoDeepStack) {
    // A caterpillar of 100,001 leaves: a recursive reader or writer would exhaust the stack.
    const int depth = 100000;
    // All brackets open first and each later leaf closes one; a depth of 2 would give
    // ((L0,L1),L2);
    std::string text(depth, '(');
    text += "L0";
    for (int i = 1; i <= depth; ++i) text += ",L" + std::to_string(i) + ")";
    text += ";";
    PhyloTree tree;
    ASSERT_EQ(PhyloTree::parseNewick(text, tree), "");
    // depth + 1 leaves and depth inner nodes.
    EXPECT_EQ(tree.getNodes().size(), 2u * depth + 1);
    EXPECT_EQ(tree.toNewick(), text);
}

TEST(PhyloTreeDeathTest, UnreadableTreeFileNamesTheFile) {
    const std::string path = ::testing::TempDir() + "phylo_tree_bad.nwk";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "((hg17,panTro1),\n(mm7 rn3));\n";
    // The exit happens in a child process, so the test itself goes on; the pattern is matched
    // against what the child writes to stderr.
    EXPECT_EXIT(PhyloTree::readNewickFile(path), ::testing::ExitedWithCode(1),
                "Error reading tree file .*phylo_tree_bad.nwk: line 2, column 6: unexpected 'r'");
    EXPECT_EXIT(PhyloTree::readNewickFile(path + ".missing"), ::testing::ExitedWithCode(1),
                "Error reading tree file .*missing: ");
}

TEST(PhyloTree, NeighborJoiningRecoversAnAdditiveTree) {
    const std::string truths[] = {
        "((A:2,B:3):1,(C:1,D:4):2,(E:1,F:1):3);",
        "(((A:1,B:1):1,C:2):1,D:3,E:0.5);",  // a caterpillar
        "(A:1,B:2,C:3);",
        "(A:1.5,B:1.5);",
    };
    for (const std::string& truth : truths) {
        // The joined tree may be rooted elsewhere or split a length differently, so leaf distances
        // are compared instead of text. For (A:1.5,B:1.5); the matrix fixes only the sum, 3.
        const std::map<std::string, std::map<std::string, double> > expected =
            leafDistances(parse(truth));
        std::vector<std::string> names;
        // The map yields names in sorted order, and the matrix rows and columns follow that same
        // order.
        for (const auto& row : expected) names.push_back(row.first);
        std::vector<std::vector<double> > d(names.size(), std::vector<double>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = 0; j < names.size(); ++j) d[i][j] = expected.at(names[i]).at(names[j]);
        // A leaf lost or renamed by the joining makes at() below throw, which fails the test.
        const PhyloTree joined = PhyloTree::neighborJoining(names, d);
        // Same leaf distances on an additive matrix means the same unrooted tree, lengths too.
        const auto found = leafDistances(joined);
        for (const auto& row : expected)
            for (const auto& cell : row.second)
                EXPECT_NEAR(found.at(row.first).at(cell.first), cell.second, 1e-9)
                    << truth << " " << row.first << "-" << cell.first << " " << joined.toNewick();
    }
    // With one name there is nothing to join, and the leaf is written without a length.
    EXPECT_EQ(PhyloTree::neighborJoining({"A"}, {{0.0}}).toNewick(), "A;");
}

TEST(PhyloTree, SubstitutionDistancesCountColumnsWithTwoLetters) {
    std::istringstream in(
        "##maf version=1\n\n"
        "a score=1\n"
        "s hg18.chr1 100 8 + 5000 ACGTACGT\n"
        "s mm8.chr1 200 8 + 9000 ACGTACGA\n"   // 1 of 8 differs
        "s rn4.chr1 300 8 + 9000 NNNNacgu\n\n"  // lower case and U are letters, N is not
        "a score=1\n"
        "s hg18.chr1 110 4 + 5000 ACGT\n"
        "s mm8.chr1 210 3 + 9000 AC-T\n\n");     // 1 of 3 differs with rn4, none with hg18
    MAFAlignment maf;
    maf.setVerbose(0);
    maf.setSeqMin(2);
    maf.setRefAssembly("hg18");
    maf.read(in);
    // dm3 occurs in no block, so it shares no column with the others.
    const auto d = computeSubstitutionDistances(maf, {"hg18", "mm8", "rn4", "dm3"});
    // Jukes-Cantor distance for a share p of differing columns.
    auto jc = [](double p) { return -0.75 * std::log(1.0 - 4.0 / 3.0 * p); };
    // Both blocks are pooled before the formula is applied: 8 columns plus the 3 without a gap
    // make 11, and only the last column of the first block differs.
    EXPECT_NEAR(d[0][1], jc(1.0 / 11.0), 1e-12);
    // Zero tolerance: both halves of the matrix must hold the very same value.
    EXPECT_NEAR(d[1][0], d[0][1], 0.0);
    // Only the last four columns of the first block count, where ACGT against acgu shows no
    // difference, so case is ignored and U equals T.
    EXPECT_NEAR(d[0][2], 0.0, 1e-12);
    // The same four columns, ACGA against acgu: 1 of 4 differs, about 0.304, the largest of the
    // three measured distances.
    EXPECT_NEAR(d[1][2], jc(1.0 / 4.0), 1e-12);
    EXPECT_NEAR(d[0][3], d[1][2], 1e-12);  // no shared column: the largest distance found
    // The diagonal stays zero even for a species without columns; the largest distance stands in
    // only between different species.
    EXPECT_EQ(d[3][3], 0.0);
}
