// src/search/ColumnStore.cpp
#include "search/ColumnStore.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "align/MAFAlignment.h"
#include "index/MAFSearchTables3.h"

namespace {

// The planes a character sets: the letters of the pair types in either case, gap positions and
// upper-case N (which count alike), and lower case (which a complement leaves as it is).
const std::array<unsigned char, 256> PLANE_BITS = [] {
    std::array<unsigned char, 256> t{};
    const char* letters = "ACGTU";
    for (int k = 0; k < 5; ++k) {
        t[static_cast<unsigned char>(letters[k])] = static_cast<unsigned char>(1u << k);
        t[static_cast<unsigned char>(letters[k] + 32)] =
            static_cast<unsigned char>((1u << k) | (1u << ColumnStore::PLANE_LOWER));
    }
    for (char x : {'-', '.', 'N'})
        t[static_cast<unsigned char>(x)] = 1u << ColumnStore::PLANE_GAP;
    return t;
}();

// Set bits by adding in halves: the build does not assume a population-count instruction, and
// the library call it would make instead costs more than these few operations.
inline unsigned int popcount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<unsigned int>((x * 0x0101010101010101ull) >> 56);
}

template <typename Word>
inline void setLane(unsigned char* planes, size_t word, unsigned int lane) {
    reinterpret_cast<Word*>(planes)[word] |= static_cast<Word>(Word(1) << lane);
}

// Sets lane row of plane k in a column's planes of words words of bits lanes each.
inline void setBit(unsigned char* planes, unsigned int bits, size_t words, unsigned int k,
                   size_t row) {
    const size_t word = k * words + row / bits;
    const unsigned int lane = static_cast<unsigned int>(row % bits);
    if (bits == 16) setLane<uint16_t>(planes, word, lane);
    else if (bits == 32) setLane<uint32_t>(planes, word, lane);
    else setLane<uint64_t>(planes, word, lane);
}

struct PairLimits {
    double guFractionMax;
    double gapFractionMax;
    unsigned long basepairTypeMin;
};

// The letters of word w of a column's planes in the shared rows m; with complementFirst as the
// complement of the column's text, which turns upper case only.
template <typename Word>
struct Letters {
    Word a, c, g, t, u;
    Letters(const Word* x, size_t words, size_t w, Word m, bool complementFirst) {
        typedef ColumnStore S;
        a = x[S::PLANE_A * words + w] & m;
        c = x[S::PLANE_C * words + w] & m;
        g = x[S::PLANE_G * words + w] & m;
        t = x[S::PLANE_T * words + w] & m;
        u = x[S::PLANE_U * words + w] & m;
        if (!complementFirst) return;
        const Word lower = x[S::PLANE_LOWER * words + w];
        const Word a1 = (t & ~lower) | (a & lower), c1 = (g & ~lower) | (c & lower);
        g = (c & ~lower) | (g & lower);
        t = (a & ~lower) | (t & lower);
        a = a1;
        c = c1;
    }
};

