// tests/search/ColumnStoreTest.cpp
#include "search/ColumnStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SearchTestAlignments.h"
#include "align/MAFAlignment.h"

namespace {

// ---- the byte-wise rules the word-wise tests must give ----

bool isGapChar(char c) { return c == '-' || c == '.'; }

// Works on ASCII codes, 'a' (97) to 'A' (65), so the result does not depend on the locale as
// toupper would. Gaps, digits and other characters pass through.
char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Since lower case stays, complementing first changes the outcome by case: 'A' becomes 'T' and
// fails against 'T', while 'a' remains and pairs with it as A-T.
char complementChar(char c) {
    switch (c) {
    case 'A': return 'T';
    case 'T': return 'A';
    case 'C': return 'G';
    case 'G': return 'C';
    default: return c;  // lower case, U, N and all else stay
    }
}

// Both values lie above the pair types 0 to 9, so one int can carry either a type or an outcome.
enum { GAP = 10, FAIL = 11 };

// Pair types 0 to 5 Watson-Crick, 6 to 9 G-U; gaps on either side and upper-case N count as gaps.
int classify(char a, char b) {
    // Gaps are tested before anything else, so a gap opposite an unknown letter counts as a gap
    // and not as a failure.
    if (isGapChar(a) || isGapChar(b)) return GAP;
    const char x = upperChar(a), y = upperChar(b);
    static const char* TYPES[] = {"AT", "AU", "CG", "GC", "TA", "UA", "GT", "GU", "TG", "UG"};
    for (int t = 0; t < 10; ++t)
        if (TYPES[t][0] == x && TYPES[t][1] == y) return t;
    // Tests the characters as given, not their upper-case forms: 'N' against 'A' is a gap, 'n'
    // against 'A' a failure.
    if (a == 'N' || b == 'N') return GAP;
    return FAIL;
}

// Largest allowed shares of G-U pairs and of gaps among the shared assemblies. A share equal to
// its limit still passes.
struct Rules {
    double guMax, gapMax;
};

// One column: the row names of its block and its characters.
struct RefColumn {
    // Not owned: the row names must outlive the column and stay in place. Character r of chars
    // belongs to name r.
    const std::vector<std::string>* names;
    std::string chars;
};

// The pair test over the assemblies both blocks hold, each at its last row.
bool referencePair(const RefColumn& x, const RefColumn& y, bool complementFirst,
                   unsigned long bpMin, const Rules& rules) {
    std::map<std::string, size_t> rowsX, rowsY;
    // Assigning by name lets a later row overwrite an earlier one, which is how a repeated
    // assembly ends up at its last row.
    for (size_t r = 0; r < x.names->size(); ++r) rowsX[(*x.names)[r]] = r;
    for (size_t r = 0; r < y.names->size(); ++r) rowsY[(*y.names)[r]] = r;
    unsigned int types = 0, n = 0, gu = 0, gaps = 0;
    for (const auto& entry : rowsX) {
        auto other = rowsY.find(entry.first);
        // An assembly missing from the other block is left out altogether; it neither counts as a
        // gap nor enlarges n.
        if (other == rowsY.end()) continue;
        ++n;
        char a = x.chars[entry.second];
        if (complementFirst) a = complementChar(a);
        const int type = classify(a, y.chars[other->second]);
        // One failing assembly rejects the pair whatever the limits are.
        if (type == FAIL) return false;
        if (type == GAP) {
            ++gaps;
        } else {
            // One bit per type, so the same pair in several assemblies counts once towards bpMin.
            types |= 1u << type;
            gu += type >= 6;
        }
    }
    // Without a shared assembly the pair fails, which also keeps the shares below from dividing by
    // zero.
    if (n == 0) return false;
    // Both shares are taken over all n shared assemblies, gaps included. With 13 assemblies and
    // gapMax 0.2, two gaps pass (0.154) and three do not (0.231).
    return static_cast<double>(gu) / n <= rules.guMax &&
           static_cast<double>(gaps) / n <= rules.gapMax &&
           static_cast<unsigned long>(__builtin_popcount(types)) >= bpMin;
}

// The helix rules of a pair (c, p) from the four neighbour tests, and whether the helix failed.
bool referenceNeighbors(const std::vector<RefColumn>& cols, int c, int p, bool matching,
                        int mode, bool& helixFailed) {
    // The neighbour tests use these limits and one pair type, so a store compared with this
    // function must be given 0.5 and 0.2 in setRules.
    const Rules rules{0.5, 0.2};
    auto pairs = [&](int x, int y) {
        return referencePair(cols[x], cols[y], matching, 1, rules);
    };
    // All four tests are evaluated at once and index cols without a check, so c and p need a
    // column on either side.
    const bool afterBefore = pairs(c + 1, p - 1), beforeAfter = pairs(c - 1, p + 1);
    const bool afterAfter = pairs(c + 1, p + 1), beforeBefore = pairs(c - 1, p - 1);
    // A helix goes on along c + 1 with p + 1 when matching, and along c + 1 with p - 1 otherwise.
    // It fails when neither of its two neighbour pairs holds.
    helixFailed = matching ? !afterAfter && !beforeBefore : !afterBefore && !beforeAfter;
    if (helixFailed) return false;
    if (mode == 0) return true;
    // From here on the neighbours in the other direction count against the pair: mode 2 rejects if
    // either of the two pairs, mode 1 only if both do, and mode 0 has already returned.
    const bool first = matching ? beforeAfter : afterAfter;
    if (mode == 2 && first) return false;
    if (mode == 1 && !first) return true;
    return !(matching ? afterBefore : beforeBefore);
}

// ---- random alignments whose columns often pair ----

const std::string LETTERS = "ACGTUacgtuNn-.X";

// A character that pairs with x as a complement (or as the same letter with matching), or as
// a wobble; with probability noise any character.
char partnerOf(char x, bool matching, double noise, std::mt19937& random) {
    // One draw decides between a random letter, the regular partner and, above 0.9, a swap of G
    // and T. A second draw lowers the case, four times as often as the noise rate.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double roll = uniform(random);
    if (roll < noise) return LETTERS[random() % LETTERS.size()];
    const char u = upperChar(x);
    char y = matching ? u : complementChar(u);
    if (roll > 0.9) y = u == 'G' ? 'T' : u == 'T' ? 'G' : y;
    return uniform(random) < 4 * noise ? static_cast<char>(std::tolower(y)) : y;
}

// Holds the same columns twice: in the store under test, built from the alignment, and as plain
// strings for the reference functions. Five blocks of 10 columns give the ids 0 to 49, in block
// order. The reference columns point into names, so a copy of a Fixture would still refer to the
// original's names.
struct Fixture {
    MAFAlignment maf;
    std::vector<std::vector<std::string> > names;  // per block
    std::vector<RefColumn> columns;                // per column id
    ColumnStore store;

