// src/search/ColumnStore.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/Error.h"

class MAFAlignment;
class MAFSearchTables3;

// The alignment column by column for the search: each block's characters column-major, each
// column also as bit planes with one lane per row, the row layouts of the blocks and the rows two
// layouts share, and the exact column-pair test and helix-neighbour tests as word operations.
// Column ids are 0-based over the whole alignment. A copy shares the characters and planes with
// the store it was made from (they are never written after build) and has its own memos, so each
// thread of a search works on a copy of its own without locks.
class ColumnStore {
public:
    // How the rows of one assembly layout (the names of a block's rows, or of a slice) meet the
    // search tables and other layouts; built once per distinct layout and reused.
    struct Layout {
        std::vector<std::string> names;
        int refRow;                         // first row of the reference, -1 without
        std::vector<int> ids;               // table assembly id per row, -1 outside the tables
        std::vector<signed char> pairKind;  // per row pair i * n + j: PAIR_* below
        std::map<std::string, unsigned int> rowOf;  // assembly -> its last row
        std::vector<int> rowOfId;  // table assembly id -> its last row, -1 without
        // Each row a distinct assembly of the tables, the reference among them, and the tables
        // built for it with unambiguous keys: a search then asks, of every row it reads, for the
        // letter its own column shows there.
        bool exactSearch = false;
        unsigned int words = 1;  // words of laneBits lanes per bit plane of a column
    };
    enum { PAIR_NONE = 0, PAIR_INDEXED = 1, PAIR_BY_KEY = 2 };
    // The rows of the assemblies two layouts share, as pairs of (row in 1, row in 2) from offset
    // in the pool; direct: every pair is (r, r), so the lanes of the two line up; mask: the
    // shared rows as lanes of layout 2, words of that layout from maskOffset in the mask pool.
    struct RowPairs {
        uint32_t offset;
        uint32_t count;
        uint32_t maskOffset;
        uint32_t words;  // of layout 2
        bool direct;
    };
    // A column resolved for a run of pair tests: its block, the block's layout, its characters
    // and its bit planes.
    struct ColumnView {
        int block;
        int layout;
        const char* chars;
        const unsigned char* planes;  // PLANES planes of the layout's words of laneBits lanes
    };
    // A query column and, where the neighbour checks apply to it, the columns beside it.
    struct QueryViews {
        ColumnView self;
        bool hasNeighbors;
        ColumnView before;
        ColumnView after;
    };
    // The planes of a query column and of its neighbours in the lanes of one partner layout;
    // the caller keeps one per query and passes it to laneQuery before each partner.
    struct QueryLanes {
        int layout = -1;  // the partner layout the lanes are for, -1: none yet
        RowPairs rows{0, 0, 0, 1, false};
        const unsigned char* self = nullptr;
        const unsigned char* before = nullptr;  // null where the neighbour has another layout
        const unsigned char* after = nullptr;
        std::vector<uint64_t> buffer;
        std::vector<size_t> slotOf;  // per partner layout: its lanes in buffer, SIZE_MAX: none
    };
    enum { PARTNER_BEFORE = 1, PARTNER_AFTER = 2 };

    ColumnStore();
    // Copies the blocks of maf (whose search tables are tables, may be null) and builds their
    // layouts; whatever was built before goes.
    void build(const MAFAlignment& maf, const MAFSearchTables3* tables);
    // Forgets what build made; isBuilt() is false until the next build.
    void clear();
    bool isBuilt() const { return built; }
    // The rules of the pair and neighbour tests: the largest fractions of G-U pairs and of gap
    // positions among the shared rows, matching instead of complementary columns, and the
    // anti-neighbour mode (0 to 2).
    void setRules(double guFractionMax, double gapFractionMax, bool matching, int antiNeighborMode);

    size_t blockCount() const { return blockInfo.size(); }
    int totalLength() const { return colStarts.empty() ? 0 : colStarts.back(); }
    int colStart(int block) const { return colStarts[block]; }
    // Each block's first column id, then the total length.
    const std::vector<int>& colStartList() const { return colStarts; }
    // One past the last column of block.
    int colEnd(int block) const { return colStarts[block + 1]; }
    unsigned int rowsOf(int block) const { return blockInfo[block].rows; }
    int layoutOf(int block) const { return blockInfo[block].layout; }
    const Layout& layout(int id) const { return layouts[id]; }
    size_t layoutCount() const { return layouts.size(); }
    // The id of the layout of these row names, made where new.
    int findLayout(const std::vector<std::string>& names);

