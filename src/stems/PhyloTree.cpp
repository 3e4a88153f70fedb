// src/stems/PhyloTree.cpp
#include "stems/PhyloTree.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "align/MAFAlignment.h"
#include "util/Error.h"
#include "util/InputFile.h"
#include "util/Nucleotides.h"
#include "util/OutputFile.h"
#include "util/StringTools.h"

namespace {

// Characters that end a label or a length; quotes and comments are not read at all.
bool isNewickDelimiter(char c) {
    return c == '(' || c == ')' || c == ',' || c == ':' || c == ';' || c == '[' || c == ']' ||
           c == '\'' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a Newick text without recursion, so that a deeply nested text cannot exhaust the stack.
class NewickParser {
public:
    NewickParser(const std::string& text, std::vector<PhyloTree::Node>& nodes)
        : text(text), nodes(nodes) {}

    // Empty on success, else the reason with its position.
    std::string parse() {
        nodes.clear();
        skipBlanks();
        if (pos == text.size()) return at("the text holds no tree");
        std::vector<int> open;  // internal nodes whose ')' is still to come
        // True where the grammar calls for a node: at the start, after '(' and after ','. A leaf
        // turns it off, so that ',', ')' or ';' must follow.
        bool expectNode = true;
        while (true) {
            skipBlanks();
            if (pos == text.size()) return at("the tree does not end with ';'");
            const char c = text[pos];
            std::string problem;
            if (expectNode) {
                if (c == '(') {
                    // addNode runs before the push, so the new node becomes a child of the
                    // enclosing bracket and not of itself.
                    open.push_back(addNode(open));
                    ++pos;
                    continue;
                }
                // Whatever is not '(' is taken as the start of a leaf: in "(a,)" the ')' gives an
                // empty label and is refused as a leaf without a name.
                const int leaf = addNode(open);
                const size_t labelPos = pos;
                problem = readLabelAndLength(leaf);
                if (problem.empty() && nodes[leaf].name.empty())
                    problem = at(labelPos, "a leaf without a name");
                // insert gives false in second when the name is already there. Only leaf names are
                // entered, so labels of inner nodes may repeat.
                if (problem.empty() && !leafNames.insert(nodes[leaf].name).second)
                    problem = at(labelPos, "the leaf name " + nodes[leaf].name + " repeats");
                expectNode = false;
            } else if (c == ',') {
                if (open.empty()) return at("',' outside of brackets");
                ++pos;
                expectNode = true;
                continue;
            } else if (c == ')') {
                if (open.empty()) return at("')' without an opening '('");
                const int closed = open.back();
                open.pop_back();
                if (nodes[closed].children.size() < 2)
                    return at("a bracket with a single node (every inner node needs two)");
                ++pos;
                // Text after ')' belongs to the node just closed: "(a,b)x:2;" gives it the name x
                // and the length 2. An empty label is accepted here.
                problem = readLabelAndLength(closed);
            } else if (c == ';') {
                if (!open.empty()) return at("';' before every '(' is closed");
                ++pos;
                skipBlanks();
                if (pos != text.size()) return at("text after the closing ';'");
                return "";
            } else {
                return at(std::string("unexpected '") + c + "'");
            }
            if (!problem.empty()) return problem;
        }
    }

private:
    const std::string& text;
    std::vector<PhyloTree::Node>& nodes;
    std::set<std::string> leafNames;
    size_t pos = 0;

    void skipBlanks() {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
    }

    std::string at(const std::string& reason) const { return at(pos, reason); }

    // "line L, column C: reason", both counted from 1.
    std::string at(size_t where, const std::string& reason) const {
        const size_t end = std::min(where, text.size());
        const long line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(end), '\n');
        // The search starts one character before the position, so a line end still counts as part
        // of the line it closes. With a line end at index 3 and the position at index 4, the
        // result is column 1 of the next line.
        const size_t lineStart = text.rfind('\n', end == 0 ? 0 : end - 1);
        const size_t column =
            lineStart == std::string::npos || end == 0 ? end + 1 : end - lineStart;
        std::ostringstream os;
        os << "line " << line << ", column " << column << ": " << reason;
        return os.str();
    }

    // Nodes refer to each other by number and not by pointer, because emplace_back may move the
    // whole list.
    int addNode(const std::vector<int>& open) {
        nodes.emplace_back();
        const int node = static_cast<int>(nodes.size()) - 1;
        if (!open.empty()) {
            nodes[node].parent = open.back();
            nodes[open.back()].children.push_back(node);
        }
        return node;
    }

    std::string readWord() {
        const size_t begin = pos;
        while (pos < text.size() && !isNewickDelimiter(text[pos])) ++pos;
        return text.substr(begin, pos - begin);
    }

    // Reads the label and, if a ':' follows, the length. Blanks may stand around the ':', but in
    // "a b" the label ends at 'a' and parse() then refuses the 'b'.
    std::string readLabelAndLength(int node) {
        if (pos < text.size() && (text[pos] == '\'' || text[pos] == '['))
            return at("quoted labels and comments are not read");
        nodes[node].name = readWord();
        skipBlanks();
        if (pos == text.size() || text[pos] != ':') return "";
        ++pos;
        skipBlanks();
        const size_t lengthPos = pos;
        const std::string word = readWord();
        if (!parseDouble(word, nodes[node].length))
            return at(lengthPos, "the branch length '" + word + "' is not a number");
        // Lets toNewick tell a length of 0 in the text from no length at all.
        nodes[node].hasLength = true;
        return "";
    }
};

}  // namespace