    // Blocks of n rows: random; then derived from the first block read backwards (a reverse
    // helix) and forwards, each in the same layout and with the rows shuffled, one dropped,
    // one repeated and one new assembly.
    Fixture(size_t n, unsigned int seed) {
        std::mt19937 random(seed);
        const int length = 10;
        std::vector<std::string> own;
        for (size_t r = 0; r < n; ++r) own.push_back(r == 0 ? "hg18" : "s" + std::to_string(r));
        std::vector<std::string> other = own;
        // Starting at the second entry keeps hg18 in row 0 of every layout.
        std::shuffle(other.begin() + 1, other.end(), random);
        // For 13 rows this drops one, repeats one and adds "extra", giving 14. With a single row
        // there is nothing to drop or repeat, and the layout is hg18 and "extra".
        if (n > 2) other.pop_back();
        if (n > 1) other.push_back(other[1]);  // a repeated assembly: its last row counts
        other.push_back("extra");
        // Since one failing row rejects a pair, the noise shrinks with the number of rows: 0.5 / n
        // leaves about half a random letter per column. At a fixed rate hardly a pair of 100 rows
        // would pass.
        const double noise = std::min(0.2, 0.5 / static_cast<double>(n));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<std::string> first(length);
        for (std::string& column : first)
            for (size_t r = 0; r < n; ++r)
                column += r == 0                 ? "ACGT"[random() % 4]
                          : uniform(random) < noise ? LETTERS[random() % LETTERS.size()]
                                                    : "ACGT"[random() % 4];
        auto derived = [&](const std::vector<std::string>& layout, bool backwards) {
            std::vector<std::string> out(length);
            for (int k = 0; k < length; ++k) {
                // Drawn for each column, so one block holds both partners by complement and
                // partners by equal letter.
                const bool matching = random() % 2 == 0;
                for (const std::string& name : layout) {
                    // A name absent from the first layout, here "extra", gives row n and takes 'A'
                    // as the letter to pair with.
                    const size_t row = static_cast<size_t>(
                        std::find(own.begin(), own.end(), name) - own.begin());
                    const char x = row < n ? first[backwards ? length - 1 - k : k][row] : 'A';
                    char y = partnerOf(x, matching, noise, random);
                    // Keeps gaps and N out of the hg18 row of derived blocks; the first block has
                    // plain letters there anyway.
                    if (name == "hg18" && (isGapChar(y) || y == 'N' || y == 'n')) y = 'A';
                    out[k] += y;
                }
            }
            return out;
        };
        // The elements of a braced list are evaluated from left to right, so the derived blocks
        // draw their random numbers in a fixed order.
        const std::vector<std::vector<std::string> > blocks = {
            first, derived(own, true), derived(other, true), derived(own, false),
            derived(other, false)};
        // Runs parallel to blocks. It must have its final contents before the columns below take
        // addresses of its elements.
        names = {own, own, other, own, other};
        std::vector<TestBlock> test;
        for (size_t b = 0; b < blocks.size(); ++b) test.push_back(TestBlock{names[b], blocks[b]});
        buildTestAlignment(maf, test);
        for (size_t b = 0; b < blocks.size(); ++b)
            for (const std::string& column : blocks[b])
                columns.push_back(RefColumn{&names[b], column});
        store.build(maf, nullptr);
    }
};

// The second layout has one row more than the first, so 64 also brings 65 rows, and both sides of
// a 64-row border are tested, along with a single row and 100.
const size_t SIZES[] = {1, 13, 64, 100};

}  // namespace