// The pair test on the planes of two columns of words words each, first in the lanes of second,
// mask the shared rows (one word of the pool per word).
template <typename Word, size_t FixedWords>
bool pairLanes(const Word* x, const Word* y, const uint64_t* mask, size_t givenWords,
               uint32_t shared, bool complementFirst, const PairLimits& limits) {
    typedef ColumnStore S;
    // One word, the common case, keeps everything in registers.
    const size_t words = FixedWords != 0 ? FixedWords : givenWords;
    // Most pairs fail on some row: that shows before any pair type is counted. Lanes of rows
    // outside the shared ones may hold letters on both sides, so the letters are masked.
    for (size_t w = 0; w < words; ++w) {
        const Word m = static_cast<Word>(mask[w]);
        const Letters<Word> l(x, words, w, m, complementFirst);
        const Word ya = y[S::PLANE_A * words + w], yg = y[S::PLANE_G * words + w],
                   yt = y[S::PLANE_T * words + w], yu = y[S::PLANE_U * words + w];
        const Word ok = x[S::PLANE_GAP * words + w] | y[S::PLANE_GAP * words + w] |
                        (l.a & (yt | yu)) | (l.c & yg) |
                        (l.g & (y[S::PLANE_C * words + w] | yt | yu)) | ((l.t | l.u) & (ya | yg));
        if (m & ~ok) return false;
    }
    // Per pair type (0 to 5 Watson-Crick, 6 to 9 G-U), whether some shared row shows it.
    Word present[10] = {};
    unsigned int guCount = 0, gapCount = 0;
    for (size_t w = 0; w < words; ++w) {
        const Word m = static_cast<Word>(mask[w]);
        const Letters<Word> l(x, words, w, m, complementFirst);
        const Word ya = y[S::PLANE_A * words + w], yc = y[S::PLANE_C * words + w],
                   yg = y[S::PLANE_G * words + w], yt = y[S::PLANE_T * words + w],
                   yu = y[S::PLANE_U * words + w];
        const Word types[10] = {Word(l.a & yt), Word(l.a & yu), Word(l.c & yg), Word(l.g & yc),
                                Word(l.t & ya), Word(l.u & ya), Word(l.g & yt), Word(l.g & yu),
                                Word(l.t & yg), Word(l.u & yg)};
        const Word gap = (x[S::PLANE_GAP * words + w] | y[S::PLANE_GAP * words + w]) & m;
        for (int k = 0; k < 10; ++k) present[k] |= types[k];
        gapCount += popcount(gap);
        guCount += popcount(types[6] | types[7] | types[8] | types[9]);
    }
    unsigned long typeCount = 0;
    for (int k = 0; k < 10; ++k) typeCount += present[k] != 0;
    if (typeCount < limits.basepairTypeMin) return false;  // no division where it decides
    const double n = static_cast<double>(shared);
    return static_cast<double>(guCount) / n <= limits.guFractionMax &&
           static_cast<double>(gapCount) / n <= limits.gapFractionMax;
}

}  // namespace

ColumnStore::ColumnStore() {}

void ColumnStore::clear() {
    *this = ColumnStore();
}

void ColumnStore::setRules(double guMax, double gapMax, bool matchingMode, int mode) {
    guFractionMax = guMax;
    gapFractionMax = gapMax;
    matching = matchingMode;
    antiNeighborMode = mode;
}

void ColumnStore::build(const MAFAlignment& alignment, const MAFSearchTables3* searchTables) {
    const double gu = guFractionMax, gap = gapFractionMax;
    const bool match = matching;
    const int mode = antiNeighborMode;
    clear();
    setRules(gu, gap, match, mode);
    maf = &alignment;
    tables = searchTables;
    unsigned int rows = 0;
    for (size_t b = 0; b < alignment.size(); ++b) rows = std::max(rows, alignment[b].size());
    laneBits = rows <= 16 ? 16 : rows <= 32 ? 32 : 64;
    const Vec<int>& starts = maf->getColStarts();
    colStarts.assign(starts.begin(), starts.end());
    colStarts.push_back(maf->getTotalLength());
    blockInfo.resize(maf->size());
    for (size_t b = 0; b < maf->size(); ++b) blockInfo[b].start = colStarts[b];
    for (size_t b = 0; b < maf->size(); ++b)
        blockInfo[b].layout = findLayout(maf->getAlignmentAssemblies(static_cast<int>(b)));
    std::shared_ptr<Arrays> made = std::make_shared<Arrays>();
    copyBlocks(alignment, made->columnChars);
    makePlanes(made->columnChars, made->planes);
    charBase = made->columnChars.data();
    planeBase = reinterpret_cast<const unsigned char*>(made->planes.data());
    arrays = made;
    built = true;
}

