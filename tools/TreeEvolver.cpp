// tools/TreeEvolver.cpp
#include "TreeEvolver.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "SeededRandom.h"
#include "SyntheticMaf.h"

namespace {

// Simulates an alignment down a random tree, judges which planted helices a search could report,
// and writes the MAF and the helix table. evolveAlignment runs one Evolver, which draws the tree,
// reserves helix sites, evolves the columns, overwrites the helix columns as pairs, then adds
// indels and cuts blocks. These steps share one random stream, so adding, dropping or reordering a
// draw changes what follows for the same seed. markReachable reads the finished rows and block
// membership, and must run before writeHelixTruth, which indexes its per-pair marks. Tree loops
// rely on parents having lower indices than their children.
const char BASES[] = "ACGT";

// The order A, C, G, T matters: 3 - i gives the complement and i ^ 2 the transition partner. Gaps
// and other characters give -1, which callers test before using the result as an index.
int baseIndex(char c) {
    switch (c) {
        case 'A': return 0;
        case 'C': return 1;
        case 'G': return 2;
        case 'T': return 3;
        default: return -1;
    }
}

// The argument must be one of the four letters. isWatsonCrick checks this first, and the evolution
// code passes letters taken from BASES.
char complementOf(char c) { return BASES[3 - baseIndex(c)]; }  // A<->T, C<->G by index

bool isWatsonCrick(char a, char b) { return baseIndex(a) >= 0 && b == complementOf(a); }
bool isWobble(char a, char b) { return (a == 'G' && b == 'T') || (a == 'T' && b == 'G'); }

// HKY rates scaled so that one unit of branch length is one expected substitution per site.
struct Hky {
    // Rates from row base to column base, with a zero diagonal; leave holds the row sums, the
    // total rate of leaving a base.
    double q[4][4];
    double leave[4];
    explicit Hky(const EvolverOptions& o) {
        double total = 0;
        for (int i = 0; i < 4; ++i) {
            leave[i] = 0;
            for (int j = 0; j < 4; ++j) {
                bool transition = (i ^ j) == 2;  // A<->G, C<->T by index
                q[i][j] = i == j ? 0 : o.baseFreq[j] * (transition ? o.kappa : 1.0);
                leave[i] += q[i][j];
            }
            // Mean leaving rate at the base frequencies; dividing by it gives the unit scale. With
            // kappa 2 and frequencies 0.3, 0.2, 0.2, 0.3 the raw sums are 0.9, 1.1, 1.1, 0.9, so
            // total is 0.98 and leave for A becomes about 0.918.
            total += o.baseFreq[i] * leave[i];
        }
        for (int i = 0; i < 4; ++i) {
            leave[i] /= total;
            for (int j = 0; j < 4; ++j) q[i][j] /= total;
        }
    }
    // Draws the new base in proportion to its rate from the current one. If rounding leaves u at
    // or above zero after the last candidate, that candidate is returned, so the result differs
    // from the starting base.
    int jump(int from, SeededRandom& rng) const {
        double u = rng.unit() * leave[from];
        int to = from;
        for (int j = 0; j < 4; ++j) {
            if (j == from) continue;
            to = j;
            if ((u -= q[from][j]) < 0) break;
        }
        return to;
    }
};

int drawBase(const double freq[4], SeededRandom& rng) {
    double u = rng.unit();
    // T takes whatever the first three frequencies leave over, so rounding in their sum cannot
    // leave the draw without a base.
    for (int i = 0; i < 3; ++i)
        if ((u -= freq[i]) < 0) return i;
    return 3;
}

// Regularised lower incomplete gamma P(a, x) by its series, which converges for every x.
double lowerGammaP(double a, double x) {
    // Also keeps log(x) below away from zero.
    if (x <= 0) return 0;
    double term = 1.0 / a, sum = term;
    // Each term is the previous one times x / (a + n), until it no longer matters at double
    // precision. For a = 1, x = 1 the terms 1, 1/2, 1/6, ... sum to e - 1, and the factor exp(-1)
    // turns that into 0.632.
    for (int n = 1; n < 10000 && term > sum * 1e-15; ++n) {
        term *= x / (a + n);
        sum += term;
    }
    // The factor x^a e^-x / Gamma(a) is formed in logarithms to avoid overflow in its parts; the
    // cap removes rounding above 1.
    return std::min(1.0, sum * std::exp(-x + a * std::log(x) - std::lgamma(a)));
}

// A balanced tree over the species in list order, branch lengths drawn in [0.5, 1.5] and scaled
// to the tree length; the same shape as the simple generator's tree.
void buildTree(EvolverTree& tree, int lo, int hi, int parent, SeededRandom& rng) {
    // The node is stored before its children, which gives the parent-first order. Three species
    // give the parents -1, 0, 0, 2, 2: the root, leaf 0, an inner node, then leaves 1 and 2.
    int node = static_cast<int>(tree.parent.size());
    tree.parent.push_back(parent);
    tree.branch.push_back(parent < 0 ? 0.0 : 0.5 + rng.unit());
    tree.species.push_back(hi - lo == 1 ? lo : -1);
    if (hi - lo == 1) return;
    int mid = (lo + hi) / 2;
    buildTree(tree, lo, mid, node, rng);
    buildTree(tree, mid, hi, node, rng);
}

// Keeps the ratios between branches and leaves the root's zero branch at zero. Twelve species have
// 22 branches, so a length of 1.5 averages about 0.068 per branch. The tree needs at least two
// species, or the sum is zero.
void scaleTree(EvolverTree& tree, double length) {
    double sum = 0;
    for (double b : tree.branch) sum += b;
    for (double& b : tree.branch) b *= length / sum;
}

// Nodes on the path from the reference leaf to the root: nothing there may gap the reference.
std::vector<bool> referenceLineage(const EvolverTree& tree) {
    std::vector<bool> onPath(tree.parent.size(), false);
    for (size_t v = 0; v < tree.parent.size(); ++v) {
        if (tree.species[v] != 0) continue;
        // Climbs until the root's parent of -1 ends the walk, so the root is marked too.
        for (int u = static_cast<int>(v); u >= 0; u = tree.parent[u]) onPath[u] = true;
    }
    return onPath;
}

// Leaf species below every node.
std::vector<std::vector<int> > cladeSpecies(const EvolverTree& tree) {
    std::vector<std::vector<int> > clade(tree.parent.size());
    // Going backwards visits children before their parent, so a node's list is complete when it is
    // appended to the list above.
    for (size_t v = tree.parent.size(); v-- > 0;) {
        if (tree.species[v] >= 0) clade[v].push_back(tree.species[v]);
        if (tree.parent[v] >= 0) {
            std::vector<int>& up = clade[tree.parent[v]];
            up.insert(up.end(), clade[v].begin(), clade[v].end());
        }
    }
    return clade;
}

// Geometric gap to the next event of chance p per site (p in (0, 1)).
long nextEvent(double p, SeededRandom& rng) {
    // A negative result means no event at all and stops the callers' loops before their first
    // pass; 0 means the very next site.
    if (p <= 0) return -1;
    if (p >= 1) return 0;
    // Inverts the geometric distribution with one draw instead of testing each site. For p = 0.01
    // and a draw of 0.5, log(0.5) / log(0.99) is 68.97, so 68 sites are skipped.
    return static_cast<long>(std::log(1.0 - rng.unit()) / std::log(1.0 - p));
}

long indelLength(SeededRandom& rng) {
    long n = 1;
    while (n < 20 && rng.chance(0.6)) ++n;  // mean about 2.5
    return n;
}

// Builds one alignment in place. It keeps references to the options and the result, so both must
// outlive it, and run is meant to be called once on an empty result.
class Evolver {
public:
    Evolver(const EvolverOptions& o, EvolvedAlignment& a)
        : opt(o), out(a), rng(o.seed), hky(o), rates(gammaCategoryRates(o.gammaAlpha,
                                                                          o.gammaCategories)) {}
    // The order is binding: helix sites are reserved before the background is counted, paired
    // evolution replaces the background letters, deletions then gap finished letters, and blocks
    // judge presence from the gapped rows and the insertions.
    void run() {
        out.options = opt;
        out.names = syntheticSpeciesNames(opt.species);
        buildTree(out.tree, 0, opt.species, -1, rng);
        scaleTree(out.tree, opt.treeLength);
        out.rows.assign(opt.species, std::string(opt.length, '-'));
        placeHelices();
        evolveBackground();
        for (const EvolvedHelix& h : out.helices)
            for (int k = 0; k < h.length; ++k) evolvePair(h.left + k, h.right + h.length - 1 - k);
        deleteAndInsert();
        makeBlocks();
    }

private:
    const EvolverOptions& opt;
    EvolvedAlignment& out;
    SeededRandom rng;
    Hky hky;
    std::vector<double> rates;
    // True at reference positions inside a helix arm; used to keep helices apart and to leave
    // their columns out of the substitution count.
    std::vector<bool> helixSite;