// Reads each column back from the store and compares it with the reference text, then checks that
// blocks share a layout when their row names agree in order.
TEST(ColumnStore, KeepsEachBlocksCharactersColumnByColumn) {
    Fixture f(13, 7);
    for (int x = 0; x < static_cast<int>(f.columns.size()); ++x) {
        const int block = f.store.blockOf(x);
        EXPECT_EQ(std::string(f.store.columnIn(block, x), f.store.rowsOf(block)),
                  f.columns[x].chars) << "column " << x;
        EXPECT_EQ(f.store.layout(f.store.layoutOf(block)).names, *f.columns[x].names);
    }
    EXPECT_EQ(f.store.layoutOf(0), f.store.layoutOf(1));  // the same rows, the same layout
    EXPECT_NE(f.store.layoutOf(0), f.store.layoutOf(2));
}

// Compares the store with referencePair on all 50 x 50 column pairs under 24 settings, 60000
// comparisons per size. Pairs are taken in both orders, within a block and across layouts.
TEST(ColumnStore, PairTestGivesTheByteWiseRulesOnRandomColumns) {
    const Rules RULES[] = {{0.5, 0.2}, {0.0, 0.0}, {1.0, 1.0}, {0.25, 0.5}};
    for (size_t n : SIZES) {
        Fixture f(n, static_cast<unsigned int>(n));
        const int total = static_cast<int>(f.columns.size());
        unsigned long passed = 0;
        for (const Rules& rules : RULES)
            for (bool complementFirst : {false, true})
                for (unsigned long bpMin : {1ul, 2ul, 3ul}) {
                    // The rules change here without a new build, so results must follow the latest
                    // call.
                    f.store.setRules(rules.guMax, rules.gapMax, false, 0);
                    for (int i = 0; i < total; ++i)
                        for (int j = 0; j < total; ++j) {
                            const bool expected = referencePair(f.columns[i], f.columns[j],
                                                                complementFirst, bpMin, rules);
                            ASSERT_EQ(f.store.isColumnPairAlmostComplementary(
                                          i, j, complementFirst, bpMin),
                                      expected)
                                << n << " rows, columns " << i << " " << j << " "
                                << f.columns[i].chars << " " << f.columns[j].chars
                                << " complement first " << complementFirst << " types "
                                << bpMin << " gu " << rules.guMax << " gap " << rules.gapMax;
                            // Counts expected passes. Without the minimum below, a store that
                            // refuses everything could agree with a reference that does too.
                            passed += expected;
                        }
                }
        EXPECT_GT(passed, 100u) << n << " rows: too few pairs pass to tell";
    }
}