// Parses into a tree of its own and moves it over on success only, so a refused text leaves the
// caller's tree as it was.
std::string PhyloTree::parseNewick(const std::string& text, PhyloTree& tree) {
    PhyloTree parsed;
    const std::string problem = NewickParser(text, parsed.nodes).parse();
    if (!problem.empty()) return problem;
    parsed.renumberFrom(0);
    tree = std::move(parsed);
    return "";
}

PhyloTree PhyloTree::readNewickFile(const std::string& path) {
    InputFile file(path);
    ERROR_IF(!file.isOpen(), "Error reading tree file " << path << ": " << findReadProblem(path));
    // The extra brackets around the first iterator keep this from being read as a function
    // declaration. Blanks and line ends are kept, as the positions in messages depend on them.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    ERROR_IF(file.bad(), "Error reading tree file " << path << ": the file could not be read");
    PhyloTree tree;
    const std::string problem = parseNewick(text, tree);
    ERROR_IF(!problem.empty(), "Error reading tree file " << path << ": " << problem);
    return tree;
}

// Copies the nodes reached from root into a new list and swaps it in. With leaves 0, 1, 2 joined
// under node 3, renumberFrom(3) makes the root 0 and the leaves 1, 2, 3.
void PhyloTree::renumberFrom(int root) {
    std::vector<Node> ordered;
    ordered.reserve(nodes.size());
    // (old node, new parent), taken last in first out; children pushed in reverse keep their order.
    std::vector<std::pair<int, int> > pending{{root, -1}};
    while (!pending.empty()) {
        const std::pair<int, int> next = pending.back();
        pending.pop_back();
        const int number = static_cast<int>(ordered.size());
        ordered.push_back(nodes[next.first]);
        ordered.back().parent = next.second;
        // The copied child list still holds old numbers. It is refilled as the children come off
        // pending and get their new numbers.
        ordered.back().children.clear();
        if (next.second >= 0) ordered[next.second].children.push_back(number);
        const std::vector<int>& children = nodes[next.first].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, number});
    }
    nodes.swap(ordered);
}

std::string PhyloTree::toNewick() const {
    std::string text;
    if (!nodes.empty()) writeNode(text, 0);
    return text + ";";
}