    void placeHelices();
    bool tryHelix(int cls);
    void evolveBackground();
    void evolvePair(long left, long right);
    bool pairEvent(char& a, char& b);
    void deleteAndInsert();
    void insertAt(long p, const std::vector<int>& clade);
    void makeBlocks();
};

void Evolver::placeHelices() {
    helixSite.assign(opt.length, false);
    // Integer division rounds down: 10 per 100 kb over 25,000 positions gives 2 helices.
    const long count = opt.helicesPer100kb * opt.length / 100000;
    // The classes take turns as local, medium, far. A helix that finds no room in 200 attempts is
    // skipped, so fewer than count may be planted.
    for (long h = 0; h < count; ++h)
        for (int attempt = 0; attempt < 200 && !tryHelix(static_cast<int>(h % 3)); ++attempt) {
        }
    std::sort(out.helices.begin(), out.helices.end(),
              [](const EvolvedHelix& a, const EvolvedHelix& b) { return a.left < b.left; });
}

// Local: a hairpin loop of 3 to 150; medium: 200 to 5,999 apart; far: 6,000 to 50,000 apart.
bool Evolver::tryHelix(int cls) {
    const int k = static_cast<int>(rng.between(opt.helixLengthMin, opt.helixLengthMax));
    // Distances run from arm start to arm start, so the local range adds k to leave the loop
    // between the arms.
    const long dmin[] = {k + 3L, 200, 6000}, dmax[] = {k + 150L, 5999, 50000};
    const long d = rng.between(dmin[cls], dmax[cls]);
    // Returning true ends the attempts without planting anything. The longer classes return false
    // instead, so a later attempt can draw a smaller distance.
    if (d + k + 10 > opt.length) return cls == 0;  // too short an alignment: give up on it
    // Keeps five positions free before the left arm and after the right arm, so the margin scan
    // below stays inside the alignment. The length check above guarantees a non-empty range.
    const long left = rng.between(5, opt.length - d - k - 5);
    const long right = left + d;
    // Both arms, with five positions on either side, must be clear of helices placed earlier. The
    // new arms are not tested against each other, which allows a hairpin loop of three.
    for (long c = left - 5; c < left + k + 5; ++c)
        if (helixSite[c] || helixSite[c - left + right]) return false;
    for (long c = left; c < left + k; ++c) helixSite[c] = helixSite[c - left + right] = true;
    EvolvedHelix helix;
    helix.left = left;
    helix.right = right;
    helix.length = k;
    // The label follows the gap between the arms, not the class asked for: a medium draw with d =
    // 205 and k = 8 has a gap of 197 and is labelled local.
    helix.siteClass = d - k < 200 ? "local" : (d - k < 6000 ? "medium" : "far");
    out.helices.push_back(helix);
    return true;
}

void Evolver::evolveBackground() {
    const EvolverTree& t = out.tree;
    std::vector<int> state(t.parent.size());
    for (long p = 0; p < opt.length; ++p) {
        // One category per column, shared by all branches, so a slow column is slow in the whole
        // tree.
        const double rate = rates[rng.below(static_cast<long>(rates.size()))];
        state[0] = drawBase(opt.baseFreq, rng);
        for (size_t v = 1; v < t.parent.size(); ++v) {
            int x = state[t.parent[v]];
            for (double time = rate * t.branch[v];;) {
                // Waiting times are exponential at the current base's leaving rate, which is
                // looked up again after each jump because x has changed. A wait past the end of
                // the branch ends it without a substitution.
                time -= rng.exponential() / hky.leave[x];
                if (time < 0) break;
                x = hky.jump(x, rng);
                // Helix columns are evolved here too, but evolvePair overwrites their letters, so
                // their events are not counted.
                if (!helixSite[p]) ++out.substitutions;
            }
            state[v] = x;
            if (t.species[v] >= 0) out.rows[t.species[v]][p] = BASES[x];
        }
    }
}

// One substitution on a side of a base pair; a change that breaks the pair is compensated on
// the other side with the set chance and else lost, as selection on the helix would have it.
bool Evolver::pairEvent(char& a, char& b) {
    // Picks the side in proportion to its leaving rate. With the default rates a G-T pair changes
    // on the G side with chance 1.1 / 2.0, or 55%.
    const bool leftSide = rng.unit() * (hky.leave[baseIndex(a)] + hky.leave[baseIndex(b)]) <
                          hky.leave[baseIndex(a)];
    char x = a, y = b;
    // Refers to the working copy, so a and b stay unchanged if the substitution is lost.
    char& moved = leftSide ? x : y;
    moved = BASES[hky.jump(baseIndex(moved), rng)];
    // With the defaults, a G-C pair whose C turns to T stays G-T with chance 0.2, becomes A-T by
    // compensation with 0.8 * 0.8 = 0.64, and otherwise reverts to G-C with 0.16.
    if (isWatsonCrick(x, y) || (isWobble(x, y) && rng.chance(opt.guKeep))) {
        a = x, b = y;
        return true;
    }
    if (!rng.chance(opt.compensation)) return false;
    if (leftSide) y = complementOf(x);
    else x = complementOf(y);
    a = x, b = y;
    return true;
}

// Evolves two columns as one unit. The root pair is complementary and pairEvent accepts only
// Watson-Crick or G-U results, so each leaf pairs until deletions gap it. Gamma rates are not
// applied here.
void Evolver::evolvePair(long left, long right) {
    const EvolverTree& t = out.tree;
    std::vector<char> a(t.parent.size()), b(t.parent.size());
    a[0] = BASES[drawBase(opt.baseFreq, rng)];
    b[0] = complementOf(a[0]);
    for (size_t v = 1; v < t.parent.size(); ++v) {
        char x = a[t.parent[v]], y = b[t.parent[v]];
        for (double time = t.branch[v];;) {
            // Either side may change, so events arrive at the sum of both leaving rates. A lost
            // change still uses up its waiting time.
            time -= rng.exponential() / (hky.leave[baseIndex(x)] + hky.leave[baseIndex(y)]);
            if (time < 0) break;
            pairEvent(x, y);
        }
        a[v] = x, b[v] = y;
        if (t.species[v] >= 0) {
            out.rows[t.species[v]][left] = x;
            out.rows[t.species[v]][right] = y;
        }
    }
}

// Deletions gap a clade's rows over a run of positions; insertions add columns that only a
// clade has. Neither happens on the reference lineage, whose row stays whole.
void Evolver::deleteAndInsert() {
    const EvolverTree& t = out.tree;
    const std::vector<bool> refPath = referenceLineage(t);
    const std::vector<std::vector<int> > clade = cladeSpecies(t);
    for (size_t v = 1; v < t.parent.size(); ++v) {
        if (refPath[v]) continue;
        const double pDel = opt.deletionRate * t.branch[v];
        // The next start is counted from this start, not from the end of the run, so deletions on
        // one branch may overlap. The extra 1 guarantees progress.
        for (long p = nextEvent(pDel, rng); p >= 0 && p < opt.length; p += 1 + nextEvent(pDel, rng)) {
            const long end = std::min(opt.length, p + indelLength(rng));
            for (int s : clade[v]) std::fill(out.rows[s].begin() + p, out.rows[s].begin() + end, '-');
        }
        const double pIns = opt.insertionRate * t.branch[v];
        for (long p = nextEvent(pIns, rng); p >= 0 && p < opt.length; p += 1 + nextEvent(pIns, rng))
            insertAt(p, clade[v]);
    }
}

// Appends one run of columns after position p. Clade members share the same letters and the others
// get gaps of equal length, so texts at a position stay equally long. If AC goes to species 1 and
// 2 and then G to species 2, species 0, 1 and 2 hold ---, AC- and ACG.
void Evolver::insertAt(long p, const std::vector<int>& clade) {
    std::vector<std::string>& cols = out.insertions[p];
    if (cols.empty()) cols.assign(opt.species, std::string());
    const long n = indelLength(rng);
    std::string letters;
    for (long i = 0; i < n; ++i) letters += BASES[drawBase(opt.baseFreq, rng)];
    std::vector<bool> inClade(opt.species, false);
    for (int s : clade) inClade[s] = true;
    for (int s = 0; s < opt.species; ++s) cols[s] += inClade[s] ? letters : std::string(n, '-');
}

// Blocks of varied length; each lacks each other species with the set chance, and a row with
// no letter in its block is left out as a MAF writer would.
void Evolver::makeBlocks() {
    for (long start = 0; start < opt.length;) {
        // The last block is cut at the end of the alignment and may be shorter than the minimum.
        const long len = std::min(opt.length - start,
                                  rng.between(opt.blockLengthMin, opt.blockLengthMax));
        std::vector<bool> present(opt.species, true);
        for (int s = 1; s < opt.species; ++s) present[s] = !rng.chance(opt.missingChance);
        for (int s = 1; s < opt.species; ++s) {
            std::string& row = out.rows[s];
            // Blanks the missing row so that later column tests see gaps there as well.
            if (!present[s]) std::fill(row.begin() + start, row.begin() + start + len, '-');
            // When no letter follows, the search returns npos, the largest size_t, and the
            // comparison is false.
            bool letters = row.find_first_not_of('-', start) < static_cast<size_t>(start + len);
            auto ins = out.insertions.lower_bound(start);
            // A row gapped at all reference positions still counts if an insertion within the
            // block gives it a letter. The presence test keeps a species dropped by chance from
            // returning this way.
            for (; !letters && ins != out.insertions.end() && ins->first < start + len; ++ins)
                letters = present[s] && ins->second[s].find_first_not_of('-') != std::string::npos;
            present[s] = letters;
        }
        out.blockStarts.push_back(start);
        out.present.push_back(present);
        start += len;
    }
}

}  // namespace