// The same test by the prepared route: viewQuery for the query column, laneQuery to fit it to the
// partner's layout, then passesPairTest. The pair test needs lanes made for the layout of the
// partner it is given.
TEST(ColumnStore, QueryLanesGiveTheGenericPairTestInEveryLayout) {
    for (size_t n : SIZES) {
        Fixture f(n, static_cast<unsigned int>(n) + 1);
        f.store.setRules(0.5, 0.2, false, 0);
        const int total = static_cast<int>(f.columns.size());
        for (int c = 0; c < total; ++c) {
            const ColumnStore::QueryViews query = f.store.viewQuery(c, true);
            // One lanes object serves all partners of a query. Their layouts alternate from block
            // to block (ids 20 to 29 differ from 10 to 19 and 30 to 39), so contents left from an
            // earlier layout would show as wrong results.
            ColumnStore::QueryLanes lanes;
            for (int p = 0; p < total; ++p) {
                const ColumnStore::ColumnView partner = f.store.viewOf(p);
                f.store.laneQuery(query, partner.layout, lanes);
                for (bool complementFirst : {false, true})
                    ASSERT_EQ(f.store.passesPairTest(lanes, partner, complementFirst, 2),
                              referencePair(f.columns[c], f.columns[p], complementFirst, 2,
                                            Rules{0.5, 0.2}))
                        << n << " rows, columns " << c << " " << p;
            }
        }
    }
}

// Checks both helix directions under the three modes against referenceNeighbors, comparing the
// verdict and also the reason for a refusal.
TEST(ColumnStore, NeighbourChecksGiveTheByteWiseRulesInEveryMode) {
    for (size_t n : SIZES) {
        Fixture f(n, static_cast<unsigned int>(n) + 2);
        const int total = static_cast<int>(f.columns.size());
        for (bool matching : {false, true})
            for (int mode = 0; mode <= 2; ++mode) {
                f.store.setRules(0.5, 0.2, matching, mode);
                unsigned long accepted = 0;
                // Leaves out the first and last column, which lack a neighbour. At inner block
                // borders the neighbour is simply the next id, so query 9 has its follower in
                // another block.
                for (int c = 1; c + 1 < total; ++c) {
                    const ColumnStore::QueryViews query = f.store.viewQuery(c, true);
                    ColumnStore::QueryLanes lanes;
                    for (int p = 1; p + 1 < total; ++p) {
                        const ColumnStore::ColumnView partner = f.store.viewOf(p);
                        f.store.laneQuery(query, partner.layout, lanes);
                        bool helixFailed = false, expectedFailed = false;
                        const bool expected =
                            referenceNeighbors(f.columns, c, p, matching, mode, expectedFailed);
                        ASSERT_EQ(f.store.passesNeighborChecks(query, lanes, p, partner,
                                                               helixFailed),
                                  expected)
                            << n << " rows, pair " << c << " " << p << " matching "
                            << matching << " mode " << mode;
                        // A refusal can come from the helix or from the opposite direction, and
                        // the return value alone does not tell which.
                        ASSERT_EQ(helixFailed, expectedFailed) << c << " " << p;
                        accepted += expected;
                    }
                }
                EXPECT_GT(accepted, 0u) << n << " rows, matching " << matching << " mode " << mode;
            }
    }
}

// Column 0 and the last column have just one neighbour, so the checks are passed over and the pair
// is accepted, even in mode 2, the strictest.
TEST(ColumnStore, ColumnsAtTheEndsOfTheAlignmentSkipTheNeighbourChecks) {
    Fixture f(13, 5);
    f.store.setRules(0.5, 0.2, false, 2);
    const int last = static_cast<int>(f.columns.size()) - 1;
    for (int c : {0, last}) {
        const ColumnStore::QueryViews query = f.store.viewQuery(c, true);
        EXPECT_FALSE(query.hasNeighbors) << c;
        ColumnStore::QueryLanes lanes;
        const ColumnStore::ColumnView partner = f.store.viewOf(5);
        f.store.laneQuery(query, partner.layout, lanes);
        // Starts as true so that the check below proves the call has written false to it.
        bool helixFailed = true;
        EXPECT_TRUE(f.store.passesNeighborChecks(query, lanes, 5, partner, helixFailed));
        EXPECT_FALSE(helixFailed);
    }
}

// setRules takes mode 3 without complaint; the program ends when the neighbour checks use it. Both
// columns have neighbours, as columns at the ends would skip the checks.
TEST(ColumnStoreDeathTest, AntiNeighbourModeAboveTwoIsRefused) {
    Fixture f(13, 3);
    f.store.setRules(0.5, 0.2, false, 3);
    const ColumnStore::QueryViews query = f.store.viewQuery(5, true);
    ColumnStore::QueryLanes lanes;
    const ColumnStore::ColumnView partner = f.store.viewOf(25);
    f.store.laneQuery(query, partner.layout, lanes);
    bool helixFailed = false;
    EXPECT_EXIT(f.store.passesNeighborChecks(query, lanes, 25, partner, helixFailed),
                ::testing::ExitedWithCode(1), "Invalid anti-neighdbor mode");
}