void ColumnStore::copyBlocks(const MAFAlignment& alignment, std::vector<char>& columnChars) {
    size_t total = 0;
    for (size_t b = 0; b < alignment.size(); ++b) {
        blockInfo[b].chars = total;
        blockInfo[b].rows = alignment[b].size();
        total += static_cast<size_t>(alignment[b].size()) * alignment[b].getLength();
    }
    columnChars.assign(total, '-');
    for (size_t b = 0; b < alignment.size(); ++b) {
        const std::vector<std::string>& texts = alignment[b].getSequences();
        const size_t rows = texts.size();
        const size_t length = alignment[b].getLength();
        for (size_t r = 0; r < rows; ++r) {
            const size_t n = std::min(length, texts[r].size());
            char* out = &columnChars[blockInfo[b].chars + r];
            for (size_t k = 0; k < n; ++k) out[k * rows] = texts[r][k];
        }
    }
}

void ColumnStore::makePlanes(const std::vector<char>& columnChars,
                             std::vector<uint64_t>& planes) {
    const size_t blocks = blockInfo.size();
    size_t total = 0;
    for (size_t b = 0; b < blocks; ++b) {
        blockInfo[b].planes = total;
        blockInfo[b].stride = static_cast<uint32_t>(planeBytes(blockInfo[b].layout));
        total += static_cast<size_t>(colStarts[b + 1] - colStarts[b]) * blockInfo[b].stride;
    }
    planes.assign((total + 7) / 8, 0);
    unsigned char* base = reinterpret_cast<unsigned char*>(planes.data());
    for (size_t b = 0; b < blocks; ++b) {
        const size_t rows = blockInfo[b].rows, words = layouts[blockInfo[b].layout].words;
        for (int x = colStarts[b]; x < colStarts[b + 1]; ++x) {
            const char* column = columnChars.data() + blockInfo[b].chars +
                                 static_cast<size_t>(x - colStarts[b]) * rows;
            unsigned char* out = base + blockInfo[b].planes +
                                 static_cast<size_t>(x - colStarts[b]) * blockInfo[b].stride;
            for (size_t r = 0; r < rows; ++r) {
                const unsigned int bits = PLANE_BITS[static_cast<unsigned char>(column[r])];
                for (unsigned int k = 0; k < PLANE_LOWER + 1; ++k)
                    if (bits & (1u << k)) setBit(out, laneBits, words, k, r);
            }
        }
    }
}

int ColumnStore::findLayout(const std::vector<std::string>& names) {
    std::map<std::vector<std::string>, int>::const_iterator found = layoutIds.find(names);
    if (found != layoutIds.end()) return found->second;
    Layout layout;
    layout.names = names;
    const int n = static_cast<int>(names.size());
    layout.words =
        std::max(1u, static_cast<unsigned int>((names.size() + laneBits - 1) / laneBits));
    const std::string& reference = maf->getRefAssembly();
    layout.refRow = -1;
    for (int k = 0; k < n; ++k) {
        if (layout.refRow < 0 && names[k] == reference) layout.refRow = k;
        layout.rowOf[names[k]] = static_cast<unsigned int>(k);
        layout.ids.push_back(tables != nullptr ? tables->getAssemblyId(names[k]) : -1);
    }
    layout.rowOfId.assign(tables != nullptr ? tables->getAssemblyCount() : 0, -1);
    for (int k = 0; k < n; ++k)
        if (layout.ids[k] >= 0) layout.rowOfId[layout.ids[k]] = k;
    // The integer lookup needs the tables to be built for this reference and two distinct
    // other assemblies; any other row pair can only meet a table through its key text, and only
    // when the tables hold keys with these three names.
    const int refId = tables != nullptr ? tables->getReferenceId() : -1;
    const bool sameReference = refId >= 0 && tables->getAssemblyId(reference) == refId;
    layout.pairKind.assign(static_cast<size_t>(n) * n, PAIR_NONE);
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (i == layout.refRow || j == layout.refRow || tables == nullptr) continue;
            int a = layout.ids[i], b = layout.ids[j];
            signed char kind = PAIR_NONE;
            if (sameReference && a >= 0 && b >= 0 && a != b && a != refId && b != refId) {
                kind = PAIR_INDEXED;
            } else {
                std::string joined = MAFSearchTables3::createHashTableHash(
                    reference, names[i], names[j], 'A', 'A', 'A');
                joined.resize(joined.size() - 5);
                if (tables->hasTripleNames(joined)) kind = PAIR_BY_KEY;
            }
            layout.pairKind[static_cast<size_t>(i) * n + j] = kind;
        }
    }
    layout.exactSearch = sameReference && layout.refRow >= 0 && tables->hasUnambiguousKeys() &&
                         layout.rowOf.size() == names.size() &&
                         std::find(layout.ids.begin(), layout.ids.end(), -1) == layout.ids.end();
    int id = static_cast<int>(layouts.size());
    layouts.push_back(layout);
    layoutIds.emplace(names, id);
    return id;
}