std::vector<double> gammaCategoryRates(double alpha, int categories) {
    if (categories <= 1 || alpha <= 0) return std::vector<double>(1, 1.0);
    // Gamma(alpha, rate alpha) has mean 1; the slice between quantiles q1 < q2 has mean
    // categories * (P(alpha + 1, alpha q2) - P(alpha + 1, alpha q1)).
    std::vector<double> rates;
    double lowerMass = 0;
    for (int i = 1; i <= categories; ++i) {
        // Placeholder for the last slice, which has no upper bound; its mass is set to 1 directly.
        double q = 1e9;
        if (i < categories) {
            double lo = 0, hi = 200.0 / std::min(alpha, 1.0);
            // Bisection for the quantile with i / categories of the mass below it: too little mass
            // raises the lower bound, otherwise the upper bound drops.
            for (int it = 0; it < 200; ++it) {
                double mid = 0.5 * (lo + hi);
                (lowerGammaP(alpha, alpha * mid) < static_cast<double>(i) / categories ? lo : hi) = mid;
            }
            q = 0.5 * (lo + hi);
        }
        double mass = i < categories ? lowerGammaP(alpha + 1, alpha * q) : 1.0;
        // The differences telescope to a total mass of 1, so the rates average 1. Alpha 0.5 with
        // four categories gives about 0.033, 0.252, 0.820 and 2.894.
        rates.push_back(categories * (mass - lowerMass));
        lowerMass = mass;
    }
    return rates;
}