    int blockOf(int col);
    // The block of column x, which lies after block.
    int blockFrom(int block, int x) const;
    // The characters of column x (in the given block, which must hold it), row by row.
    const char* columnIn(int block, int x) const {
        const BlockInfo& info = blockInfo[block];
        return charBase + info.chars + static_cast<size_t>(x - info.start) * info.rows;
    }
    // The characters of column x, where block is the block of an earlier column of an ascending
    // run; moves block on to x's. Called twice per candidate, so the common case is inline.
    const char* columnAt(int x, int& block) const {
        if (colStarts[block + 1] <= x) block = blockFrom(block, x);
        return columnIn(block, x);
    }
    // The start of the one array that holds every column's planes, and its bytes: a column's
    // planes can be named by their offset from it.
    const unsigned char* planesStart() const { return planeBase; }
    size_t planesBytes() const { return arrays ? arrays->planes.size() * sizeof(uint64_t) : 0; }
    const unsigned char* planesIn(int block, int x) const {
        const BlockInfo& info = blockInfo[block];
        return planeBase + info.planes +
               static_cast<size_t>(x - info.start) * info.stride;
    }
    // Starts loading column x (as columnAt) ahead of its test: its planes with those of the
    // columns beside it in its block, which the neighbour checks of an accepted pair read, and
    // with chars its characters.
    void fetchColumn(int x, int& block, bool chars) const;
    ColumnView viewOf(int col);
    ColumnView viewIn(int block, int col) const {
        return ColumnView{block, blockInfo[block].layout, columnIn(block, col),
                          planesIn(block, col)};
    }
    // The view of column col + delta, where view shows column col.
    ColumnView besideOf(const ColumnView& view, int col, int delta);
    // Column c and, with neighborCheck and c not at an end of the alignment, its neighbours.
    QueryViews viewQuery(int c, bool neighborCheck);

    // The rows two layouts share: commonRows indexes them for one first layout at a time,
    // findCommonRows finds them in the map, and rowsBetween takes the index where it holds
    // layout1.
    RowPairs commonRows(int layout1, int layout2);
    const RowPairs& findCommonRows(int layout1, int layout2);
    RowPairs rowsBetween(int layout1, int layout2);
    const std::pair<uint32_t, uint32_t>* rowPairs(const RowPairs& rows) const {
        return &rowPairPool[rows.offset];
    }

    // The column-pair test of columns i and j over the rows their blocks share.
    bool isColumnPairAlmostComplementary(int i, int j, bool complementFirst,
                                         unsigned long basepairTypeMin);
    // The same for two resolved columns.
    bool passesPairTest(const ColumnView& first, const ColumnView& second, bool complementFirst,
                        unsigned long basepairTypeMin);
    // Puts query (and its neighbours of its own layout) into the lanes of partnerLayout, unless
    // lanes hold them already.
    void laneQuery(const QueryViews& query, int partnerLayout, QueryLanes& lanes);
    // The pair test of the query of lanes with partner (of the layout of lanes).
    bool passesPairTest(const QueryLanes& lanes, const ColumnView& partner, bool complementFirst,
                        unsigned long basepairTypeMin) const {
        return pairWords(lanes.self, partner.planes, lanes.rows, complementFirst,
                         basepairTypeMin);
    }
    // Whether the query's neighbour after it (after) or before it pairs with y, the partner's
    // neighbour (of a partner of the layout of lanes), in the helix rules' sense.
    bool neighborPairs(const QueryViews& query, const QueryLanes& lanes, bool after,
                       const ColumnView& y);
    // For each of count sides (columns beside a partner, as their layout and the start of their
    // planes in planes, in bytes): bit 1 whether the query's neighbour after it pairs with the
    // side, bit 2 whether the one before it does, written to out[0 .. count).
    void testSides(const QueryViews& query, QueryLanes& lanes,
                   const std::pair<int, uint32_t>* sides, size_t count,
                   const unsigned char* planes, unsigned char* out);
    // The helix-neighbour checks of an accepted pair (query, partner p): false where they
    // reject it, with helixFailed when neither pair of neighbours continues the helix.
    bool passesNeighborChecks(const QueryViews& query, const QueryLanes& lanes, int p,
                              const ColumnView& partner, bool& helixFailed);
    // The neighbour rules of a pair, given whether the query's neighbour after it (after(x))
    // and before it (before(x)) pairs with the partner's neighbour x (PARTNER_BEFORE or
    // PARTNER_AFTER); each is asked only where the rules need it. helixFailed tells whether
    // neither pair of neighbours continues the helix.
    template <typename After, typename Before>
    bool neighborRules(After after, Before before, bool& helixFailed) const;