// ---- column lookup ----

int ColumnStore::blockOf(int col) {
    // Two remembered blocks: the query column's and its partners' alternate in the pair tests.
    int from = 0;
    for (int m = 0; m < 2; ++m) {
        const int b = lastBlocks[m];
        if (b < 0 || col < colStarts[b]) continue;
        if (col < colStarts[b + 1]) return b;
        from = std::max(from, b + 1);
    }
    // Candidates ascend, so the block sought usually lies a little after a remembered one:
    // gallop from there, then bisect. Column ids past the end belong to the last block, as the
    // alignment's own lookup answers.
    const int blocks = static_cast<int>(colStarts.size()) - 1;
    int step = 1, to = from;
    while (to < blocks && colStarts[to] <= col) {
        from = to;
        to += step;
        step *= 2;
    }
    to = std::min(to, blocks);
    const int b = static_cast<int>(std::upper_bound(colStarts.begin() + from,
                                                    colStarts.begin() + to, col) -
                                   colStarts.begin()) - 1;
    lastBlocks[nextMemo] = b;
    nextMemo ^= 1;
    return b;
}

int ColumnStore::blockFrom(int block, int x) const {
    const int blocks = static_cast<int>(colStarts.size()) - 1;
    return static_cast<int>(std::upper_bound(colStarts.begin() + block + 1,
                                             colStarts.begin() + blocks, x) -
                            colStarts.begin()) - 1;
}

void ColumnStore::fetchColumn(int x, int& block, bool chars) const {
    if (colStarts[block + 1] <= x) block = blockFrom(block, x);
    const size_t span = blockInfo[block].stride;
    const char* column = reinterpret_cast<const char*>(planesIn(block, x));
    const char* first = x > colStarts[block] ? column - span : column;
    const char* last = column + (x + 1 < colStarts[block + 1] ? 2 * span : span) - 1;
    for (const char* line = first; line < last; line += 64) __builtin_prefetch(line);
    __builtin_prefetch(last);
    if (chars) __builtin_prefetch(columnIn(block, x));
}

ColumnStore::ColumnView ColumnStore::viewOf(int col) { return viewIn(blockOf(col), col); }

ColumnStore::ColumnView ColumnStore::besideOf(const ColumnView& view, int col, int delta) {
    const int b = view.block;
    const int next = col + delta;
    if (next < colStarts[b] || next >= colStarts[b + 1]) return viewOf(next);
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(delta) * blockInfo[b].rows;
    const std::ptrdiff_t planeStep = static_cast<std::ptrdiff_t>(delta) * blockInfo[b].stride;
    return ColumnView{b, view.layout, view.chars + step, view.planes + planeStep};
}

ColumnStore::QueryViews ColumnStore::viewQuery(int c, bool neighborCheck) {
    QueryViews query;
    query.self = viewOf(c);
    query.hasNeighbors = neighborCheck && c > 0 && c + 1 < totalLength();
    if (query.hasNeighbors) {
        query.before = besideOf(query.self, c, -1);
        query.after = besideOf(query.self, c, 1);
    }
    return query;
}

// ---- common rows and lanes ----