std::string EvolverTree::newick(const std::vector<std::string>& names) const {
    std::vector<std::vector<int> > children(parent.size());
    for (size_t v = 1; v < parent.size(); ++v) children[parent[v]].push_back(static_cast<int>(v));
    std::vector<std::string> text(parent.size());
    // Backwards order ensures that the children's texts are finished before their parent joins
    // them. The root gets no branch length.
    for (size_t v = parent.size(); v-- > 0;) {
        if (species[v] >= 0) {
            text[v] = names[species[v]];
        } else {
            text[v] = "(";
            for (size_t c = 0; c < children[v].size(); ++c)
                text[v] += (c ? "," : "") + text[children[v][c]];
            text[v] += ")";
        }
        if (v > 0) {
            std::ostringstream len;
            len << ":" << branch[v];
            text[v] += len.str();
        }
    }
    return text[0] + ";";
}

EvolvedAlignment evolveAlignment(const EvolverOptions& options) {
    EvolvedAlignment alignment;
    Evolver(options, alignment).run();
    return alignment;
}

namespace {

// Finds the last block starting at or before the position. With starts 0, 300, 700, position 300
// falls in block 1. The first start is 0, so a non-negative position cannot underflow the
// subtraction.
size_t blockOf(const EvolvedAlignment& a, long position) {
    return static_cast<size_t>(std::upper_bound(a.blockStarts.begin(), a.blockStarts.end(),
                                                position) - a.blockStarts.begin()) - 1;
}

// What the search asks of one column: enough letters, and not one letter only.
bool columnSearchable(const EvolvedAlignment& a, const std::vector<bool>& present, long p,
                      const ReachOptions& reach) {
    int letters = 0;
    bool seen[4] = {false, false, false, false};
    for (size_t s = 0; s < a.rows.size(); ++s) {
        int x = present[s] ? baseIndex(a.rows[s][p]) : -1;
        if (x < 0) continue;
        ++letters;
        seen[x] = true;
    }
    return letters >= reach.rowsMin && seen[0] + seen[1] + seen[2] + seen[3] >= 2;
}

// The search's column-pair test over the species both blocks hold: every one with two letters
// pairs them, few G-U and gaps, and enough different base-pair types.
bool pairPassesTest(const EvolvedAlignment& a, const std::vector<bool>& in1,
                    const std::vector<bool>& in2, long p1, long p2, const ReachOptions& reach) {
    int common = 0, gaps = 0, wobbles = 0;
    bool types[16] = {false};
    for (size_t s = 0; s < a.rows.size(); ++s) {
        if (!in1[s] || !in2[s]) continue;
        ++common;
        const char x = a.rows[s][p1], y = a.rows[s][p2];
        // A gap on either side counts once for the species, and such a species adds no base-pair
        // type.
        if (baseIndex(x) < 0 || baseIndex(y) < 0) {
            ++gaps;
            continue;
        }
        if (!isWatsonCrick(x, y) && !isWobble(x, y)) return false;
        wobbles += isWobble(x, y);
        // Orientation counts: A-T is type 3 and T-A is type 12, so these two alone satisfy a
        // minimum of two types.
        types[4 * baseIndex(x) + baseIndex(y)] = true;
    }
    // Both limits are fractions of the shared species, gapped ones included. With 12 shared and
    // the defaults, 2 gaps and 6 G-U pairs still pass.
    return common > 0 && gaps <= reach.gapFractionMax * common &&
           wobbles <= reach.guFractionMax * common &&
           std::count(types, types + 16, true) >= reach.basepairs;
}

// Blocks are searched against each other when both hold enough rows and one holds every
// species of the other.
bool blocksSearchable(const std::vector<bool>& in1, const std::vector<bool>& in2,
                      const ReachOptions& reach) {
    const long rows1 = std::count(in1.begin(), in1.end(), true);
    const long rows2 = std::count(in2.begin(), in2.end(), true);
    long common = 0;
    for (size_t s = 0; s < in1.size(); ++s) common += in1[s] && in2[s];
    // Equality with either count means that one species set contains the other. Two blocks of 11
    // that each lack a different one of 12 species share 10 and fail.
    return rows1 >= reach.rowsMin && rows2 >= reach.rowsMin &&
           (common == rows1 || common == rows2);
}

bool pairReachable(const EvolvedAlignment& a, long p1, long p2, const ReachOptions& reach) {
    const std::vector<bool>& in1 = a.present[blockOf(a, p1)];
    const std::vector<bool>& in2 = a.present[blockOf(a, p2)];
    return blocksSearchable(in1, in2, reach) && columnSearchable(a, in1, p1, reach) &&
           columnSearchable(a, in2, p2, reach) && pairPassesTest(a, in1, in2, p1, p2, reach);
}

}  // namespace