// For a root r with leaves a and b the text grows as "(a", ",b" and ")r": a node's own label is
// written once its children are done. The node numbered root must exist.
void PhyloTree::writeNode(std::string& text, int root) const {
    // (node, children written so far); without recursion, as the parser.
    std::vector<std::pair<int, size_t> > path{{root, 0}};
    while (!path.empty()) {
        std::pair<int, size_t>& top = path.back();
        const Node& node = nodes[top.first];
        if (!node.children.empty() && top.second < node.children.size()) {
            text += top.second == 0 ? '(' : ',';
            // The count goes up before the push, since push_back may move the list and leave top
            // dangling.
            const int child = node.children[top.second++];
            path.push_back({child, 0});
            continue;
        }
        if (!node.children.empty()) text += ')';
        text += node.name;
        if (node.hasLength) {
            // A fresh stream writes six significant digits, so 0.123456789 comes out as 0.123457.
            std::ostringstream length;
            length << node.length;
            text += ':' + length.str();
        }
        path.pop_back();
    }
}

std::vector<std::string> PhyloTree::getLeafNames() const {
    std::vector<std::string> names;
    for (const Node& node : nodes)
        if (node.children.empty()) names.push_back(node.name);
    return names;
}

// Joins the two rows with the smallest q until three rows are left, then hangs those from a root.
// The worked numbers in this method use A, B, C, D with AB 3, AC 8, AD 9, BC 9, BD 10, CD 9.
PhyloTree PhyloTree::neighborJoining(const std::vector<std::string>& names,
                                     const std::vector<std::vector<double> >& distances) {
    PhyloTree tree;
    // Leaves take the numbers 0 to n - 1, so at first a row index is also a node number.
    for (const std::string& name : names) {
        tree.nodes.emplace_back();
        tree.nodes.back().name = name;
    }
    if (names.size() < 2) return tree;
    std::vector<std::vector<double> > d = distances;
    std::vector<int> active(names.size());  // node of each row of d
    for (size_t i = 0; i < active.size(); ++i) active[i] = static_cast<int>(i);
    auto attach = [&tree](int parent, int child, double length) {
        tree.nodes[child].parent = parent;
        tree.nodes[child].length = std::max(0.0, length);
        tree.nodes[child].hasLength = true;
        tree.nodes[parent].children.push_back(child);
    };
    auto newNode = [&tree]() {
        tree.nodes.emplace_back();
        return static_cast<int>(tree.nodes.size()) - 1;
    };
    while (active.size() > 3) {
        const size_t m = active.size();
        std::vector<double> r(m, 0.0);
        for (size_t i = 0; i < m; ++i)
            for (size_t j = 0; j < m; ++j) r[i] += d[i][j];
        size_t bi = 0, bj = 1;
        double best = 0.0;
        for (size_t i = 0; i < m; ++i) {
            for (size_t j = i + 1; j < m; ++j) {
                // The row sums are 20, 22, 26 and 28, so AB gives 2 * 3 - 20 - 22 = -36. CD gives
                // -36 too, and the strict comparison keeps AB, the earlier pair.
                const double q = (m - 2.0) * d[i][j] - r[i] - r[j];
                if ((i == 0 && j == 1) || q < best) {
                    best = q;
                    bi = i;
                    bj = j;
                }
            }
        }
        const int u = newNode();
        // Splits the distance at the new node: A gets 3 / 2 + (20 - 22) / 4 = 1 and B the
        // remaining 2.
        const double li = d[bi][bj] / 2.0 + (r[bi] - r[bj]) / (2.0 * (m - 2.0));
        attach(u, active[bi], li);
        attach(u, active[bj], d[bi][bj] - li);
        // Row bi becomes the new node; row bj is removed.
        for (size_t k = 0; k < m; ++k) {
            if (k == bi || k == bj) continue;
            // Both halves are set to keep the matrix symmetric. The new node gets (8 + 9 - 3) / 2
            // = 7 to C and (9 + 10 - 3) / 2 = 8 to D.
            d[bi][k] = d[k][bi] = (d[bi][k] + d[bj][k] - d[bi][bj]) / 2.0;
        }
        d[bi][bi] = 0.0;
        active[bi] = u;
        // bj is larger than bi, so row bi keeps its index. active, the rows and the columns must
        // lose the same index to stay in step.
        active.erase(active.begin() + static_cast<long>(bj));
        d.erase(d.begin() + static_cast<long>(bj));
        for (std::vector<double>& row : d) row.erase(row.begin() + static_cast<long>(bj));
    }
    const int root = newNode();
    // Two rows are left only when two names were given, as the loop stops at three.
    if (active.size() == 2) {
        attach(root, active[0], d[0][1] / 2.0);
        attach(root, active[1], d[0][1] / 2.0);
    } else {
        // The three distances fix the three lengths: 7, 8 and 9 give 3, 4 and 5.
        attach(root, active[0], (d[0][1] + d[0][2] - d[1][2]) / 2.0);
        attach(root, active[1], (d[0][1] + d[1][2] - d[0][2]) / 2.0);
        attach(root, active[2], (d[0][2] + d[1][2] - d[0][1]) / 2.0);
    }
    tree.renumberFrom(root);
    return tree;
}