ColumnStore::RowPairs ColumnStore::commonRows(int layout1, int layout2) {
    // The first layout changes rarely (the query's block): its partners are found by index.
    LayoutMemo& memo = rowPairsByLayout;
    if (layout1 != memo.layout) {
        memo.layout = layout1;
        memo.rows.assign(layouts.size(), nullptr);
    }
    if (static_cast<size_t>(layout2) >= memo.rows.size()) memo.rows.resize(layouts.size(), nullptr);
    const RowPairs*& known = memo.rows[layout2];
    if (known == nullptr) known = &findCommonRows(layout1, layout2);
    return *known;
}

ColumnStore::RowPairs ColumnStore::rowsBetween(int layout1, int layout2) {
    // A neighbour of the query in another block must not turn the query's index over.
    return layout1 == rowPairsByLayout.layout ? commonRows(layout1, layout2)
                                     : findCommonRows(layout1, layout2);
}

const ColumnStore::RowPairs& ColumnStore::findCommonRows(int layout1, int layout2) {
    uint64_t key = (static_cast<uint64_t>(layout1) << 32) | static_cast<uint32_t>(layout2);
    std::unordered_map<uint64_t, RowPairs>::const_iterator it = rowPairIndex.find(key);
    if (it != rowPairIndex.end()) return it->second;
    // The assemblies both layouts hold, in name order, each with its row on either side.
    const unsigned int words = layouts[layout2].words;
    RowPairs rows{static_cast<uint32_t>(rowPairPool.size()), 0,
                  static_cast<uint32_t>(maskPool.size()), words, true};
    maskPool.resize(maskPool.size() + words, 0);
    const std::map<std::string, unsigned int>& a = layouts[layout1].rowOf;
    const std::map<std::string, unsigned int>& b = layouts[layout2].rowOf;
    std::map<std::string, unsigned int>::const_iterator x = a.begin(), y = b.begin();
    while (x != a.end() && y != b.end()) {
        if (x->first < y->first) {
            ++x;
        } else if (y->first < x->first) {
            ++y;
        } else {
            rowPairPool.push_back(std::make_pair(x->second, y->second));
            maskPool[rows.maskOffset + y->second / laneBits] |= uint64_t(1)
                                                                 << (y->second % laneBits);
            rows.direct = rows.direct && x->second == y->second;
            ++rows.count;
            ++x;
            ++y;
        }
    }
    // Lanes line up only where both layouts have the planes of the same width.
    rows.direct = rows.direct && layouts[layout1].words == words;
    return rowPairIndex.emplace(key, rows).first->second;
}

void ColumnStore::remap(const ColumnView& column, const RowPairs& rows, int layout2,
                        unsigned char* out) const {
    const unsigned int to = layouts[layout2].words;
    std::fill(out, out + planeBytes(layout2), 0);
    // The planes of a column are those its characters set, and a character sets one or two:
    // reading the character sets only those, where the planes would be read bit by bit.
    const std::pair<uint32_t, uint32_t>* pair = rowPairs(rows);
    for (uint32_t k = 0; k < rows.count; ++k, ++pair)
        for (unsigned int bits = PLANE_BITS[static_cast<unsigned char>(column.chars[pair->first])];
             bits != 0; bits &= bits - 1)
            setBit(out, laneBits, to, static_cast<unsigned int>(__builtin_ctz(bits)),
                   pair->second);
}