void markReachable(EvolvedAlignment& alignment, const ReachOptions& reach) {
    for (EvolvedHelix& h : alignment.helices) {
        // Marks and longestRun are reset first, so the function can be called again with other
        // options.
        h.reachable.assign(h.length, false);
        int run = 0, count = 0;
        h.longestRun = 0;
        for (int k = 0; k < h.length; ++k) {
            h.reachable[k] = pairReachable(alignment, h.left + k, h.right + h.length - 1 - k, reach);
            run = h.reachable[k] ? run + 1 : 0;
            count += h.reachable[k];
            h.longestRun = std::max(h.longestRun, run);
        }
        // Both conditions must hold: an unbroken run of at least the stem length, and enough
        // reachable pairs in total, which need not be neighbours. Marks 1101 give a run of 2 and a
        // count of 3. A stem of 0 still requires one pair.
        h.isReachable = h.longestRun >= std::max(1, reach.stem) && count >= reach.clusterMin;
    }
}

void writeEvolvedMaf(std::ostream& os, const EvolvedAlignment& a) {
    const EvolverOptions& o = a.options;
    SeededRandom rng(o.seed ^ 0x5A5A5A5A5A5A5A5AULL);  // its own stream: positions only
    const int n = static_cast<int>(a.names.size());
    std::vector<long> position(n);
    std::vector<std::string> chroms(n);
    for (int s = 0; s < n; ++s) {
        // The reference starts at refStart so that its coordinates match the truth table; other
        // species get arbitrary starting points.
        position[s] = s == 0 ? o.refStart : rng.between(1000000, 90000000);
        chroms[s] = s == 0 ? o.chrom : "chr" + std::to_string(1 + rng.below(22));
    }
    os << "##maf version=1 scoring=synthetic\n# evolved alignment: seed " << o.seed << " species "
       << n << " length " << o.length << " tree length " << o.treeLength << " tree "
       << a.tree.newick(a.names) << "\n\n";
    for (size_t b = 0; b < a.blockStarts.size(); ++b) {
        const long start = a.blockStarts[b];
        const long end = b + 1 < a.blockStarts.size() ? a.blockStarts[b + 1] : o.length;
        os << "a score=" << (1000 + rng.below(90000)) << ".0\n";
        for (int s = 0; s < n; ++s) {
            if (!a.present[b][s]) continue;
            std::string text;
            for (long p = start; p < end; ++p) {
                text += a.rows[s][p];
                auto ins = a.insertions.find(p);
                // Inserted columns follow the letter of their position. Each row takes its own
                // equally long text, which keeps the rows of a block the same width.
                if (ins != a.insertions.end()) text += ins->second[s];
            }
            // MAF sizes count letters without gaps.
            const long residues = static_cast<long>(text.size()) -
                                  std::count(text.begin(), text.end(), '-');
            os << "s " << a.names[s] << "." << chroms[s] << " " << position[s] << " " << residues
               << " + " << (s == 0 ? o.refStart + o.length + 1000000 : 200000000L) << " " << text
               << "\n";
            // Advances by the letters written, so a species' next row continues where this one
            // ended; blocks that lack it leave its position unchanged.
            position[s] += residues;
        }
        os << "\n";
    }
}