std::vector<std::vector<double> > computeSubstitutionDistances(
    const MAFAlignment& alignment, const std::vector<std::string>& assemblies) {
    const size_t n = assemblies.size();
    std::vector<std::vector<long> > compared(n, std::vector<long>(n, 0));
    std::vector<std::vector<long> > differing = compared;
    std::vector<const std::string*> rows(n);
    for (size_t b = 0; b < alignment.size(); ++b) {
        const SimpleSequenceAlignment& block = alignment[b];
        for (size_t a = 0; a < n; ++a) {
            // A row id at or beyond the block's size means that the block has no row for the
            // assembly; the null pointer then leaves it out of the counts.
            const unsigned int row = alignment.getAssemblyRowId(static_cast<int>(b), assemblies[a]);
            rows[a] = row < block.size() ? &block.getSequences()[row] : nullptr;
        }
        for (size_t a = 0; a < n; ++a) {
            for (size_t c = a + 1; c < n; ++c) {
                if (rows[a] == nullptr || rows[c] == nullptr) continue;
                const std::string& x = *rows[a];
                const std::string& y = *rows[c];
                const size_t length = std::min(x.size(), y.size());
                long both = 0, diff = 0;
                for (size_t k = 0; k < length; ++k) {
                    const int p = nucleotideCode(x[k]);
                    const int q = nucleotideCode(y[k]);
                    // A column counts for a pair only if both letters have a code, so other
                    // characters do not change p.
                    if (p < 0 || q < 0) continue;
                    ++both;
                    diff += p != q;
                }
                compared[a][c] += both;
                differing[a][c] += diff;
            }
        }
    }
    std::vector<std::vector<double> > d(n, std::vector<double>(n, 0.0));
    double largest = -1.0;
    for (size_t a = 0; a < n; ++a) {
        for (size_t c = a + 1; c < n; ++c) {
            if (compared[a][c] == 0) {
                d[a][c] = -1.0;  // filled in below
                continue;
            }
            // With 10 of 100 letters differing, p is 0.1 and the distance -0.75 * ln(0.8667),
            // about 0.107. At p = 0.75 the logarithm's argument reaches 0.
            const double p = static_cast<double>(differing[a][c]) / compared[a][c];
            d[a][c] = p >= 0.75 ? JUKES_CANTOR_MAX : -0.75 * std::log(1.0 - 4.0 / 3.0 * p);
            largest = std::max(largest, d[a][c]);
        }
    }
    for (size_t a = 0; a < n; ++a) {
        for (size_t c = a + 1; c < n; ++c) {
            // A negative value can only be the mark set above, as computed distances are 0 or
            // more. This needs a second pass because largest is not final until the first one
            // ends.
            if (d[a][c] < 0.0) d[a][c] = largest < 0.0 ? 1.0 : largest;
            // neighborJoining sums whole rows, so both halves have to be filled.
            d[c][a] = d[a][c];
        }
    }
    return d;
}