void ColumnStore::laneQuery(const QueryViews& query, int partnerLayout, QueryLanes& lanes) {
    if (lanes.layout == partnerLayout) return;
    lanes.layout = partnerLayout;
    const int own = query.self.layout;
    lanes.rows = commonRows(own, partnerLayout);
    const bool beside[2] = {query.hasNeighbors && query.before.layout == own,
                            query.hasNeighbors && query.after.layout == own};
    if (lanes.rows.direct) {
        lanes.self = query.self.planes;
        lanes.before = beside[0] ? query.before.planes : nullptr;
        lanes.after = beside[1] ? query.after.planes : nullptr;
        return;
    }
    // Partners of several layouts alternate: each layout's lanes are made once per query.
    const size_t size = planeBytes(partnerLayout);
    if (lanes.slotOf.size() <= static_cast<size_t>(partnerLayout))
        lanes.slotOf.resize(layouts.size(), SIZE_MAX);
    size_t& slot = lanes.slotOf[partnerLayout];
    const bool made = slot != SIZE_MAX;
    if (!made) {
        slot = lanes.buffer.size();
        lanes.buffer.resize(slot + (3 * size + 7) / 8);
    }
    unsigned char* out = reinterpret_cast<unsigned char*>(&lanes.buffer[slot]);
    lanes.self = out;
    lanes.before = beside[0] ? out + size : nullptr;
    lanes.after = beside[1] ? out + 2 * size : nullptr;
    if (made) return;
    remap(query.self, lanes.rows, partnerLayout, out);
    if (beside[0]) remap(query.before, lanes.rows, partnerLayout, out + size);
    if (beside[1]) remap(query.after, lanes.rows, partnerLayout, out + 2 * size);
}

// ---- the column-pair test ----

bool ColumnStore::pairWords(const unsigned char* first, const unsigned char* second,
                            const RowPairs& rows, bool complementFirst,
                            unsigned long basepairTypeMin) const {
    if (rows.count == 0) return false;
    const uint64_t* mask = &maskPool[rows.maskOffset];
    const PairLimits limits{guFractionMax, gapFractionMax, basepairTypeMin};
    if (laneBits == 16 && rows.words == 1)
        return pairLanes<uint16_t, 1>(reinterpret_cast<const uint16_t*>(first),
                                      reinterpret_cast<const uint16_t*>(second), mask, 1,
                                      rows.count, complementFirst, limits);
    if (laneBits == 32 && rows.words == 1)
        return pairLanes<uint32_t, 1>(reinterpret_cast<const uint32_t*>(first),
                                      reinterpret_cast<const uint32_t*>(second), mask, 1,
                                      rows.count, complementFirst, limits);
    if (laneBits == 16)
        return pairLanes<uint16_t, 0>(reinterpret_cast<const uint16_t*>(first),
                                      reinterpret_cast<const uint16_t*>(second), mask,
                                      rows.words, rows.count, complementFirst, limits);
    if (laneBits == 32)
        return pairLanes<uint32_t, 0>(reinterpret_cast<const uint32_t*>(first),
                                      reinterpret_cast<const uint32_t*>(second), mask,
                                      rows.words, rows.count, complementFirst, limits);
    if (rows.words == 1)
        return pairLanes<uint64_t, 1>(reinterpret_cast<const uint64_t*>(first),
                                      reinterpret_cast<const uint64_t*>(second), mask, 1,
                                      rows.count, complementFirst, limits);
    return pairLanes<uint64_t, 0>(reinterpret_cast<const uint64_t*>(first),
                                  reinterpret_cast<const uint64_t*>(second), mask, rows.words,
                                  rows.count, complementFirst, limits);
}

bool ColumnStore::pairThrough(const ColumnView& first, const ColumnView& second,
                              const RowPairs& rows, bool complementFirst,
                              unsigned long basepairTypeMin) {
    if (rows.direct)
        return pairWords(first.planes, second.planes, rows, complementFirst, basepairTypeMin);
    scratch.resize((planeBytes(second.layout) + 7) / 8);
    unsigned char* lanes = reinterpret_cast<unsigned char*>(scratch.data());
    remap(first, rows, second.layout, lanes);
    return pairWords(lanes, second.planes, rows, complementFirst, basepairTypeMin);
}

bool ColumnStore::passesPairTest(const ColumnView& first, const ColumnView& second,
                                 bool complementFirst, unsigned long basepairTypeMin) {
    return pairThrough(first, second, rowsBetween(first.layout, second.layout), complementFirst,
                       basepairTypeMin);
}