TEST(ColumnStore, ARepeatedAssemblyPairsOnlyInItsLastRow) {
    // Rows hg18, mm8, mm8: the first mm8 row shows what would add a pair type, a G-U pair or a
    // failure, were it read.
    struct Case { std::string x, y; unsigned long bpMin; double guMax; bool pass; } cases[] = {
        {"ACA", "TGT", 2, 0.5, false},  // C-G in the first mm8 row is not a second type
        {"ACA", "TGT", 1, 0.5, true},
        {"GAG", "CTC", 2, 0.5, false},  // nor A-T
        {"AGC", "TTG", 2, 0.0, true},   // G-U there is not counted either
        {"AGC", "TCG", 2, 0.0, true},   // nor fails
    };
    for (const Case& c : cases) {
        MAFAlignment maf;
        const std::vector<std::string> rows = {"hg18", "mm8", "mm8"};
        // One block with two columns, whose ids are 0 and 1. Character r of each string belongs to
        // row r, so "ACA" against "TGT" reads A-T, C-G, A-T; without the middle row one pair type
        // is left, too few for bpMin 2.
        buildTestAlignment(maf, {TestBlock{rows, {c.x, c.y}}});
        ColumnStore store;
        store.build(maf, nullptr);
        store.setRules(c.guMax, 0.2, false, 0);
        EXPECT_EQ(store.isColumnPairAlmostComplementary(0, 1, false, c.bpMin), c.pass)
            << c.x << " " << c.y;
    }
}

// Tests many partner columns in one call of testSides, which gives for each side whether the
// columns after and before the query pair with it.
TEST(ColumnStore, SideSweepGivesTheByteWiseNeighbourTests) {
    // 13 and 20 rows take the one-word lanes of 16 and 32 bits, 1 and 100 the general test;
    // queries at a block's end have a neighbour of another block.
    for (size_t n : {size_t(1), size_t(13), size_t(20), size_t(100)}) {
        Fixture f(n, static_cast<unsigned int>(n) + 3);
        const int total = static_cast<int>(f.columns.size());
        // Every column as a side, its planes copied side by side as a pattern's groups hold them.
        std::vector<std::pair<int, uint32_t> > sides;
        std::vector<unsigned char> planes;
        for (int p = 0; p < total; ++p) {
            const ColumnStore::ColumnView view = f.store.viewOf(p);
            // A side is its layout and the byte offset of its planes, recorded before the planes
            // are appended.
            sides.push_back(std::make_pair(view.layout, static_cast<uint32_t>(planes.size())));
            planes.insert(planes.end(), view.planes,
                          view.planes + f.store.planeBytes(view.layout));
            // Rounds the size up to a multiple of 8, from 13 to 16 for example, so that the next
            // side starts on a word border.
            planes.resize((planes.size() + 7) / 8 * 8);
        }
        // A byte vector need not start on an 8-byte border, so the planes are copied into words;
        // the offsets stay the same.
        std::vector<uint64_t> aligned((planes.size() + 7) / 8);
        std::copy(planes.begin(), planes.end(), reinterpret_cast<unsigned char*>(aligned.data()));
        for (bool matching : {false, true}) {
            f.store.setRules(0.5, 0.2, matching, 0);
            unsigned long pairing = 0;
            for (int c = 1; c + 1 < total; ++c) {
                const ColumnStore::QueryViews query = f.store.viewQuery(c, true);
                ColumnStore::QueryLanes lanes;
                std::vector<unsigned char> tests(sides.size());
                f.store.testSides(query, lanes, sides.data(), sides.size(),
                                  reinterpret_cast<const unsigned char*>(aligned.data()),
                                  tests.data());
                // Sides include the first and last column, because only the query's neighbours are
                // looked at here, not those of the side.
                for (int p = 0; p < total; ++p) {
                    const Rules rules{0.5, 0.2};
                    const bool after = referencePair(f.columns[c + 1], f.columns[p], matching, 1,
                                                     rules);
                    const bool before = referencePair(f.columns[c - 1], f.columns[p], matching,
                                                      1, rules);
                    // Bit 0 stands for the column after the query and bit 1 for the one before, so
                    // 3 means that both pair with the side.
                    ASSERT_EQ(tests[p], (after ? 1 : 0) | (before ? 2 : 0))
                        << n << " rows, query " << c << " side " << p << " matching "
                        << matching;
                    pairing += after + before;
                }
            }
            // Guards against a run in which no side pairs and all-zero results would agree.
            EXPECT_GT(pairing, 0u) << n << " rows, matching " << matching;
        }
    }
}