    // Bit planes per column: A, C, G, T and U in either case, gap ('-', '.') or upper-case N,
    // lower case; each plane the column's words of its layout.
    enum { PLANE_A, PLANE_C, PLANE_G, PLANE_T, PLANE_U, PLANE_GAP, PLANE_LOWER, PLANES = 8 };
    // The bytes of a column's planes in layout.
    size_t planeBytes(int layout) const { return PLANES * layouts[layout].words * laneBits / 8; }

private:
    // The pair test on planes: first already in the lanes of second, rows their shared rows.
    bool pairWords(const unsigned char* first, const unsigned char* second, const RowPairs& rows,
                   bool complementFirst, unsigned long basepairTypeMin) const;
    // The pair test of two resolved columns through their shared rows.
    bool pairThrough(const ColumnView& first, const ColumnView& second, const RowPairs& rows,
                     bool complementFirst, unsigned long basepairTypeMin);
    // The planes of column (its characters) in the lanes of layout2 through rows, written to
    // out.
    void remap(const ColumnView& column, const RowPairs& rows, int layout2,
               unsigned char* out) const;
    void copyBlocks(const MAFAlignment& maf, std::vector<char>& columnChars);
    void makePlanes(const std::vector<char>& columnChars, std::vector<uint64_t>& planes);

    const MAFAlignment* maf = nullptr;
    const MAFSearchTables3* tables = nullptr;
    bool built = false;
    double guFractionMax = 0.5;
    double gapFractionMax = 0.2;
    bool matching = false;
    int antiNeighborMode = 0;
    std::vector<int> colStarts;  // column id of each block's column 0, then the total length
    // The alignment column by column (each column's rows side by side): a pair test then reads
    // one or two cache lines per column instead of one per row. Both arrays are the largest
    // part of the store and read only once built: copies share them.
    struct Arrays {
        std::vector<char> columnChars;
        std::vector<uint64_t> planes;
    };
    std::shared_ptr<const Arrays> arrays;
    const char* charBase = nullptr;  // into arrays: columnIn and planesIn skip the indirection
    const unsigned char* planeBase = nullptr;
    // Lanes per plane word: 16, 32 or 64, as few as the blocks' rows allow, so that a column of
    // up to 16 rows takes 16 bytes.
    unsigned int laneBits = 64;
    // What a column's address needs of its block, in one place: a candidate in a block met
    // for the first time then costs one cache line here.
    struct alignas(32) BlockInfo {
        size_t chars = 0;   // start of the block in columnChars
        size_t planes = 0;  // start of the block in planes, in bytes
        uint32_t stride = 0;  // bytes of planes per column
        uint32_t rows = 0;
        int layout = 0;
        int start = 0;  // column id of the block's column 0
    };
    std::vector<BlockInfo> blockInfo;
    std::vector<Layout> layouts;
    std::map<std::vector<std::string>, int> layoutIds;
    std::unordered_map<uint64_t, RowPairs> rowPairIndex;
    std::vector<std::pair<uint32_t, uint32_t> > rowPairPool;
    std::vector<uint64_t> maskPool;
    int lastBlocks[2] = {-1, -1};  // blocks of the last columns looked up
    int nextMemo = 0;
    // The common rows of one first layout by second layout: pointers into rowPairIndex, which a
    // copy has its own of, so a copy starts the memo afresh.
    struct LayoutMemo {
        int layout = -1;
        std::vector<const RowPairs*> rows;
        LayoutMemo() = default;
        LayoutMemo(const LayoutMemo&) {}
        LayoutMemo& operator=(const LayoutMemo&) {
            layout = -1;
            rows.clear();
            return *this;
        }
        LayoutMemo(LayoutMemo&&) = default;  // the map's entries move with it
        LayoutMemo& operator=(LayoutMemo&&) = default;
    };
    LayoutMemo rowPairsByLayout;
    std::vector<uint64_t> scratch;  // working space of the generic pair test
};

template <typename After, typename Before>
bool ColumnStore::neighborRules(After after, Before before, bool& helixFailed) const {
    ERROR_IF(antiNeighborMode < 0 || antiNeighborMode > 2,
             "Invalid anti-neighdbor mode. Must be between 0 and 2.");
    // Complementary pairs form reverse helices: (c+1, p-1) continues one; matching pairs run
    // forward: (c+1, p+1). The other diagonal is the wrong one.
    helixFailed = !after(matching ? PARTNER_AFTER : PARTNER_BEFORE) &&
                  !before(matching ? PARTNER_BEFORE : PARTNER_AFTER);
    if (helixFailed) return false;
    if (antiNeighborMode == 0) return true;
    // Wrong diagonal: complement mode tests (c+1, p+1) first, matching mode (c-1, p+1).
    const bool firstPasses = matching ? before(PARTNER_AFTER) : after(PARTNER_AFTER);
    if (antiNeighborMode == 2 && firstPasses) return false;
    if (antiNeighborMode == 1 && !firstPasses) return true;
    const bool secondPasses = matching ? after(PARTNER_BEFORE) : before(PARTNER_BEFORE);
    return !secondPasses;
}