bool ColumnStore::isColumnPairAlmostComplementary(int i, int j, bool complementFirst,
                                                  unsigned long basepairTypeMin) {
    const ColumnView first = viewOf(i);
    const ColumnView second = viewOf(j);
    return pairThrough(first, second, commonRows(first.layout, second.layout), complementFirst,
                       basepairTypeMin);
}

// ---- the helix-neighbour tests ----

bool ColumnStore::neighborPairs(const QueryViews& query, const QueryLanes& lanes, bool after,
                                const ColumnView& y) {
    const unsigned char* x = after ? lanes.after : lanes.before;
    // Neighbours in blocks of the same layouts as the pair's share its lanes.
    if (x != nullptr && y.layout == lanes.layout)
        return pairWords(x, y.planes, lanes.rows, matching, 1);
    return passesPairTest(after ? query.after : query.before, y, matching, 1);
}

namespace {

// The two neighbour tests of testSides for sides whose planes are one word of Word lanes.
template <typename Word>
unsigned char sideBits(const ColumnStore::QueryLanes& lanes, const unsigned char* side,
                       const uint64_t* mask, bool matching, const PairLimits& limits) {
    const Word* y = reinterpret_cast<const Word*>(side);
    auto pairs = [&](const unsigned char* x) {
        return pairLanes<Word, 1>(reinterpret_cast<const Word*>(x), y, mask, 1, lanes.rows.count,
                                  matching, limits);
    };
    return static_cast<unsigned char>((pairs(lanes.after) ? 1 : 0) |
                                      (pairs(lanes.before) ? 2 : 0));
}

}  // namespace

void ColumnStore::testSides(const QueryViews& query, QueryLanes& lanes,
                            const std::pair<int, uint32_t>* sides, size_t count,
                            const unsigned char* planes, unsigned char* out) {
    // Hundreds of sides per query: the common case (one word of 16 or 32 lanes, the query's
    // neighbours in its own block) is tested here in one loop rather than call by call.
    const PairLimits limits{guFractionMax, gapFractionMax, 1};
    // The sides' planes may lie anywhere in the store: each is loaded a few sides ahead.
    const size_t ahead = 8;
    for (size_t j = 0; j < std::min(ahead, count); ++j) __builtin_prefetch(planes + sides[j].second);
    for (size_t j = 0; j < count; ++j) {
        if (j + ahead < count) __builtin_prefetch(planes + sides[j + ahead].second);
        const ColumnView side{-1, sides[j].first, nullptr, planes + sides[j].second};
        laneQuery(query, side.layout, lanes);
        const bool inLanes = lanes.after != nullptr && lanes.before != nullptr &&
                             lanes.rows.count != 0 && lanes.rows.words == 1;
        const uint64_t* mask = &maskPool[lanes.rows.maskOffset];
        if (inLanes && laneBits == 16) {
            out[j] = sideBits<uint16_t>(lanes, side.planes, mask, matching, limits);
        } else if (inLanes && laneBits == 32) {
            out[j] = sideBits<uint32_t>(lanes, side.planes, mask, matching, limits);
        } else {
            out[j] = static_cast<unsigned char>((neighborPairs(query, lanes, true, side) ? 1 : 0) |
                                                (neighborPairs(query, lanes, false, side) ? 2 : 0));
        }
    }
}

bool ColumnStore::passesNeighborChecks(const QueryViews& query, const QueryLanes& lanes, int p,
                                       const ColumnView& partner, bool& helixFailed) {
    helixFailed = false;
    if (!query.hasNeighbors || p <= 0 || p + 1 >= totalLength()) return true;
    const ColumnView partnerBefore = besideOf(partner, p, -1);
    const ColumnView partnerAfter = besideOf(partner, p, 1);
    auto passes = [&](bool after, int which) {
        return neighborPairs(query, lanes, after,
                             which == PARTNER_AFTER ? partnerAfter : partnerBefore);
    };
    return neighborRules([&](int x) { return passes(true, x); },
                         [&](int x) { return passes(false, x); }, helixFailed);
}