void writeHelixTruth(std::ostream& os, const EvolvedAlignment& a, const ReachOptions& reach) {
    const EvolverOptions& o = a.options;
    os << "# length " << o.length << " chrom " << o.chrom << " refStart " << o.refStart
       << " seed " << o.seed << " treeLength " << o.treeLength << " reach: rows " << reach.rowsMin
       << " basepairs " << reach.basepairs << " stem " << reach.stem << " clusterMin "
       << reach.clusterMin << "\n";
    os << "#helix\tclass\tlength\tchrom\tleft_start\tleft_end\tright_start\tright_end"
          "\treachable\treachable_pairs\tlongest_run\tpairs\tpair_reachable\n";
    for (size_t h = 0; h < a.helices.size(); ++h) {
        const EvolvedHelix& x = a.helices[h];
        const long l = o.refStart + x.left, r = o.refStart + x.right;
        os << h + 1 << "\t" << x.siteClass << "\t" << x.length << "\t" << o.chrom << "\t" << l
           << "\t" << l + x.length << "\t" << r << "\t" << r + x.length << "\t"
           << (x.isReachable ? 1 : 0) << "\t"
           << std::count(x.reachable.begin(), x.reachable.end(), true) << "\t" << x.longestRun
           << "\t";
        // The right position falls as the left one rises, because the arms pair antiparallel.
        // Starts 1000100 and 1000200 with length 4 give 1000100:1000203 through 1000103:1000200.
        for (int k = 0; k < x.length; ++k)
            os << (k ? "," : "") << l + k << ":" << r + x.length - 1 - k;
        os << "\t";
        for (int k = 0; k < x.length; ++k) os << (x.reachable[k] ? '1' : '0');
        os << "\n";
    }
}
