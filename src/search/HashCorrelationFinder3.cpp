// src/search/HashCorrelationFinder3.cpp
#include "search/HashCorrelationFinder3.h"

#include <algorithm>
#include <chrono>
#include <array>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <tuple>

#include "align/MAFAlignment.h"
#include "align/MAFAlignmentTools.h"
#include "index/MAFSearchTables3.h"
#include "search/StemPValues.h"
#include "search/ThreadedPValues.h"
#include "stems/Stem.h"
#include "util/Error.h"
#include "util/Memory.h"
#include "util/OrderedParallel.h"
#include "util/ProgressBar.h"
#include "util/WorkerPool.h"

unsigned long HashCorrelationFinder3::matchPairCount = 0;
std::map<std::string, unsigned long> HashCorrelationFinder3::matchPairCountHash;

RankedSolution7::RankedSolution7() : score(0.0), first(0), second(0), third(0) {}

RankedSolution7::RankedSolution7(double score, const std::string& key, unsigned long first,
                                 unsigned long second, unsigned long third)
    : score(score), key(key), first(first), second(second), third(third) {}

RankedSolution7::~RankedSolution7() {}

namespace {

inline bool isGap(char c) { return c == '-' || c == '.'; }

// Upper case of the C locale, by table: it runs for every character of every searched column.
const std::array<char, 256> UPPER = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return t;
}();

inline char upper(char c) { return UPPER[static_cast<unsigned char>(c)]; }

// A<->T and C<->G, upper case only, as the complement of a column text.
const std::array<char, 256> COMPLEMENT = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i);
    t['A'] = 'T';
    t['T'] = 'A';
    t['C'] = 'G';
    t['G'] = 'C';
    return t;
}();

}  // namespace

HashCorrelationFinder3::HashCorrelationFinder3(const MAFAlignment* maf,
                                               const MAFSearchTables3* tables,
                                               ResultBins* resultBins)
    : maf(maf), resultBins(resultBins), tables(tables) {
    setDefaultValues();
}

HashCorrelationFinder3::HashCorrelationFinder3(const HashCorrelationFinder3& other)
    : CorrelationFinder(), maf(nullptr), resultBins(nullptr), tables(nullptr) {
    setDefaultValues();
    copy(other);
}

HashCorrelationFinder3::~HashCorrelationFinder3() {}

HashCorrelationFinder3& HashCorrelationFinder3::operator=(const HashCorrelationFinder3& other) {
    if (this != &other) copy(other);
    return *this;
}

void HashCorrelationFinder3::copy(const HashCorrelationFinder3& other) {
    if (other.verbose > 1) std::cout << "# Copying correlation finder object..." << std::endl;
    copySettings(other);
    searchCounts = other.searchCounts;
    searchCountSettings = other.searchCountSettings;
    clusterFilter = other.clusterFilter;
    matchCount = other.matchCount;
    hashMatchCounts = other.hashMatchCounts;
    if (other.verbose > 2)
        std::cout << "# Finished copying correlation finder object." << std::endl;
}

void HashCorrelationFinder3::copySettings(const HashCorrelationFinder3& other) {
    maf = other.maf;
    resultBins = other.resultBins;
    tables = other.tables;
    releaseBinsWithResults = other.releaseBinsWithResults;
    exactResultsFilter = other.exactResultsFilter;
    keepSearchCounts = other.keepSearchCounts;
    resultMemoryLimit = other.resultMemoryLimit;
    patternCacheLimit = other.patternCacheLimit;
    threadCount = other.threadCount;
    filterBatchColumns = other.filterBatchColumns;
    sidePlanesCopied = other.sidePlanesCopied;
    basepairTypeMin = other.basepairTypeMin;
    alphabet = other.alphabet;
    nonGapMin = other.nonGapMin;
    distinctMin = other.distinctMin;
    corrDistMin = other.corrDistMin;
    outIntervall = other.outIntervall;
    guFractionMax = other.guFractionMax;
    gapFractionMax = other.gapFractionMax;
    complementMode = other.complementMode;
    stemLengthMin = other.stemLengthMin;
    removeIsolated = other.removeIsolated;
    reverseMode = other.reverseMode;
    searchColumnMax = other.searchColumnMax;
    searchColumnSplit = other.searchColumnSplit;
    verbose = other.verbose;
    assemblies = other.assemblies;
    adjacentMode = other.adjacentMode;
    neighborCheck = other.neighborCheck;
    checkAntiNeighborMode = other.checkAntiNeighborMode;
    // The store follows the alignment: a copy of a built one shares its columns. What is kept
    // by layout id starts afresh.
    columns = other.columns;
    releasePatternCaches();
    overflowCounts.clear();
}

void HashCorrelationFinder3::setDefaultValues() {
    basepairTypeMin = 2;
    alphabet = "ACGT";
    nonGapMin = 10;
    distinctMin = 2;
    corrDistMin = 3;
    outIntervall = 100000;
    guFractionMax = 0.5;
    gapFractionMax = 0.2;
    complementMode = true;
    stemLengthMin = 1;
    removeIsolated = false;
    reverseMode = true;
    searchColumnMax = 1000000;
    searchColumnSplit = 0;
    verbose = 1;
    assemblies.clear();
    if (maf != nullptr) assemblies = maf->getAssemblies();
    clusterFilter = SingleLinkage2DProgressiveFilter(40);
    clusterFilter.setSizeMin(4);
    adjacentMode = true;
    matchCount = 0;
    hashMatchCounts.clear();
    neighborCheck = true;
    checkAntiNeighborMode = 0;
    candidateTestCount = 0;
    stamp = 0;
    columns.clear();
    releasePatternCaches();  // they point into the store
}

// ---- settings ----

unsigned long HashCorrelationFinder3::getBasepairTypeMin() const { return basepairTypeMin; }

const SingleLinkage2DProgressiveFilter& HashCorrelationFinder3::getClusterFilter() const {
    return clusterFilter;
}

const MAFAlignment* HashCorrelationFinder3::getMaf() const { return maf; }

int HashCorrelationFinder3::getStemLengthMin() const { return stemLengthMin; }

int HashCorrelationFinder3::getVerbose() const { return verbose; }

void HashCorrelationFinder3::setBasepairTypeMin(unsigned long n) { basepairTypeMin = n; }

void HashCorrelationFinder3::setCheckAntiNeighborMode(int mode) { checkAntiNeighborMode = mode; }

void HashCorrelationFinder3::setClusterCutoffAndInit(int cutoff) {
    clusterFilter = SingleLinkage2DProgressiveFilter(cutoff);
    // The filter's pairs are column ids, of the alignment and of the bins: a cutoff beyond
    // them needs no more slots than there are columns.
    long columns = maf != nullptr ? maf->getTotalLength() : 0;
    if (resultBins != nullptr) columns = std::max(columns, static_cast<long>(resultBins->size()));
    if (columns > 0) clusterFilter.setColumnCount(columns);
}

void HashCorrelationFinder3::setClusterFilterActive(bool active) {
    clusterFilter.setActive(active);
}

void HashCorrelationFinder3::setClusterFilterSizeMin(unsigned long n) {
    clusterFilter.setSizeMin(n);
}

void HashCorrelationFinder3::setComplementMode(bool mode) { complementMode = mode; }

void HashCorrelationFinder3::setCorrDistMin(int distance) { corrDistMin = distance; }

void HashCorrelationFinder3::setNonGapMin(unsigned long n) { nonGapMin = n; }

void HashCorrelationFinder3::setOutIntervall(int columns) { outIntervall = columns; }

void HashCorrelationFinder3::setReverseMode(bool mode) {
    reverseMode = mode;
    clusterFilter.setReverseMode(mode);
}

void HashCorrelationFinder3::setSearchColumnMax(unsigned long n) { searchColumnMax = n; }

void HashCorrelationFinder3::setSearchColumnSplit(int column) { searchColumnSplit = column; }

void HashCorrelationFinder3::setStemLengthMin(int length) {
    stemLengthMin = length;
    if (length == 1) removeIsolated = false;
}

void HashCorrelationFinder3::setVerbose(int level) { verbose = level; }

void HashCorrelationFinder3::setAdjacentMode(bool mode) { adjacentMode = mode; }

void HashCorrelationFinder3::setRemoveIsolated(bool mode) { removeIsolated = mode; }

void HashCorrelationFinder3::setKeepSearchCounts(bool keep) { keepSearchCounts = keep; }

void HashCorrelationFinder3::setThreadCount(int n) {
    ERROR_IF(n < 1, "Number of threads (option -t) must be at least 1!");
    threadCount = n;
}

void HashCorrelationFinder3::setResultMemoryLimit(size_t bytes) { resultMemoryLimit = bytes; }

void HashCorrelationFinder3::setReleaseBinsWithResults(bool release) {
    releaseBinsWithResults = release;
}

bool HashCorrelationFinder3::validate() const {
    return tables != nullptr && tables->validate() && !assemblies.empty() && !alphabet.empty() &&
           maf != nullptr && resultBins != nullptr && maf->validate() &&
           resultBins->size() == static_cast<size_t>(maf->getTotalLength());
}

unsigned int HashCorrelationFinder3::findHighestSequenceCount(int, int) const {
    unsigned int highest = 0;
    for (size_t b = 0; b < maf->size(); ++b) highest = std::max(highest, (*maf)[b].size());
    return highest;
}

// ---- the column store ----

void HashCorrelationFinder3::prepareBlocks() const {
    if (!columns.isBuilt()) {
        columns.build(*maf, tables);
        // Keyed by layout ids.
        overflowCounts.clear();
    }
    columns.setRules(guFractionMax, gapFractionMax, !complementMode, checkAntiNeighborMode);
}

bool HashCorrelationFinder3::isColumnPairAlmostComplementary(int i, int j, bool complementFirst,
                                                            unsigned long bpTypeMin) const {
    prepareBlocks();
    return columns.isColumnPairAlmostComplementary(i, j, complementFirst, bpTypeMin);
}

// The filtered pairs in blocks of plain ints until their count is known. A list of correlations
// grown one by one would double now and then, and on a chromosome its last step would hold the
// old and the new list, gigabytes each, next to the bins not yet read.
struct HashCorrelationFinder3::KeptPairs {
    void add(int a, int b) {
        if (blocks.empty() || blocks.back().size() == BLOCK) {
            blocks.emplace_back();
            blocks.back().reserve(BLOCK);
        }
        blocks.back().push_back(std::make_pair(a, b));
        ++count;
    }
    void add(const SingleLinkage2DProgressiveFilter::ClusterList& clusters) {
        for (const Vec<std::pair<int, int> >& cluster : clusters) add(cluster);
    }
    void add(const Vec<std::pair<int, int> >& pairs) {
        for (const std::pair<int, int>& pair : pairs) add(pair.first, pair.second);
    }
    // The pairs (smaller index first), in the order added; empties the blocks.
    ColumnPairs take() {
        ColumnPairs out;
        out.reserve(count);
        for (std::vector<std::pair<int, int> >& block : blocks) {
            for (const std::pair<int, int>& pair : block)
                out.emplace_back(std::min(pair.first, pair.second),
                                 std::max(pair.first, pair.second));
            std::vector<std::pair<int, int> >().swap(block);
        }
        blocks.clear();
        count = 0;
        return out;
    }

    static const size_t BLOCK = size_t(1) << 20;
    std::vector<std::vector<std::pair<int, int> > > blocks;
    size_t count = 0;
};

// Both filters are made, and only the chosen one fed: neither takes memory before its first
// pair.
struct HashCorrelationFinder3::WorkingFilter {
    SingleLinkage2DProgressiveFilter progressive;
    SingleLinkage2DExactFilter exact;
    bool isExact;
};

// ---- the search ----

namespace {

// The block of a column through a table of column ranges. The per-block counts look up every
// partner, and a column's partners lie spread over the whole alignment: a binary search over
// all blocks per partner took a tenth of a primates search. With eight ranges or more per block
// (4 bytes each) a range seldom holds a block start, so the lookup mostly answers at once and
// without a mispredicted branch.
class BlockIndex {
public:
    // starts: each block's first column id, then the total column count.
    explicit BlockIndex(const std::vector<int>& starts) : starts(starts) {
        const long blocks = static_cast<long>(starts.size()) - 1;
        while ((static_cast<long>(starts.back()) >> shift) > 8 * blocks) ++shift;
        first.resize((static_cast<size_t>(starts.back()) >> shift) + 2);
        int b = 0;
        for (size_t k = 0; k < first.size(); ++k) {
            while (b + 1 < blocks && starts[b + 1] <= static_cast<long>(k) << shift) ++b;
            first[k] = b;
        }
    }
    // The last block that starts at or before col, as blockOf answers; 0 <= col < total.
    int of(int col) const {
        const size_t k = static_cast<size_t>(col) >> shift;
        int b = first[k];
        const int last = first[k + 1];  // col lies before the next range, so not beyond it
        if (last - b > 8)
            return static_cast<int>(std::upper_bound(starts.begin() + b + 1,
                                                     starts.begin() + last + 1, col) -
                                    starts.begin()) - 1;
        while (b < last && starts[b + 1] <= col) ++b;
        return b;
    }

private:
    const std::vector<int>& starts;
    int shift = 0;
    std::vector<int> first;  // per range of 2^shift columns, the block of its first column
};

}  // namespace

// The settings and working space of run()'s column steps; each finder that searches has its own.
struct HashCorrelationFinder3::RunState {
    int begin = 0;
    int end = 0;
    // A pair both columns find would sit twice in the lower one's bin; the results take every
    // partner once, so only the raw dump (verbosity above 4) needs the second copy.
    bool once = false;
    // Matching pairs are not found alike from both sides (a G in the first column asks for an
    // A or G in the second, an A for an A or C).
    bool exactPairs = false;
    bool filtering = false;  // the cluster filter: on only by request, for the whole run
    bool streaming = false;  // see runPasses
    // The settings do not change during run(); a pattern's messages at higher verbosity, and
    // the error of a matching search in reverse mode, come from each column's own test.
    bool cacheSurvivors = false;
    const BlockIndex* partnerBlocks = nullptr;
    std::string slice;
    Vec<int> partners;
    Vec<int> forward;
    Vec<RankedSolution7> queue;
    bool seen[256];
};

// What a thread's search of a range of columns leaves for the merge, which applies it in column
// order: the pairs stored into bins below the range (or into a bin of the range beyond its own
// run), and the partners below a column whose runs were not final when it was searched, which
// the merge looks the column up in. Per column with either, or with a run, one entry.
struct HashCorrelationFinder3::RangeOutput {
    struct Column {
        int c;
        int b;
        bool askedEveryRow;
        size_t runBytes;   // of its own run, not counted in the bins' bytes yet
        size_t storesEnd;  // its pairs in stores end here
        size_t waitingEnd;  // its partners in waiting end here
    };
    Vec<Column> columns;
    Vec<std::pair<int, int> > stores;  // (lower, higher column)
    Vec<int> waiting;
    std::string messages;
};

namespace {

// Which ranges of a threaded search are finished: every column below below() lies in one, so
// its packed run and exact-search mark are final and a search may read them.
class FinishedRanges {
public:
    FinishedRanges(size_t count, int begin, int end, int length)
        : done(count, 0), begin(begin), end(end), length(length), lowest(begin) {}
    void finish(size_t range) {
        std::lock_guard<std::mutex> lock(mutex);
        done[range] = 1;
        while (next < done.size() && done[next]) ++next;
        const long column = begin + static_cast<long>(next) * length;
        lowest.store(static_cast<int>(std::min<long>(column, end)), std::memory_order_release);
    }
    const std::atomic<int>& below() const { return lowest; }

private:
    std::mutex mutex;
    Vec<char> done;
    size_t next = 0;
    const int begin;
    const int end;
    const int length;
    std::atomic<int> lowest;
};

// Columns per range of a threaded search: many more ranges than threads, so that a thread that
// meets a dense region does not hold the others up.
int rangeLength(int columns, int threads) {
    return std::max(16, columns / (64 * threads));
}

}  // namespace

void HashCorrelationFinder3::run() { run(ser_blocked_range<int>(0, maf->getTotalLength())); }

void HashCorrelationFinder3::run(const ser_blocked_range<int>& range) {
    RunState state;
    state.begin = range.begin;
    state.end = range.end;
    startRun(state);
    const BlockIndex partnerBlocks(columns.colStartList());
    state.partnerBlocks = &partnerBlocks;
    WorkingFilter filter = {makeWorkingFilter(), makeExactFilter(), exactResultsFilter};
    KeptPairs kept;
    unsigned long keptCount = 0;
    const bool threaded = isThreadable(state);
    const int quietBelow = threaded ? runThreaded(state) : INT_MIN;
    if (!threaded || quietBelow != INT_MIN) {
        runPasses(state, quietBelow, filter, kept, keptCount);
    } else if (state.streaming) {
        feedResults(static_cast<size_t>(state.begin), static_cast<size_t>(state.end), filter, kept,
                    keptCount, true);
        releaseFreeMemory();
    }
    testLow = 0;
    testHigh = INT_MAX;
    repeatPass = false;
    releasePatternCaches();
    if (state.streaming) {
        flushResults(filter, kept);
        streamedResults.reset(new KeptPairs());
        std::swap(*streamedResults, kept);
        streamedCount = keptCount;
    }
    storeClusters(clusterFilter.flushAll());
    // Counted per block in the loop; the hash of a block is a new string on every call.
    for (size_t b = 0; b < blockMatchCounts.size(); ++b)
        if (blockMatchCounts[b] > 0)
            hashMatchCounts[maf->getAlignmentAssembliesHash(static_cast<int>(b))] +=
                blockMatchCounts[b];
    matchPairCount += matchCount;
    for (const std::pair<const std::string, unsigned long>& entry : hashMatchCounts)
        matchPairCountHash[entry.first] += entry.second;
}

void HashCorrelationFinder3::startRun(RunState& state) {
    const int begin = state.begin, end = state.end;
    filterSeconds = 0.0;
    clearRunCounts();
    clusterFilter.flushAll();
    clusterFilter.setDiscardCount(0);
    clusterFilter.setPc(0);
    if (begin > 0) clusterFilter.setDelay(40);
    if (verbose > 0) {
        std::cout << "# Starting search for complementary alignment columns in region "
                  << begin + 1 << " - " << end << " ..." << std::endl;
        if (clusterFilter.isActive())
            std::cout << "# Warning: cluster filter is active. The use of this option is "
                         "discouraged."
                      << std::endl;
    }
    const unsigned long n = findHighestSequenceCount(begin, end);
    state.queue.reserve(n * (n > 0 ? n - 1 : 0) / 2);
    prepareBlocks();
    state.filtering = clusterFilter.isActive();
    if (keepSearchCounts) {
        // Counts of an earlier run under other settings would no longer hold.
        if (searchSettings() != searchCountSettings) searchCounts.clear();
        searchCountSettings = searchSettings();
        searchCounts.resize(static_cast<size_t>(maf->getTotalLength()), -1);
    }
    state.once = !clusterFilter.isActive() && verbose <= 4;
    state.streaming = state.once && resultMemoryLimit > 0 && releaseBinsWithResults &&
                      !removeIsolated && verbose <= 2;
    streamedResults.reset();
    searchPassCount = 0;
    state.cacheSurvivors = verbose <= 2 && (complementMode || !reverseMode);
    releasePatternCaches();
    state.exactPairs = state.once && complementMode;
    foundInFull.assign(state.exactPairs ? static_cast<size_t>(maf->getTotalLength()) : 0, 0);
    exactLetters.fill(false);
    for (char x : {'A', 'C', 'G', 'T'})
        exactLetters[static_cast<unsigned char>(x)] =
            tables->getLetterCode(static_cast<unsigned char>(x)) >= 0;
    // Whether the tables index A, C, G and T each under its own letter only.
    exactLetterMap = true;
    for (char x : {'A', 'C', 'G', 'T'}) {
        const int code = tables->getLetterCode(static_cast<unsigned char>(x));
        for (int y = 0; y < 256 && code >= 0; ++y)
            if (tables->mapsTo(static_cast<unsigned char>(y), code) != (y == x))
                exactLetterMap = false;
    }
}

void HashCorrelationFinder3::clearRunCounts() {
    matchCount = 0;
    candidateTestCount = 0;
    hashMatchCounts.clear();
    blockMatchCounts.assign(maf->size(), 0);
}

void HashCorrelationFinder3::runPasses(RunState& state, int quietBelow, WorkingFilter& filter,
                                       KeptPairs& kept, unsigned long& keptCount) {
    const int begin = state.begin, end = state.end;
    // Where the pairs outgrow the memory limit, each pass keeps the pairs whose lower column lies
    // from passBegin up to bound, and bound comes down while the pass goes on. A column searched
    // while the bound was b tests the pairs whose lower column is below b: those from its own
    // column on when it lies below b, else those with partners below b. The next pass takes the
    // columns from the final bound on, and a pair's counts are taken in the first pass that
    // tests it, so they add up to those of one pass.
    const bool streaming = state.streaming;
    typedef std::vector<std::pair<int, int> > Bounds;  // (first column, bound) as it came down
    std::vector<Bounds> passes;
    int passBegin = begin;
    // The messages of the columns a threaded search has written already are not written again.
    std::ostream quiet(nullptr);
    do {
        ++searchPassCount;
        repeatPass = searchPassCount > 1;
        int bound = end;
        Bounds bounds(1, std::make_pair(passBegin, end));
        // Per earlier pass, the entry of its bounds that holds the current column.
        std::vector<size_t> earlier(passes.size(), 0);
        ProgressBar progress(repeatPass ? "search pass " + std::to_string(searchPassCount)
                                        : std::string("search"),
                             "columns", static_cast<unsigned long>(end - passBegin));
        for (int c = passBegin; c < end; ++c) {
            progress.update(static_cast<unsigned long>(c - passBegin));
            log = c < quietBelow ? &quiet : &std::cout;
            if (!repeatPass) writeProgress(c, begin, end);
            // Pairs of c whose lower column lies below countedBelow were tested, and counted, in
            // an earlier pass: below the bound that pass had when it searched c.
            int countedBelow = INT_MIN;
            if (streaming) {
                testLow = passBegin;
                testHigh = c < bound ? INT_MAX : bound;
                for (size_t j = 0; j < passes.size(); ++j) {
                    while (earlier[j] + 1 < passes[j].size() &&
                           passes[j][earlier[j] + 1].first <= c)
                        ++earlier[j];
                    countedBelow = std::max(countedBelow, passes[j][earlier[j]].second);
                }
            }
            searchStep(c, countedBelow, state);
            if (streaming && resultBins->heldBytes() > resultMemoryLimit && bound > passBegin + 1) {
                // The bins beyond c are still empty.
                bound = cutResults(passBegin, std::min(bound, c + 1));
                bounds.push_back(std::make_pair(c + 1, bound));
                if (verbose > 0)
                    std::cout << "# The pairs found fill the memory set aside for them ( "
                              << resultMemoryLimit / (1 << 20)
                              << " MB ): those of the columns from " << bound + 1
                              << " on are left to a further pass." << std::endl;
            }
        }
        log = &std::cout;
        progress.finish();
        if (!streaming) break;
        passes.push_back(bounds);
        feedResults(static_cast<size_t>(passBegin), static_cast<size_t>(bound), filter, kept,
                    keptCount, true);
        releaseFreeMemory();
        passBegin = bound;
        if (passBegin < end && verbose > 0)
            std::cout << "# Further search pass for the pairs of the columns from " << passBegin + 1
                      << " on." << std::endl;
    } while (passBegin < end);
}

void HashCorrelationFinder3::writeProgress(int c, int begin, int end) {
    const int k = c - begin;
    if (outIntervall == 0 || k % outIntervall != 0 || verbose <= 0) return;
    log->precision(3);  // kept for the rest of the run
    *log << "# Progress: Column " << c + 1 << " ( " << begin + 1 << " - " << end << " , "
         << 100.0 * k / (end - begin) << "%)." << std::endl;
}

void HashCorrelationFinder3::searchStep(int c, int countedBelow, RunState& state) {
    const int b = blockOf(c);
    if (verbose > 2)
        std::cout << "# Searching MAF block with assembly hash "
                  << maf->getAlignmentAssembliesHash(b) << std::endl;
    Vec<unsigned char>& fullFound = *fullSearched;
    if (state.exactPairs) fullFound[c] = 0;
    std::string& slice = state.slice;
    if (!takeQueryColumn(c, b, slice, state.seen)) return;
    Vec<int>& partners = state.partners;
    const bool complete = searchPattern(slice, columns.layoutOf(b), c, b, state.cacheSurvivors,
                                        false, state.queue, partners);
    size_t newPairs = partners.size();
    if (countedBelow != INT_MIN)
        newPairs = static_cast<size_t>(
            std::count_if(partners.begin(), partners.end(),
                          [&](int p) { return std::min(c, p) >= countedBelow; }));
    if (keepSearchCounts) {
        int& count = (*partnerCounts)[c];
        count = (repeatPass ? count : 0) + static_cast<int>(newPairs);
    }
    if (verbose > 4) {
        std::cout << "# Found " << partners.size() << " covarying columns for query column "
                  << c + 1 << " " << slice;
        if (verbose > 5)
            for (int p : partners) std::cout << " " << p + 1;
        std::cout << std::endl;
    }
    matchCount += newPairs;
    // The partners above c go to c's own bin in one packed run when it is still empty, as it is
    // unless an earlier search of the same columns filled it.
    const bool ownRun = state.once && resultBins->count(static_cast<size_t>(c)) == 0;
    const size_t below =
        state.once ? static_cast<size_t>(std::lower_bound(partners.begin(), partners.end(), c) -
                                         partners.begin())
                   : 0;
    const size_t storesBefore = deferred ? deferred->stores.size() : 0;
    const std::pair<size_t, size_t> waiting = markStoredBelow(c, b, slice, partners, below);
    Vec<int>& forward = state.forward;
    forward.clear();
    for (size_t k = 0; k < partners.size(); ++k) {
        const int p = partners[k];
        if (p == c) continue;
        if (!state.filtering) {
            if (ownRun && p > c)
                forward.push_back(p);
            else if (!(k < below && storedBelow[k]))
                storePair(c, p);
        } else {
            if (clusterFilter.getPc() != c) storeClusters(clusterFilter.movePc(c));
            clusterFilter.add(p);
        }
        if (std::min(c, p) < countedBelow) continue;
        ++blockMatchCounts[b];
        ++blockMatchCounts[state.partnerBlocks->of(p)];
    }
    size_t runBytes = 0;
    if (!forward.empty()) {
        if (deferred)
            runBytes = resultBins->setRunUncounted(c, forward.data(), forward.size());
        else
            resultBins->setRun(c, forward.data(), forward.size());
    }
    if (state.exactPairs && complete && ownRun) fullFound[c] = isExactColumn(c, b) ? 1 : 0;
    if (deferred && (runBytes > 0 || deferred->stores.size() > storesBefore ||
                     waiting.second > waiting.first)) {
        deferred->waiting.insert(deferred->waiting.end(), partners.begin() + waiting.first,
                                 partners.begin() + waiting.second);
        deferred->columns.push_back(RangeOutput::Column{
            c, b, askedEveryRow, runBytes, deferred->stores.size(), deferred->waiting.size()});
    }
}

std::pair<size_t, size_t> HashCorrelationFinder3::markStoredBelow(int c, int b,
                                                                  const std::string& slice,
                                                                  const Vec<int>& partners,
                                                                  size_t below) {
    storedBelow.assign(below, 0);
    size_t from = below, to = below;
    if (deferred) {
        // The partners from the lowest unfinished range up to this one are left to the merge;
        // whichever they are, the merge finds what a search on one thread finds.
        const int ready = finishedBelow->load(std::memory_order_acquire);
        const Vec<int>::const_iterator first = partners.begin();
        from = static_cast<size_t>(std::lower_bound(first, first + below, ready) - first);
        to = std::max(from, static_cast<size_t>(
                                std::lower_bound(first, first + below, rangeBegin) - first));
        std::fill(storedBelow.begin() + from, storedBelow.begin() + to, WAITING);
    }
    findStoredBelow(c, b, slice, partners.data(), from, askedEveryRow, storedBelow.data());
    findStoredBelow(c, b, slice, partners.data() + to, below - to, askedEveryRow,
                    storedBelow.data() + to);
    return std::make_pair(from, to);
}

bool HashCorrelationFinder3::isThreadable(const RunState& state) const {
    // The cluster filter takes the pairs in column order, and the messages above verbosity 2
    // come from deep inside a column's search: both stay on one thread.
    if (threadCount <= 1 || !state.once || verbose > 2 || state.end - state.begin < 2)
        return false;
    // A search that runs out of memory starts again on one thread from an empty set of bins.
    return !state.streaming || resultBins->heldBytes() == 0;
}

std::unique_ptr<HashCorrelationFinder3> HashCorrelationFinder3::makeWorker() const {
    std::unique_ptr<HashCorrelationFinder3> worker(
        new HashCorrelationFinder3(maf, tables, resultBins));
    prepareBlocks();  // before the copy, which then shares the store's columns
    worker->copySettings(*this);
    worker->partnerCounts = partnerCounts;
    worker->fullSearched = fullSearched;
    worker->exactLetters = exactLetters;
    worker->exactLetterMap = exactLetterMap;
    worker->searchCountSettings = searchCountSettings;
    worker->threadCount = 1;
    return worker;
}

int HashCorrelationFinder3::runThreaded(RunState& state) {
    const int begin = state.begin, end = state.end;
    const int length = rangeLength(end - begin, threadCount);
    const size_t count = static_cast<size_t>((end - begin + length - 1) / length);
    // A search that runs out of memory is made again on one thread: the bins go back to how
    // they were.
    std::vector<bool> created;
    if (state.streaming)
        for (size_t i = 0; i < resultBins->size(); ++i) created.push_back(resultBins->has(i));
    Vec<std::unique_ptr<HashCorrelationFinder3> > workers;
    Vec<RunState> states(static_cast<size_t>(threadCount), state);
    Vec<size_t> idle;
    for (int t = 0; t < threadCount; ++t) {
        workers.push_back(makeWorker());
        workers.back()->stateIndex = static_cast<size_t>(t);
    }
    Vec<HashCorrelationFinder3*> pointers;
    for (std::unique_ptr<HashCorrelationFinder3>& worker : workers) pointers.push_back(worker.get());
    WorkerPool<HashCorrelationFinder3> pool(pointers);
    FinishedRanges finished(count, begin, end, length);
    std::atomic<bool> abandoned(false);
    if (verbose > 0 && outIntervall != 0) std::cout.precision(3);  // as the first progress line
    ProgressBar progress("search", "columns", static_cast<unsigned long>(end - begin));
    int writtenBelow = begin;
    bool cut = false;
    searchPassCount = 1;
    orderedParallel<RangeOutput>(
        count, threadCount, static_cast<size_t>(8 * threadCount),
        [&](size_t i) {
            RangeOutput out;
            if (abandoned.load(std::memory_order_relaxed)) return out;
            const int first = begin + static_cast<int>(i) * length;
            HashCorrelationFinder3* worker = pool.take();
            worker->searchRange(first, std::min(end, first + length), states[worker->stateIndex],
                                finished.below(), out);
            pool.give(worker);
            finished.finish(i);
            return out;
        },
        [&](size_t i, RangeOutput& out) {
            if (cut) return;
            if (!mergeRange(out, state)) {
                cut = true;
                abandoned.store(true, std::memory_order_relaxed);
                return;
            }
            std::cout << out.messages;
            writtenBelow = std::min(end, begin + static_cast<int>(i + 1) * length);
            progress.update(static_cast<unsigned long>(writtenBelow - begin));
        });
    progress.finish();
    if (cut) {
        // The runs of the ranges not merged are not in the bins' bytes: the bins start anew.
        resultBins->assign(resultBins->size(), false);
        for (size_t i = 0; i < created.size(); ++i)
            if (created[i]) resultBins->setRun(static_cast<int>(i), nullptr, 0);
        releaseFreeMemory();
        clearRunCounts();
        searchPassCount = 0;
        return writtenBelow;
    }
    for (const std::unique_ptr<HashCorrelationFinder3>& worker : workers) {
        matchCount += worker->matchCount;
        candidateTestCount += worker->candidateTestCount;
        for (size_t b = 0; b < worker->blockMatchCounts.size(); ++b)  // none: no range taken
            blockMatchCounts[b] += worker->blockMatchCounts[b];
    }
    return INT_MIN;
}

void HashCorrelationFinder3::searchRange(int first, int last, RunState& state,
                                         const std::atomic<int>& ready, RangeOutput& out) {
    std::ostringstream messages;
    log = &messages;
    deferred = &out;
    rangeBegin = first;
    finishedBelow = &ready;
    if (blockMatchCounts.size() != maf->size()) clearRunCounts();
    for (int c = first; c < last; ++c) {
        writeProgress(c, state.begin, state.end);
        searchStep(c, INT_MIN, state);
    }
    out.messages = messages.str();
    log = &std::cout;
    deferred = nullptr;
    finishedBelow = nullptr;
}

bool HashCorrelationFinder3::mergeRange(const RangeOutput& out, RunState& state) {
    size_t store = 0, wait = 0;
    for (const RangeOutput::Column& column : out.columns) {
        resultBins->countHeld(column.runBytes);
        for (; store < column.storesEnd; ++store)
            resultBins->add(out.stores[store].first, out.stores[store].second);
        if (wait < column.waitingEnd) {
            const size_t n = column.waitingEnd - wait;
            takeQueryColumn(column.c, column.b, state.slice, state.seen);
            storedBelow.assign(n, 0);
            findStoredBelow(column.c, column.b, state.slice, &out.waiting[wait], n,
                            column.askedEveryRow, storedBelow.data());
            for (size_t k = 0; k < n; ++k)
                if (!storedBelow[k]) resultBins->add(out.waiting[wait + k], column.c);
            wait = column.waitingEnd;
        }
        // Where one thread would cut the pairs here, the threaded search gives up.
        if (state.streaming && resultBins->heldBytes() > resultMemoryLimit) return false;
    }
    return true;
}

bool HashCorrelationFinder3::takeQueryColumn(int c, int b, std::string& slice,
                                             bool seen[256]) const {
    (*maf)[b].fillColumn(static_cast<unsigned long>(c - columns.colStart(b)), slice);
    char first = 0;
    bool conserved = !slice.empty();
    for (char x : slice) {
        if (isGap(x)) continue;
        x = upper(x);
        if (first == 0) {
            first = x;
        } else if (x != first) {
            conserved = false;
            break;
        }
    }
    if (conserved) return false;  // a conserved column cannot covary
    if (complementMode)
        for (char& x : slice) x = COMPLEMENT[static_cast<unsigned char>(x)];
    unsigned long nonGap = 0, distinct = 0;
    std::fill(seen, seen + 256, false);
    for (char x : slice) {
        if (isGap(x)) continue;
        ++nonGap;
        unsigned char u = static_cast<unsigned char>(upper(x));
        if (!seen[u]) {
            seen[u] = true;
            ++distinct;
        }
    }
    return nonGap >= nonGapMin && distinct >= distinctMin;
}

void HashCorrelationFinder3::searchMafColumn(const std::string& slice,
                                             const std::vector<std::string>& names, int c,
                                             Vec<RankedSolution7>& queue, Vec<int>& partners) {
    prepareBlocks();
    int layout = columns.findLayout(names);
    searchColumn(slice, columns.layout(layout), c, queue, partners);
}

bool HashCorrelationFinder3::searchPattern(const std::string& slice, int layout, int c, int b,
                                           bool cache, bool otherRows,
                                           Vec<RankedSolution7>& queue, Vec<int>& partners) {
    Survivors* pattern = nullptr;
    if (cache) {
        const bool beforeSplit = searchColumnSplit > 0 && c < searchColumnSplit;
        survivorKey.assign(reinterpret_cast<const char*>(&layout), sizeof layout);
        survivorKey.append(reinterpret_cast<const char*>(&testLow), sizeof testLow);
        survivorKey.append(reinterpret_cast<const char*>(&testHigh), sizeof testHigh);
        survivorKey.push_back(beforeSplit ? 1 : 0);
        if (otherRows) {
            // The candidates come from the slice's letters, the pair tests read the column's
            // own rows: the key holds both.
            survivorKey.append(slice);
            const int own = columns.layoutOf(b);
            survivorKey.append(reinterpret_cast<const char*>(&own), sizeof own);
        }
        survivorKey.append(columns.columnIn(b, c), columns.rowsOf(b));
        pattern = meetPattern(survivorCache, survivorKey);
    }
    if (pattern && pattern->ready) {  // kept only from a complete search
        askedEveryRow = pattern->askedEveryRow;
        partnersFromSurvivors(c, b, *pattern, partners);
        return true;
    }
    // From its second column on, a pattern's survivors are worth keeping.
    Vec<int> survivors;
    collectSurvivors = pattern && pattern->seen >= 2 ? &survivors : nullptr;
    survivorsComplete = false;
    searchColumn(slice, columns.layout(layout), c, queue, partners);
    if (collectSurvivors && survivorsComplete && survivorCacheBytes < patternCacheLimit) {
        pattern->ids.assign(survivors);
        survivorCacheBytes += pattern->ids.bytes();
        pattern->ready = true;
        pattern->askedEveryRow = askedEveryRow;
    }
    collectSurvivors = nullptr;
    return survivorsComplete;
}

void HashCorrelationFinder3::releasePatternCaches() {
    std::unordered_map<std::string, Survivors>().swap(survivorCache);
    std::unordered_map<std::string, NeighborSurvivors>().swap(neighborCache);
    std::unordered_map<uint64_t, uint32_t>().swap(sideIndex);
    std::unordered_map<uint64_t, uint32_t>().swap(classIndex);
    unkeptNeighbors = NeighborClasses();
    Vec<ColumnView>().swap(sideViews);
    survivorCacheBytes = 0;
}

void HashCorrelationFinder3::searchColumn(const std::string& slice, const Layout& layout, int c,
                                          Vec<RankedSolution7>& queue, Vec<int>& partners) {
    partners.clear();
    const int n = static_cast<int>(std::min(slice.size(), layout.names.size()));
    const int layoutRows = static_cast<int>(layout.names.size());
    if (n < 3 || layout.refRow < 0 || layout.refRow >= n || isGap(slice[layout.refRow])) return;
    const char r = upper(slice[layout.refRow]);
    const std::string& reference = maf->getRefAssembly();
    if (verbose > 3) std::cout << "# Searching column " << c + 1 << ": " << slice << std::endl;
    queue.clear();
    const int rCode = tables->getLetterCode(static_cast<unsigned char>(r));
    for (int i = 0; i < n; ++i) {
        if (i == layout.refRow) continue;
        const char ci = upper(slice[i]);
        if (isGap(ci)) continue;
        const int codeI = tables->getLetterCode(static_cast<unsigned char>(ci));
        for (int j = i + 1; j < n; ++j) {
            if (j == layout.refRow) continue;
            const char cj = upper(slice[j]);
            if (isGap(cj) || (r == ci && ci == cj)) continue;
            const signed char kind = layout.pairKind[static_cast<size_t>(i) * layoutRows + j];
            int slot = -1;
            if (kind == PAIR_INDEXED) {
                const int codeJ = tables->getLetterCode(static_cast<unsigned char>(cj));
                if (rCode >= 0 && codeI >= 0 && codeJ >= 0)
                    slot = tables->findSlot(layout.ids[i], layout.ids[j], rCode, codeI, codeJ);
            } else if (kind == PAIR_BY_KEY) {
                slot = tables->findSlot(MAFSearchTables3::createHashTableHash(
                    reference, layout.names[i], layout.names[j], r, ci, cj));
            }
            if (slot < 0) continue;
            const SortedCompressedSequence2& set = tables->getSlotSet(slot);
            queue.push_back(RankedSolution7(static_cast<double>(set.size()), std::string(),
                                            static_cast<unsigned long>(i),
                                            static_cast<unsigned long>(j),
                                            static_cast<unsigned long>(slot)));
            if (verbose > 4) {
                queue.back().key = MAFSearchTables3::createHashTableHash(
                    reference, layout.names[i], layout.names[j], r, ci, cj);
                std::cout << "# Column " << c + 1 << " : Added column ids to search queue: "
                          << set.size() << " " << queue.back().key << " " << i + 1 << " "
                          << j + 1;
                if (verbose > 5) std::cout << " " << set;
                std::cout << std::endl;
            }
        }
    }
    std::sort(queue.begin(), queue.end());  // smallest set first
    if (queue.empty()) {
        if (verbose > 1 && !repeatPass)
            *log << "# Ignored column: " << c + 1 << " " << slice
                 << " Strange, no hash sets found." << std::endl;
        return;
    }
    int lo = 0, hi = INT_MAX;  // the admissible column ids
    if (searchColumnSplit > 0) {
        if (c < searchColumnSplit) lo = searchColumnSplit;
        else hi = searchColumnSplit;
    }
    candidates.clear();
    pendingAtoms.clear();
    if (queue.size() == 1) {
        const SortedCompressedSequence2& set = tables->getSlotSet(static_cast<int>(queue[0].third));
        if (set.size() > searchColumnMax) {
            if (verbose > 1 && !repeatPass)
                *log << "# Ignored column: " << c + 1 << " " << slice
                     << " Too many possible columns to be searched in only one set ( "
                     << set.size() << " )" << std::endl;
            return;
        }
        copySetRange(set, std::max(lo, testLow), std::min(hi, testHigh), candidates);
    } else {
        // The candidates depend only on the layout, the letters and the admissible range, and
        // a column with too many of them is counted, not tested: its count is worked out once
        // for all columns of the same pattern.
        overflowKey.assign(reinterpret_cast<const char*>(&lo), sizeof lo);
        overflowKey.append(reinterpret_cast<const char*>(&hi), sizeof hi);
        const int layoutId = static_cast<int>(&layout - &columns.layout(0));
        overflowKey.append(reinterpret_cast<const char*>(&layoutId), sizeof layoutId);
        for (char x : slice) overflowKey.push_back(upper(x));
        std::unordered_map<std::string, size_t>::const_iterator known =
            overflowCounts.find(overflowKey);
        if (known != overflowCounts.end() && known->second > searchColumnMax) {
            writeTooMany(c, slice, known->second);
            return;
        }
        // A further pass needs only the candidates it tests. The first pass has put every
        // pattern with too many candidates into the map above, so a column found here has few
        // enough, and so has any part of them.
        if (repeatPass)
            intersectQueue(slice, layout, queue, std::max(lo, testLow), std::min(hi, testHigh));
        else
            intersectQueue(slice, layout, queue, lo, hi);
    }
    // The sets still to apply are checked on each candidate's letters while it is tested, where
    // its column is read anyway; only a list that may be too long is filtered first, as the
    // bound holds for the full intersection.
    if (!pendingAtoms.empty() && candidates.size() > searchColumnMax) {
        keepCandidatesShowing(pendingAtoms);
        pendingAtoms.clear();
    }
    if (candidates.size() > searchColumnMax) {
        if (queue.size() > 1) overflowCounts.emplace(overflowKey, candidates.size());
        writeTooMany(c, slice, candidates.size());
        return;
    }
    survivorsComplete = true;
    askedEveryRow = asksEveryRow(queue, layout, slice.size());
    testCandidates(c, partners);
}

void HashCorrelationFinder3::testCandidates(int c, Vec<int>& partners) {
    size_t firstTest = 0, lastTest = candidates.size();
    if (testLow > 0 || testHigh < INT_MAX) {
        firstTest = static_cast<size_t>(
            std::lower_bound(candidates.begin(), candidates.end(), testLow) - candidates.begin());
        lastTest = static_cast<size_t>(
            std::lower_bound(candidates.begin(), candidates.end(), testHigh) - candidates.begin());
        lastTest = std::max(firstTest, lastTest);
    }
    // The candidates' columns lie anywhere in the alignment, so each test would wait for
    // memory; their addresses are known ahead (the candidates ascend) and are fetched early.
    const size_t ahead = 16;
    const bool readsChars = !pendingAtoms.empty();
    int fetchBlock = 0;
    if (firstTest < lastTest) fetchBlock = blockOf(candidates[firstTest]);
    int block = fetchBlock;
    for (size_t k = firstTest; k < std::min(firstTest + ahead, lastTest); ++k)
        columns.fetchColumn(candidates[k], fetchBlock, readsChars);
    // Every test of this column pairs the same query column (and its two neighbours) with
    // candidates that mostly share a block: both are resolved once, not once per test.
    const QueryViews query = columns.viewQuery(c, neighborCheck);
    ColumnStore::QueryLanes lanes;
    for (size_t k = firstTest; k < lastTest; ++k) {
        const int p = candidates[k];
        if (k + ahead < lastTest)
            columns.fetchColumn(candidates[k + ahead], fetchBlock, readsChars);
        const bool tooClose = corrDistMin >= 1 && std::abs(c - p) < corrDistMin;
        if (tooClose && !collectSurvivors) continue;  // a survivor list needs the test anyway
        if (columns.colEnd(block) <= p) block = columns.blockFrom(block, p);
        if (readsChars && !showsAtoms(columns.columnIn(block, p), block, pendingAtoms)) continue;
        if (!complementMode)
            ERROR_IF(reverseMode,
                     "When looking for matching alignment columns, reverse-mode has to be false.");
        ++candidateTestCount;
        const ColumnView partner = columns.viewIn(block, p);
        columns.laneQuery(query, partner.layout, lanes);
        if (!columns.passesPairTest(lanes, partner, !complementMode, basepairTypeMin)) {
            if (verbose > 2) writeRejectedPair(c, p);
            continue;
        }
        if (collectSurvivors) {
            collectSurvivors->push_back(p);
            if (tooClose) continue;
        }
        if (!passesNeighborChecks(query, lanes, c, p, partner)) continue;
        partners.push_back(p);
    }
}

template <typename Entry>
Entry* HashCorrelationFinder3::meetPattern(std::unordered_map<std::string, Entry>& cache,
                                           const std::string& key) {
    // One lookup per column; once the caches are full, only known patterns are met.
    Entry* entry = nullptr;
    if (survivorCacheBytes < patternCacheLimit) {
        entry = &cache[key];
    } else {
        auto known = cache.find(key);
        if (known != cache.end()) entry = &known->second;
    }
    if (entry && entry->seen++ == 0) survivorCacheBytes += key.size() + 64;
    return entry;
}

void HashCorrelationFinder3::partnersFromSurvivors(int c, int b, Survivors& pattern,
                                                   Vec<int>& partners) {
    if (!neighborCheck || c <= columns.colStart(b) || c + 1 >= columns.colEnd(b)) {
        testSurvivors(c, pattern, partners);
        return;
    }
    neighborKey = survivorKey;
    neighborKey.append(columns.columnIn(b, c - 1), columns.rowsOf(b));
    neighborKey.append(columns.columnIn(b, c + 1), columns.rowsOf(b));
    NeighborSurvivors* triple = meetPattern(neighborCache, neighborKey);
    if (triple && triple->ready) {
        partners.clear();
        triple->ids.forEach([&](size_t, int p) {
            if (!(corrDistMin >= 1 && std::abs(c - p) < corrDistMin)) partners.push_back(p);
        });
        return;
    }
    Vec<int> passing;
    const bool keep = triple && triple->seen >= 2;
    testSurvivors(c, pattern, partners, keep ? &passing : nullptr);
    if (!keep || survivorCacheBytes >= patternCacheLimit) return;
    triple->ids.assign(passing);
    survivorCacheBytes += triple->ids.bytes();
    triple->ready = true;
}

uint32_t HashCorrelationFinder3::sideOf(int x, int b) {
    const int layout = columns.layoutOf(b);
    const unsigned int rows = columns.rowsOf(b);
    const char* chars = columns.columnIn(b, x);
    const uint64_t key = std::hash<std::string_view>()(std::string_view(chars, rows)) * 31 +
                         static_cast<uint64_t>(layout);
    uint32_t& known = sideIndex.emplace(key, NO_SIDE).first->second;
    // Two patterns of one hash only share less: the later one gets its own entry.
    if (known != NO_SIDE) {
        const ColumnView& side = sideViews[known];
        if (side.layout == layout && std::equal(chars, chars + rows, side.chars)) return known;
    }
    known = static_cast<uint32_t>(sideViews.size());
    sideViews.push_back(columns.viewIn(b, x));
    return known;
}

void HashCorrelationFinder3::classifyNeighbors(const Vec<int>& survivors, NeighborClasses& out) {
    out.sides.clear();
    classSides.clear();
    classOf.clear();
    classOf.reserve(survivors.size());
    sideIndex.clear();
    classIndex.clear();
    sideViews.clear();
    const int total = maf->getTotalLength();
    // Both neighbours ascend with the survivors: their blocks are found walking forward.
    int blockBefore = survivors.empty() ? 0 : blockOf(std::max(0, survivors[0] - 1));
    int blockAfter = blockBefore;
    for (int p : survivors) {
        uint32_t before = NO_SIDE, after = NO_SIDE;
        if (p > 0 && p + 1 < total) {
            if (columns.colEnd(blockBefore) <= p - 1)
                blockBefore = columns.blockFrom(blockBefore, p - 1);
            if (columns.colEnd(blockAfter) <= p + 1)
                blockAfter = columns.blockFrom(blockAfter, p + 1);
            before = sideOf(p - 1, blockBefore);
            after = sideOf(p + 1, blockAfter);
        }
        const uint64_t key = (static_cast<uint64_t>(before) << 32) | after;
        const auto entry = classIndex.emplace(key, static_cast<uint32_t>(classSides.size() / 2));
        if (entry.second) {
            classSides.push_back(before);
            classSides.push_back(after);
        }
        classOf.push_back(entry.first->second);
    }
    // A survivor at an end of the alignment: the one index past the sides.
    const uint32_t none = static_cast<uint32_t>(sideViews.size());
    for (uint32_t& side : classSides)
        if (side == NO_SIDE) side = none;
    out.classSides.assign(classSides, none);
    const size_t classes = classSides.size() / 2;
    out.classOf.assign(classOf, static_cast<uint32_t>(std::max<size_t>(1, classes) - 1));
    keepSides(out);
}

void HashCorrelationFinder3::keepSides(NeighborClasses& out) const {
    // The same sides come back under many patterns: their planes are read where the store
    // keeps them, where copies of them would take most of the caches' memory. Offsets past
    // 32 bits (a store of several GB) take the copies.
    out.inStore = !sidePlanesCopied && columns.planesBytes() <= UINT32_MAX;
    if (out.inStore) {
        Vec<uint64_t>().swap(out.planes);
        out.sides.reserve(sideViews.size());
        for (const ColumnView& side : sideViews)
            out.sides.push_back(std::make_pair(
                side.layout, static_cast<uint32_t>(side.planes - columns.planesStart())));
        return;
    }
    size_t words = 0;
    for (const ColumnView& side : sideViews) words += (columns.planeBytes(side.layout) + 7) / 8;
    out.planes.assign(words, 0);
    unsigned char* to = reinterpret_cast<unsigned char*>(out.planes.data());
    out.sides.reserve(sideViews.size());
    for (const ColumnView& side : sideViews) {
        const size_t bytes = columns.planeBytes(side.layout);
        const size_t offset = static_cast<size_t>(to - reinterpret_cast<unsigned char*>(out.planes.data()));
        out.sides.push_back(std::make_pair(side.layout, static_cast<uint32_t>(offset)));
        std::copy(side.planes, side.planes + bytes, to);
        to += (bytes + 7) / 8 * 8;
    }
}

void HashCorrelationFinder3::testSurvivors(int c, Survivors& pattern, Vec<int>& partners,
                                           Vec<int>* passing) {
    partners.clear();
    const QueryViews query = columns.viewQuery(c, neighborCheck);
    if (!query.hasNeighbors) {
        pattern.ids.forEach([&](size_t, int p) {
            if (passing) passing->push_back(p);
            if (!(corrDistMin >= 1 && std::abs(c - p) < corrDistMin)) partners.push_back(p);
        });
        return;
    }
    NeighborClasses* neighbors = &pattern.neighbors;
    if (!pattern.classified) {
        const bool keep = survivorCacheBytes < patternCacheLimit;
        if (!keep) neighbors = &unkeptNeighbors;
        survivorIds = pattern.ids.toVector();
        classifyNeighbors(survivorIds, *neighbors);
        pattern.classified = keep;
        if (keep) survivorCacheBytes += neighbors->bytes();
    }
    // Per side: bit 1 whether the query's neighbour after it pairs with the side, bit 2
    // whether the one before it does. The sides' planes lie side by side: every test is made,
    // in one sweep, rather than some of them in the order the rules ask.
    ColumnStore::QueryLanes lanes;
    const size_t sideCount = neighbors->sides.size();
    sideTests.resize(sideCount);
    columns.testSides(query, lanes, neighbors->sides.data(), sideCount,
                      neighbors->inStore
                          ? columns.planesStart()
                          : reinterpret_cast<const unsigned char*>(neighbors->planes.data()),
                      sideTests.data());
    // The rules on the four tests of a class, indexed by the tests of the side before the
    // survivor plus four times those of the side after it.
    bool rules[16];
    for (int t = 0; t < 16; ++t) {
        auto tests = [t](int x) { return x == ColumnStore::PARTNER_AFTER ? t >> 2 : t & 3; };
        bool helixFailed;
        rules[t] = columns.neighborRules([&](int x) { return (tests(x) & 1) != 0; },
                                         [&](int x) { return (tests(x) & 2) != 0; },
                                         helixFailed);
    }
    classPasses.resize(neighbors->classSides.size() / 2);
    uint32_t before = 0;
    neighbors->classSides.forEach([&](size_t k, uint32_t side) {
        if (k % 2 == 0) {
            before = side;
            return;
        }
        classPasses[k / 2] =
            before == sideCount || rules[sideTests[before] | sideTests[side] << 2];
    });
    const size_t n = pattern.ids.size();
    survivorPasses.resize(n);
    unsigned char* passes = survivorPasses.data();
    neighbors->classOf.forEach([&](size_t k, uint32_t u) { passes[k] = classPasses[u]; });
    // Without branches: whether a survivor passes is as good as random.
    const unsigned int near = corrDistMin >= 1 ? static_cast<unsigned int>(corrDistMin) : 0;
    partners.resize(n);
    size_t found = 0, kept = passing ? passing->size() : 0;
    if (passing) passing->resize(kept + n);
    int* partner = partners.data();
    int* pass = passing ? passing->data() : nullptr;
    pattern.ids.forEach([&](size_t k, int p) {
        if (pass) {
            pass[kept] = p;
            kept += passes[k];
        }
        partner[found] = p;
        found += passes[k] && static_cast<unsigned int>(std::abs(c - p)) >= near;
    });
    partners.resize(found);
    if (passing) passing->resize(kept);
}

// The admissible elements common to every set of the queue, smallest sets first. A set is left
// out when the sets already intersected pin each of its three assemblies to its letter: each set
// holds exactly the variable columns meeting one condition per assembly, so it cannot remove a
// candidate then. Only sets found through the integer index of unambiguous keys are judged so.
// For the same reason, once two sets have given the candidates, the further sets of the integer
// index are applied as their conditions on the candidates' own letters: reading a few columns
// costs far less than walking sets of millions of column ids, and it keeps the same candidates.
void HashCorrelationFinder3::intersectQueue(const std::string& slice, const Layout& layout,
                                            const Vec<RankedSolution7>& queue, int lo, int hi) {
    const bool mayCover = tables->hasUnambiguousKeys();
    const int residues = tables->getResidueCount();
    const bool mayRead = mayCover && residues <= 32;
    const size_t atoms = static_cast<size_t>(tables->getAssemblyCount()) * residues;
    if (atomStamps.size() < atoms) atomStamps.assign(atoms, 0);
    if (++stamp == 0) {  // wrapped: every old mark must go
        std::fill(atomStamps.begin(), atomStamps.end(), 0);
        stamp = 1;
    }
    const int rows = static_cast<int>(layout.names.size());
    auto code = [&](unsigned long row) {
        return tables->getLetterCode(static_cast<unsigned char>(upper(slice[row])));
    };
    auto atom = [&](unsigned long row) {
        return static_cast<size_t>(layout.ids[row]) * residues + code(row);
    };
    pendingAtoms.clear();
    bool referencePinned = false;
    const SortedCompressedSequence2* first = nullptr;
    size_t applied = 0;
    for (const RankedSolution7& entry : queue) {
        const bool indexed =
            mayCover && layout.pairKind[entry.first * rows + entry.second] == PAIR_INDEXED;
        if (indexed && referencePinned && atomStamps[atom(entry.first)] == stamp &&
            atomStamps[atom(entry.second)] == stamp)
            continue;
        if (indexed && mayRead && applied >= 2) {
            // The reference letter is a condition of every set, so the first one has applied it.
            for (unsigned long row : {entry.first, entry.second}) {
                if (atomStamps[atom(row)] == stamp) continue;
                atomStamps[atom(row)] = stamp;
                pendingAtoms.push_back(std::make_pair(layout.ids[row], code(row)));
            }
            continue;
        }
        const SortedCompressedSequence2& set = tables->getSlotSet(static_cast<int>(entry.third));
        if (applied == 0) {
            first = &set;
        } else if (applied == 1) {
            intersectSets(*first, set, lo, hi, candidates);
        } else {
            scratch.clear();
            intersectWithSet(candidates, set, scratch);
            candidates.swap(scratch);
        }
        ++applied;
        if (indexed) {
            referencePinned = true;
            atomStamps[atom(entry.first)] = stamp;
            atomStamps[atom(entry.second)] = stamp;
        }
        if (applied >= 2 && candidates.empty()) return;
    }
    if (applied == 1) copySetRange(*first, lo, hi, candidates);
}

// Whether column x shows, for every (assembly id, letter code) of atoms, a character that the
// tables index under that letter, in the assembly's last row of its block.
bool HashCorrelationFinder3::showsAtoms(const char* column, int block,
                                        const std::vector<std::pair<int, int> >& atoms) const {
    const std::vector<int>& rowOfId = columns.layout(columns.layoutOf(block)).rowOfId;
    for (const std::pair<int, int>& a : atoms) {
        const int row = rowOfId[a.first];
        if (row < 0 || !tables->mapsTo(static_cast<unsigned char>(column[row]), a.second))
            return false;
    }
    return true;
}

// Keeps the candidates that show every atom.
void HashCorrelationFinder3::keepCandidatesShowing(
    const std::vector<std::pair<int, int> >& atoms) {
    const size_t n = candidates.size();
    if (n == 0) return;
    const size_t ahead = 16;
    int fetchBlock = blockOf(candidates[0]);
    int block = fetchBlock;
    for (size_t k = 0; k < std::min(ahead, n); ++k)
        __builtin_prefetch(columns.columnAt(candidates[k], fetchBlock));
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const int x = candidates[k];
        if (k + ahead < n) __builtin_prefetch(columns.columnAt(candidates[k + ahead], fetchBlock));
        const char* column = columns.columnAt(x, block);  // moves block on: read it after
        if (showsAtoms(column, block, atoms)) candidates[kept++] = x;
    }
    candidates.resize(kept);
}

void HashCorrelationFinder3::writeTooMany(int c, const std::string& slice, size_t n) {
    if (repeatPass) return;  // reported and counted in the first pass
    if (verbose > 1)
        *log << "# Ignored column: " << c + 1 << " " << slice
             << " Too many possible columns to be searched ( " << n << " )" << std::endl;
    matchCount += n;
}

void HashCorrelationFinder3::writeRejectedPair(int c, int p) const {
    std::cout << (complementMode
                      ? "# A non-complementary column pair was initially found but later thrown out: "
                      : "# A non-equivalent column pair was initially found but later thrown out: ")
              << maf->getSlice(c) << " " << c + 1 << std::endl;
    if (verbose > 3)
        std::cout << "# Allowed GU fraction: " << guFractionMax
                  << " allowed gap fraction: " << gapFractionMax << std::endl;
    if (tables->getAssemblyPairFraction() == 1.0) {
        MAFAlignmentTools::writeCommonColumnPair(std::cout, *maf, c, p);
        std::cout << std::endl;
    }
}

bool HashCorrelationFinder3::passesNeighborChecks(const QueryViews& query,
                                                  const ColumnStore::QueryLanes& lanes, int c,
                                                  int p, const ColumnView& partner) {
    bool helixFailed = false;
    const bool accepted = columns.passesNeighborChecks(query, lanes, p, partner, helixFailed);
    if (helixFailed && verbose > 5)
        std::cout << "# Ignoring column pair " << c + 1 << " " << p + 1
                  << (complementMode ? " because its neigbors are not complementary!"
                                     : " because its neigbors are not matching!")
                  << std::endl;
    return accepted;
}

bool HashCorrelationFinder3::asksEveryRow(const Vec<RankedSolution7>& queue, const Layout& layout,
                                          size_t sliceRows) {
    const size_t rows = layout.names.size();
    if (sliceRows != rows || layout.refRow < 0) return false;
    askedRows.assign(rows, 0);
    askedRows[static_cast<size_t>(layout.refRow)] = 1;  // a condition of every set
    for (const RankedSolution7& entry : queue)
        askedRows[entry.first] = askedRows[entry.second] = 1;
    return std::find(askedRows.begin(), askedRows.end(), 0) == askedRows.end();
}

bool HashCorrelationFinder3::isExactColumn(int c, int b) const {
    if (!columns.layout(columns.layoutOf(b)).exactSearch) return false;
    const char* column = columns.columnIn(b, c);
    for (unsigned int r = 0; r < columns.rowsOf(b); ++r)
        if (!exactLetters[static_cast<unsigned char>(column[r])]) return false;
    return true;
}

bool HashCorrelationFinder3::showsComplement(const char* column, int layout,
                                             const std::string& slice, int sliceLayout,
                                             KnownRows& known) const {
    if (layout == sliceLayout)
        return slice.size() >= columns.layout(layout).names.size() &&
               std::equal(column, column + columns.layout(layout).names.size(), slice.begin());
    if (layout != known.layout) {
        // Rows in another order: the same assemblies, each paired with its own.
        known.layout = layout;
        const RowPairs& rows = columns.findCommonRows(layout, sliceLayout);
        known.rows = rows.count == columns.layout(layout).names.size() &&
                             rows.count == columns.layout(sliceLayout).names.size()
                         ? &rows
                         : nullptr;
    }
    if (!known.rows) return false;
    const std::pair<uint32_t, uint32_t>* pair = columns.rowPairs(*known.rows);
    for (uint32_t k = 0; k < known.rows->count; ++k, ++pair)
        if (pair->second >= slice.size() || column[pair->first] != slice[pair->second])
            return false;
    return true;
}

void HashCorrelationFinder3::findStoredBelow(int c, int b, const std::string& slice,
                                             const int* partners, size_t below, bool asked,
                                             unsigned char* stored) {
    const Vec<unsigned char>& fullFound = *fullSearched;
    lookups.clear();
    // foundInFull is kept only where the tables hold c, so that the partner's search met it.
    const bool exact = !fullFound.empty() && tables->indexesColumn(c);
    // Where c's search asked for a letter in every row and the tables map letters one to one,
    // each partner shows c's complement in each of c's assemblies: one in a layout of as many
    // rows as c's holds no other assembly, and needs no reading.
    const bool unread = exact && exactLetterMap && asked && isExactColumn(c, b);
    const size_t rows = columns.rowsOf(b);
    KnownRows known;
    int block = 0, fetchBlock = 0;
    // The partners' columns lie anywhere in the alignment: each is fetched a few ahead.
    const size_t ahead = 8;
    auto fetch = [&](size_t k) {
        if (exact && !unread && k < below && fullFound[partners[k]])
            __builtin_prefetch(columns.columnAt(partners[k], fetchBlock));
    };
    for (size_t k = 0; k < ahead; ++k) fetch(k);
    for (size_t k = 0; k < below; ++k) {
        const int p = partners[k];
        fetch(k + ahead);
        if (unread && fullFound[p]) {
            if (columns.colEnd(block) <= p) block = columns.blockFrom(block, p);
            stored[k] = columns.rowsOf(block) == rows;
        } else if (exact && fullFound[p]) {
            const char* column = columns.columnAt(p, block);  // moves block on: read it after
            if (showsComplement(column, columns.layoutOf(block), slice, columns.layoutOf(b), known))
                stored[k] = 1;
        }
        if (!stored[k]) lookups.push_back(k);
    }
    // The others look c up in their own packed runs, one random bin each: their bins and then
    // the heads of their runs are loaded a few lookups ahead.
    const size_t n = lookups.size();
    for (size_t j = 0; j < std::min<size_t>(n, 8); ++j)
        resultBins->prefetchBin(partners[lookups[j]]);
    for (size_t j = 0; j < n; ++j) {
        if (j + 8 < n) resultBins->prefetchBin(partners[lookups[j + 8]]);
        if (j + 4 < n) resultBins->prefetchRun(partners[lookups[j + 4]]);
        const int p = partners[lookups[j]];
        stored[lookups[j]] = resultBins->inRun(p, c) ? 1 : 0;
    }
}

void HashCorrelationFinder3::storePair(int x, int y) {
    if (x == y) return;
    const int lo = std::min(x, y), hi = std::max(x, y);
    ERROR_IF(lo < 0 || static_cast<size_t>(lo) >= resultBins->size(),
             "Internal error: no result bin for column " << lo + 1);
    if (deferred)  // the bin may be another thread's, and its order is that of the merge
        deferred->stores.emplace_back(lo, hi);
    else
        resultBins->add(lo, hi);
}

void HashCorrelationFinder3::storeClusters(
    const SingleLinkage2DProgressiveFilter::ClusterList& clusters) {
    for (const Vec<std::pair<int, int> >& cluster : clusters)
        for (const std::pair<int, int>& pair : cluster) storePair(pair.first, pair.second);
}

// ---- results ----

void HashCorrelationFinder3::setExactResultsFilter(bool exact) { exactResultsFilter = exact; }

SingleLinkage2DExactFilter HashCorrelationFinder3::makeExactFilter() const {
    SingleLinkage2DExactFilter filter(clusterFilter.getCutoff());
    filter.setSizeMin(clusterFilter.getSizeMin());
    filter.setCheckDiagonalMode(clusterFilter.isCheckDiagonalMode());
    filter.setReverseMode(clusterFilter.isReverseMode());
    return filter;
}

void HashCorrelationFinder3::feedResults(size_t from, size_t to, WorkingFilter& filter,
                                         KeptPairs& kept, unsigned long& count, bool release) {
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const BinUse use = release ? BinUse::RELEASE : BinUse::KEEP_SORTED;
    if (filter.isExact)
        feedFilter(from, to, filter.exact, kept, count, use);
    else if (!(release && feedFilterThreaded(from, to, filter.progressive, kept, count)))
        feedFilter(from, to, filter.progressive, kept, count, use);
    filterSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void HashCorrelationFinder3::flushResults(WorkingFilter& filter, KeptPairs& kept) {
    if (filter.isExact)
        kept.add(filter.exact.flushAll());
    else
        kept.add(filter.progressive.flushAllPairs());
}

SingleLinkage2DProgressiveFilter HashCorrelationFinder3::makeWorkingFilter() const {
    SingleLinkage2DProgressiveFilter filter(clusterFilter);
    filter.flushAll();
    filter.setDiscardCount(0);
    filter.setPc(0);
    filter.setActive(true);
    return filter;
}

namespace {

// The pairs a results' filter lets through as it moves to x, in one list for either filter.
const SingleLinkage2DExactFilter::Pairs& releasedOnMove(SingleLinkage2DExactFilter& filter,
                                                       int x) {
    return filter.movePc(x);
}

const SingleLinkage2DProgressiveFilter::Pairs& releasedOnMove(
    SingleLinkage2DProgressiveFilter& filter, int x) {
    return filter.movePcPairs(x);
}

}  // namespace

namespace {

// Gives read bins back, and every so often the memory they held to the system, so that the
// growing correlations can take its place.
class BinReturn {
public:
    explicit BinReturn(ResultBins& bins) : bins(bins) {}
    void release(size_t i) {
        freedBytes += bins.release(i);
        if (freedBytes >= STEP) {
            releaseFreeMemory();
            freedBytes = 0;
        }
    }

private:
    static const size_t STEP = size_t(256) << 20;
    ResultBins& bins;
    size_t freedBytes = 0;
};

}  // namespace

template <class Filter, class Out>
void HashCorrelationFinder3::feedFilter(size_t from, size_t to, Filter& filter, Out& kept,
                                        unsigned long& count, BinUse use) {
    BinReturn binReturn(*resultBins);
    // The bin after the current one is read ahead, so that the filter's table places of the
    // partners can be loaded a few partners ahead across the end of a bin too.
    const size_t ahead = 8;
    auto readBin = [&](size_t i, Vec<int>& out) {
        while (i < to && !resultBins->has(i)) ++i;
        out.clear();
        if (i == to) return i;
        if (use == BinUse::KEEP_SORTED) resultBins->sortBin(i);  // sorted for later readers
        resultBins->sortedPartners(i, out);
        return i;
    };
    Vec<int> bin, next;
    size_t nextAt = readBin(from, next);
    for (size_t k = 0; k < std::min(ahead, next.size()); ++k) filter.prefetch(next[k]);
    while (nextAt < to) {
        const size_t i = nextAt;
        bin.swap(next);
        nextAt = readBin(i + 1, next);
        const int col = static_cast<int>(i);
        for (size_t k = 0; k < bin.size(); ++k) {
            if (k + ahead < bin.size())
                filter.prefetch(bin[k + ahead]);
            else if (k + ahead - bin.size() < next.size())
                filter.prefetch(next[k + ahead - bin.size()]);
            const int p = bin[k];
            if (k > 0 && bin[k - 1] == p) continue;  // each partner once
            if (removeIsolated) {
                bool keep = (stemLengthMin == 3 && !isCorrelationIsolated3(col, p)) ||
                            (stemLengthMin == 2 && !isCorrelationIsolated2(col, p));
                if (!keep) continue;
            }
            if (filter.getPc() != col) kept.add(releasedOnMove(filter, col));
            filter.add(p);
            ++count;
        }
        // The correlations grow as the bins are read: giving each bin back keeps the two from
        // needing their memory at the same time.
        if (use == BinUse::RELEASE) binReturn.release(i);
    }
}

namespace {

// A share's pairs, in the order its filter lets them through.
struct FilterShare {
    void add(const Vec<std::pair<int, int> >& released) {
        pairs.insert(pairs.end(), released.begin(), released.end());
    }
    Vec<std::pair<int, int> > pairs;
    unsigned long count = 0;
    unsigned long discards = 0;
};

}  // namespace

std::vector<size_t> HashCorrelationFinder3::filterBatches(size_t from, size_t to, long gap,
                                                          long last) const {
    std::vector<size_t> starts(1, from);
    for (size_t i = from; i < to; ++i) {
        if (!resultBins->has(i) || resultBins->count(i) == 0) continue;
        if (static_cast<long>(i) - last >= gap && i - starts.back() >= filterBatchColumns)
            starts.push_back(i);
        last = static_cast<long>(i);
    }
    starts.push_back(to);
    return starts;
}

// The filter lets go of every held cluster where the columns with pairs lie expiryGap() or
// more apart, passing or not as a flush of the best ones does, so the stretches between such
// gaps are filtered alike by filters of their own, and their pairs follow each other in the
// order of one filter. The first stretch continues what the filter holds and the last one
// leaves it holding what the next pass continues: the filter takes both itself.
bool HashCorrelationFinder3::feedFilterThreaded(size_t from, size_t to,
                                                SingleLinkage2DProgressiveFilter& filter,
                                                KeptPairs& kept, unsigned long& count) {
    if (threadCount <= 1 || removeIsolated || filter.getDelay() != 0) return false;
    // A filter that holds clusters of an earlier pass has its last pair where it stands.
    const long last = filter.getClusterCount() > 0 ? filter.getPc() : LONG_MIN / 2;
    const std::vector<size_t> starts = filterBatches(from, to, filter.expiryGap(), last);
    const size_t batches = starts.size() - 1;
    if (batches < 3) return false;
    feedFilter(starts[0], starts[1], filter, kept, count, BinUse::RELEASE);
    kept.add(filter.movePcPairs(static_cast<int>(starts[1])));
    unsigned long discards = 0;
    BinReturn binReturn(*resultBins);
    orderedParallel<FilterShare>(
        batches - 2, threadCount, static_cast<size_t>(4 * threadCount),
        [&](size_t k) {
            FilterShare share;
            SingleLinkage2DProgressiveFilter own = makeWorkingFilter();
            feedFilter(starts[k + 1], starts[k + 2], own, share, share.count, BinUse::READ);
            for (const Vec<std::pair<int, int> >& cluster : own.flushBest()) share.add(cluster);
            share.discards = own.getDiscardCount();
            return share;
        },
        [&](size_t k, FilterShare& share) {
            kept.add(share.pairs);
            count += share.count;
            discards += share.discards;
            for (size_t i = starts[k + 1]; i < starts[k + 2]; ++i)
                if (resultBins->has(i)) binReturn.release(i);
        });
    filter.setDiscardCount(filter.getDiscardCount() + discards);
    feedFilter(starts[batches - 1], to, filter, kept, count, BinUse::RELEASE);
    return true;
}

Vec<Correlation> HashCorrelationFinder3::getResults() {
    const ColumnPairs pairs = getResultPairs();
    Vec<Correlation> result;
    result.reserve(pairs.size());
    for (const std::pair<int, int>& pair : pairs) result.emplace_back(pair.first, pair.second);
    return result;
}

ColumnPairs HashCorrelationFinder3::getResultPairs() {
    ColumnPairs result;
    unsigned long count = 0;
    if (streamedResults) {  // run() has read the bins already
        // The search's caches and filter are gone, but their pages stay with the process until
        // handed back: the list of pairs would come on top of them.
        releaseFreeMemory();
        result = streamedResults->take();
        streamedResults.reset();
        count = streamedCount;
    } else {
        WorkingFilter filter = {makeWorkingFilter(), makeExactFilter(), exactResultsFilter};
        KeptPairs kept;
        // The isolation tests read the bins beside the current one.
        const bool release = releaseBinsWithResults && !removeIsolated;
        feedResults(0, resultBins->size(), filter, kept, count, release);
        flushResults(filter, kept);
        result = kept.take();
    }
    std::cout << "# Number of unfiltered alignment column pairs: " << count
              << ". Count after applying cluster filter:" << result.size() << std::endl;
    return result;
}

int HashCorrelationFinder3::cutResults(int first, int last) {
    const size_t keep = resultMemoryLimit / 2;
    size_t held = 0;
    int bound = first + 1;  // a pass keeps at least one column's pairs, however many
    for (; bound < last; ++bound) {
        held += resultBins->heldBytes(static_cast<size_t>(bound - 1));
        if (held + resultBins->heldBytes(static_cast<size_t>(bound)) > keep) break;
    }
    for (int i = bound; i < last; ++i) resultBins->release(static_cast<size_t>(i));
    releaseFreeMemory();
    return bound;
}

Vec<Vec<Correlation> > HashCorrelationFinder3::getResultClusters() const {
    SingleLinkage2DProgressiveFilter filter = makeWorkingFilter();
    Vec<Vec<Correlation> > clusters;
    auto take = [&](const SingleLinkage2DProgressiveFilter::ClusterList& released) {
        for (const Vec<std::pair<int, int> >& cluster : released) {
            Vec<Correlation> group;
            for (const std::pair<int, int>& pair : cluster)
                group.push_back(Correlation(std::min(pair.first, pair.second),
                                            std::max(pair.first, pair.second)));
            clusters.push_back(group);
        }
    };
    Vec<int> partners;
    for (size_t i = 0; i < resultBins->size(); ++i) {
        if (!resultBins->has(i)) continue;
        resultBins->sortedPartners(i, partners);
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (int p : partners) {
            if (filter.getPc() != static_cast<int>(i)) take(filter.movePc(static_cast<int>(i)));
            filter.add(p);
        }
    }
    take(filter.flushAll());
    return clusters;
}

bool HashCorrelationFinder3::isCorrelationFound(int i, int j) const {
    if (i < 0 || static_cast<size_t>(i) >= resultBins->size()) return false;
    return resultBins->has(static_cast<size_t>(i)) && resultBins->contains(i, j);
}

bool HashCorrelationFinder3::isCorrelationIsolated2(int a, int b) const {
    if (reverseMode) {
        if (b - a <= 2) return true;
        return !isCorrelationFound(a - 1, b + 1) && !isCorrelationFound(a + 1, b - 1);
    }
    return !isCorrelationFound(a - 1, b - 1) && !isCorrelationFound(a + 1, b + 1);
}

bool HashCorrelationFinder3::isCorrelationIsolated3(int a, int b) const {
    if (reverseMode) {
        if (b - a <= 2) return true;
        if (isCorrelationFound(a - 1, b + 1) &&
            (isCorrelationFound(a + 1, b - 1) || isCorrelationFound(a - 2, b + 2)))
            return false;
        if (isCorrelationFound(a + 1, b - 1) && isCorrelationFound(a + 2, b - 2) && b - a > 4)
            return false;
        return true;
    }
    if (isCorrelationFound(a - 1, b - 1) &&
        (isCorrelationFound(a + 1, b + 1) || isCorrelationFound(a - 2, b - 2)))
        return false;
    if (isCorrelationFound(a + 1, b + 1) && isCorrelationFound(a + 2, b + 2)) return false;
    return true;
}

Vec<Correlation> HashCorrelationFinder3::filterIsolatedCorrelation3(
    const Vec<Correlation>& correlations) const {
    Vec<Correlation> kept;
    for (const Correlation& c : correlations)
        if (!isCorrelationIsolated3(c.getStart(), c.getStop())) kept.push_back(c);
    return kept;
}

Vec<Correlation> HashCorrelationFinder3::filterNeighborCorrelations(
    const Vec<Correlation>& correlations) const {
    Vec<Correlation> kept;
    for (const Correlation& c : correlations)
        if (!isCorrelationIsolated2(c.getStart(), c.getStop())) kept.push_back(c);
    return kept;
}

void HashCorrelationFinder3::writeRawResults(std::ostream& os, int split) const {
    prepareBlocks();
    const int total = maf->getTotalLength();
    const int m = std::max(0, std::min(split, static_cast<int>(resultBins->size())));
    const size_t blocks = m < total ? static_cast<size_t>(maf->getAlignmentId(m)) : maf->size();
    const std::string& reference = maf->getRefAssembly();
    Vec<int> bin;
    int c = 0;
    for (size_t a = 0; a < blocks; ++a) {
        const unsigned long length = (*maf)[a].getLength();
        for (unsigned long k = 1; k <= length; ++k, ++c) {
            ERROR_IF(c >= total, "Internal error in getMatchPairCountHash3");
            if (!resultBins->has(static_cast<size_t>(c))) {
                os << c + 1 << " no hits." << std::endl;
                continue;
            }
            resultBins->partners(static_cast<size_t>(c), bin);
            os << c + 1 << " ( " << maf->getAssemblyPosition(c, reference) + 1 << "," << a + 1
               << "," << k << " ) : ";
            for (int p : bin) {
                int bp = blockOf(p);
                os << p + 1 << " ( " << bp + 1 << " ) "
                   << maf->getCommonAssembliesHash(static_cast<int>(a), bp) << " ; ";
            }
            os << std::endl;
        }
    }
}

// ---- search areas and densities ----

bool HashCorrelationFinder3::isBlockPairSearchable(int block1, int block2) const {
    const unsigned long rows1 = (*maf)[block1].size();
    const unsigned long rows2 = (*maf)[block2].size();
    if (rows1 < nonGapMin || rows2 < nonGapMin) return false;
    if (block1 == block2) return true;
    const size_t common = maf->getCommonAssemblies(block1, block2).size();
    return common == rows1 || common == rows2;
}

unsigned long HashCorrelationFinder3::computeBlockPairSearchArea(int block1, int block2) const {
    return isBlockPairSearchable(block1, block2) ? 1 : 0;
}

namespace {

// Blocks with the same assembly rows behave alike in every area and count: the same row count,
// searchability and common-assembly hash with any other block. Summing block weights per group
// keeps the areas from visiting every pair of blocks.
struct BlockGroups {
    std::vector<int> groupOf;               // per block
    std::vector<std::vector<int> > blocks;  // per group, ascending
};

BlockGroups groupBlocksByAssemblies(const MAFAlignment& maf) {
    BlockGroups groups;
    std::map<std::vector<std::string>, int> ids;
    groups.groupOf.resize(maf.size());
    for (size_t b = 0; b < maf.size(); ++b) {
        std::vector<std::string> names = maf.getAlignmentAssemblies(static_cast<int>(b));
        std::sort(names.begin(), names.end());
        const int id = ids.emplace(names, static_cast<int>(ids.size())).first->second;
        if (static_cast<size_t>(id) == groups.blocks.size()) groups.blocks.emplace_back();
        groups.groupOf[b] = id;
        groups.blocks[id].push_back(static_cast<int>(b));
    }
    return groups;
}

typedef std::map<std::string, int64_t> SignedAreas;

// True when the hash was new.
bool addArea(SignedAreas& areas, const std::string& hash, int64_t value) {
    std::pair<SignedAreas::iterator, bool> entry = areas.emplace(hash, 0);
    entry.first->second += value;
    return entry.second;
}

std::map<std::string, unsigned long> toUnsigned(const SignedAreas& areas) {
    std::map<std::string, unsigned long> result;
    for (const std::pair<const std::string, int64_t>& entry : areas)
        result.emplace_hint(result.end(), entry.first, static_cast<unsigned long>(entry.second));
    return result;
}

void writeDensityLine(std::ostream& os, const std::string& hash, double density,
                      unsigned long count, unsigned long area) {
    os << hash << '\t' << density << '\t' << count << '\t' << static_cast<double>(area) << '\n';
}

}  // namespace

std::vector<int> HashCorrelationFinder3::countInvalidColumns() const {
    prepareBlocks();
    std::vector<int> invalid(maf->size(), 0);
    bool seen[256];
    for (size_t b = 0; b < maf->size(); ++b) {
        const int block = static_cast<int>(b);
        const size_t rows = columns.rowsOf(block);
        const size_t length = (*maf)[b].getLength();
        const char* column = columns.columnIn(block, columns.colStart(block));
        for (size_t k = 0; k < length; ++k, column += rows) {
            unsigned long nonGap = 0, distinct = 0;
            std::fill(seen, seen + 256, false);
            for (size_t r = 0; r < rows; ++r) {
                if (isGap(column[r])) continue;
                ++nonGap;
                const unsigned char u = static_cast<unsigned char>(upper(column[r]));
                if (!seen[u]) {
                    seen[u] = true;
                    ++distinct;
                }
            }
            if (nonGap < nonGapMin || distinct < distinctMin) ++invalid[b];
        }
    }
    return invalid;
}

std::map<std::string, unsigned long> HashCorrelationFinder3::computeUnsplitSearchAreas() const {
    const std::vector<int> invalid = countInvalidColumns();
    const int blocks = static_cast<int>(maf->size());
    std::vector<int64_t> weight(blocks);
    for (int b = 0; b < blocks; ++b)
        weight[b] = static_cast<int64_t>((*maf)[b].getLength()) - invalid[b];
    SignedAreas areas;
    // Block by block only when every pair is to be listed.
    const bool pairwise = verbose > 2;
    for (int j = 0; j < blocks; ++j) {
        if (!isBlockPairSearchable(j, j)) continue;
        const int64_t e = static_cast<int64_t>((*maf)[j].getLength());
        int64_t a = e * (e - 1) / 2;
        for (int delta = 1; delta < corrDistMin; ++delta) a -= e - delta;
        for (int t = 0; t < invalid[j]; ++t) {
            const int64_t g = e - 2 * static_cast<int64_t>(corrDistMin) - t;
            if (verbose > 5)
                std::cout << "# Subtracting " << g << " from search area of block " << j + 1
                          << " " << a << std::endl;
            a -= g;
            ERROR_IF(a < 0, "HashCorrelationFinder3: Internal error: negative area encountered.");
        }
        const std::string hash = maf->getAlignmentAssembliesHash(j);
        const bool isNew = addArea(areas, hash, a);
        if (verbose > 2)
            std::cout << (isNew ? "# Setting area " : "# Adding area ") << a << " to assembly "
                      << hash << " alignment: " << j + 1 << std::endl;
        if (!pairwise) continue;
        for (int k = j + 1; k < blocks; ++k) {
            if (verbose > 5)
                std::cout << "# Checking MAF block combination for searchability: " << j + 1
                          << " " << k + 1 << std::endl;
            if (!isBlockPairSearchable(j, k)) continue;
            const int64_t value = weight[j] * weight[k];
            const std::string common = maf->getCommonAssembliesHash(j, k);
            const bool isNewPair = addArea(areas, common, value);
            std::cout << (isNewPair ? "# Setting area " : "# Adding area ") << value
                      << " to common-assembly-hash " << common << " alignments: " << j + 1 << " "
                      << k + 1 << std::endl;
        }
    }
    if (!pairwise) {
        // Pairs inside a group add (W^2 - sum of w^2) / 2, pairs across two groups W1 * W2.
        const BlockGroups groups = groupBlocksByAssemblies(*maf);
        const size_t count = groups.blocks.size();
        std::vector<int64_t> sums(count, 0), squares(count, 0);
        for (int b = 0; b < blocks; ++b) {
            sums[groups.groupOf[b]] += weight[b];
            squares[groups.groupOf[b]] += weight[b] * weight[b];
        }
        for (size_t g1 = 0; g1 < count; ++g1) {
            const std::vector<int>& members = groups.blocks[g1];
            if (!isBlockPairSearchable(members[0], members[0])) continue;
            if (members.size() > 1 && isBlockPairSearchable(members[0], members[1]))
                addArea(areas, maf->getCommonAssembliesHash(members[0], members[1]),
                        (sums[g1] * sums[g1] - squares[g1]) / 2);
            for (size_t g2 = g1 + 1; g2 < count; ++g2) {
                const int other = groups.blocks[g2][0];
                if (isBlockPairSearchable(members[0], other))
                    addArea(areas, maf->getCommonAssembliesHash(members[0], other),
                            sums[g1] * sums[g2]);
            }
        }
    }
    if (verbose > 4) std::cout << "# Finished HashCorrelationFinder3::computeUnsplitAreas" << std::endl;
    return toUnsigned(areas);
}

std::map<std::string, unsigned long> HashCorrelationFinder3::computeSplitSearchAreas(
    int split) const {
    const int blocks = static_cast<int>(maf->size());
    const int s = maf->getAlignmentId(split);
    if (verbose > 2)
        std::cout << "# Starting HashCorrelationFinder3::computeSplitSearchAreas" << std::endl
                  << "# Alignment blocks 1 to " << s << " belong to first part, alignment blocks "
                  << s + 1 << " to " << blocks << " belong to second part." << std::endl;
    const std::vector<int> invalid = countInvalidColumns();
    std::vector<int64_t> weight(blocks);
    for (int b = 0; b < blocks; ++b)
        weight[b] = static_cast<int64_t>((*maf)[b].getLength()) - invalid[b];
    SignedAreas areas;
    if (verbose > 2) {
        for (int i = 0; i < s; ++i)
            for (int j = s; j < blocks; ++j) {
                if (!isBlockPairSearchable(i, j)) continue;
                const int64_t value = weight[j] * weight[i];
                const std::string hash = maf->getCommonAssembliesHash(i, j);
                addArea(areas, hash, value);
                std::cout << "# Adding area for assembly combination " << hash << " " << i + 1
                          << " " << j + 1 << " " << value << std::endl;
            }
    } else {
        // Per group: the summed weights and a block on either side of the split.
        const BlockGroups groups = groupBlocksByAssemblies(*maf);
        const size_t count = groups.blocks.size();
        std::vector<int64_t> before(count, 0), after(count, 0);
        std::vector<int> firstBefore(count, -1), firstAfter(count, -1);
        for (int b = 0; b < blocks; ++b) {
            const int g = groups.groupOf[b];
            if (b < s) {
                before[g] += weight[b];
                if (firstBefore[g] < 0) firstBefore[g] = b;
            } else {
                after[g] += weight[b];
                if (firstAfter[g] < 0) firstAfter[g] = b;
            }
        }
        for (size_t g1 = 0; g1 < count; ++g1) {
            if (firstBefore[g1] < 0) continue;
            for (size_t g2 = 0; g2 < count; ++g2) {
                if (firstAfter[g2] < 0 || !isBlockPairSearchable(firstBefore[g1], firstAfter[g2]))
                    continue;
                addArea(areas, maf->getCommonAssembliesHash(firstBefore[g1], firstAfter[g2]),
                        after[g2] * before[g1]);
            }
        }
    }
    if (verbose > 2) {
        std::cout << "# List of found areas for different assembly combinations: " << std::endl;
        for (const std::pair<const std::string, int64_t>& entry : areas)
            std::cout << entry.first << "\t" << entry.second << std::endl;
        std::cout << "# Finished HashCorrelationFinder3::computeSplitSearchAreas" << std::endl;
    }
    return toUnsigned(areas);
}

std::map<std::string, unsigned long> HashCorrelationFinder3::getMatchPairCountHash3(
    int split) const {
    ERROR_IF(stemLengthMin != 1,
             "A minimum stem length other than 1 (option --stem) is currently not supported.");
    prepareBlocks();
    const int total = maf->getTotalLength();
    const int bins = static_cast<int>(resultBins->size());
    const int s = std::max(0, std::min(split, bins));
    const bool splitSearch = s < bins;
    const size_t examined = s < total ? static_cast<size_t>(maf->getAlignmentId(s)) : maf->size();
    // Searchability and hash are looked up once per pair of block groups; counts gather per
    // pair and meet their hash at the end.
    const BlockGroups groups = groupBlocksByAssemblies(*maf);
    // A pair inside one block counts under the block's own hash, as its area does: with an
    // assembly on two rows the common-assembly hash would drop the repeat and miss the area.
    typedef std::tuple<int, int, bool> PairKey;
    std::map<PairKey, size_t> pairIds;
    std::vector<bool> searchable;
    std::vector<std::string> hashes;
    std::vector<unsigned long> counts;
    Vec<int> partners;
    int c = 0;
    for (size_t a = 0; a < examined; ++a) {
        const unsigned long length = (*maf)[a].getLength();
        for (unsigned long k = 0; k < length; ++k, ++c) {
            ERROR_IF(c >= total, "Internal error in getMatchPairCountHash3");
            if (!resultBins->has(static_cast<size_t>(c))) continue;
            resultBins->sortedPartners(static_cast<size_t>(c), partners);
            partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
            for (int p : partners) {
                if (p <= c || (splitSearch && p < s)) continue;
                const int b = blockOf(p);
                const bool sameBlock = static_cast<int>(a) == b;
                const PairKey key(groups.groupOf[a], groups.groupOf[b], sameBlock);
                std::map<PairKey, size_t>::iterator found = pairIds.find(key);
                if (found == pairIds.end()) {
                    found = pairIds.emplace(key, counts.size()).first;
                    const bool ok = isBlockPairSearchable(static_cast<int>(a), b);
                    searchable.push_back(ok);
                    hashes.push_back(!ok        ? std::string()
                                     : sameBlock ? maf->getAlignmentAssembliesHash(b)
                                                 : maf->getCommonAssembliesHash(static_cast<int>(a), b));
                    counts.push_back(0);
                }
                if (searchable[found->second]) {
                    ++counts[found->second];
                } else if (verbose > 2) {
                    std::cout << "# MAF block pair corresponding to detected covariation was not "
                                 "searchable. "
                              << c + 1 << " (" << a + 1 << ")" << p + 1 << "(" << b + 1 << ")"
                              << std::endl;
                    writeUnsearchablePair(c, p, static_cast<int>(a), b, splitSearch, s);
                }
            }
        }
    }
    std::map<std::string, unsigned long> result;
    for (size_t k = 0; k < counts.size(); ++k)
        if (searchable[k] && counts[k] > 0) result[hashes[k]] += counts[k];
    return result;
}

void HashCorrelationFinder3::writeUnsearchablePair(int c, int p, int a, int b, bool splitSearch,
                                                   int s) const {
    std::cout << "# Found covariation between columns with internal positions " << c + 1 << " "
              << p + 1 << std::endl;
    if (splitSearch) std::cout << "# Search was split into two disjunct areas." << std::endl;
    std::cout << "# Maximal index of search column of first search area: " << s
              << " Corresponding maximum alignment id: "
              << (s < maf->getTotalLength() ? maf->getAlignmentId(s) + 1
                                            : static_cast<int>(maf->size()))
              << std::endl;
    std::cout << "# First alignments: " << std::endl;
    (*maf)[a].writeFasta(std::cout);
    std::cout << "# Second alignment:" << std::endl;
    (*maf)[b].writeFasta(std::cout);
    const std::set<std::string> common = maf->getCommonAssemblies(a, b);
    std::cout << "# Hash of common assemblies: " << maf->getCommonAssembliesHash(a, b) << std::endl
              << "# First column (raw): " << maf->getSlice(c) << std::endl
              << "# Second column (raw): " << maf->getSlice(p) << std::endl
              << "# First column (using assemblies that are in common): "
              << maf->getSlice(c, common) << std::endl
              << "# Second column (using assemblies that are in common): "
              << maf->getSlice(p, common) << std::endl;
}

DensityMap HashCorrelationFinder3::computeDensities(int split, bool addPseudoDensities,
                                                    std::ostream* out) const {
    if (verbose > 4) std::cout << "# Starting HashCorrelationFinder3::computeDensities" << std::endl;
    const int total = maf->getTotalLength();
    const bool unsplit = split <= 0 || split >= total;
    const std::map<std::string, unsigned long> areas =
        unsplit ? computeUnsplitSearchAreas() : computeSplitSearchAreas(split);
    // Split 0 means no split for the areas, so the counts must cover every block as well.
    const std::map<std::string, unsigned long> counts =
        getMatchPairCountHash3(unsplit ? total : split);
    if (verbose > 4)
        std::cout << "# Found corelations for " << counts.size()
                  << " distinct assembly combinations." << std::endl
                  << "# Found " << areas.size() << " distinct searchable assembly combinations."
                  << std::endl;
    DensityMap densities;
    for (const std::pair<const std::string, unsigned long>& entry : counts) {
        std::map<std::string, unsigned long>::const_iterator area = areas.find(entry.first);
        ERROR_IF(area == areas.end(),
                 "Internal error in computeDensities: could not find assembly combination "
                     << entry.first);
        ERROR_IF(area->second == 0,
                 "Internal error in computeDensities: area less than zero encountered.");
        const double density =
            static_cast<double>(entry.second) / static_cast<double>(area->second);
        if (verbose > 1)
            std::cout << "# Setting density of assembly combination to " << entry.second << " / "
                      << area->second << " = " << density << std::endl;
        densities[entry.first] = density;
        if (out != nullptr) writeDensityLine(*out, entry.first, density, entry.second, area->second);
    }
    if (addPseudoDensities) {
        for (const std::pair<const std::string, unsigned long>& entry : areas) {
            if (densities.count(entry.first) > 0) continue;
            const unsigned long names =
                static_cast<unsigned long>(std::count(entry.first.begin(), entry.first.end(), '_')) + 1;
            // An empty area has no pair that could have covaried: no density to guess.
            if (names < nonGapMin || entry.second == 0) continue;
            const double density = 1.0 / static_cast<double>(entry.second);
            densities[entry.first] = density;
            if (out != nullptr) {
                writeDensityLine(*out, entry.first, density, 0, entry.second);
            } else if (verbose >= 5) {
                std::cout << "# Estimated density: ";
                writeDensityLine(std::cout, entry.first, density, 0, entry.second);
            }
        }
    }
    if (verbose > 4) std::cout << "# Finished HashCorrelationFinder3::computeDensities" << std::endl;
    return densities;
}

void HashCorrelationFinder3::augmentDensities(DensityMap& densities, int split) const {
    const int total = maf->getTotalLength();
    const std::map<std::string, unsigned long> areas = split <= 0 || split >= total
                                                           ? computeUnsplitSearchAreas()
                                                           : computeSplitSearchAreas(split);
    for (const std::pair<const std::string, unsigned long>& entry : areas)
        if (densities.count(entry.first) == 0)
            densities[entry.first] =
                entry.second == 0 ? 1.0 : 1.0 / static_cast<double>(entry.second);
}

// ---- stem significance ----

// Each call asks a fresh worker: its searches and counts leave this finder as it was.
double HashCorrelationFinder3::computeLogPValue(const Stem& stem) const {
    StemPValues pValues(makeWorker());
    pValues.setLog(log);
    return pValues.logPValue(stem, -1);
}

double HashCorrelationFinder3::computeForwardLogPValue(const Stem& stem) const {
    StemPValues pValues(makeWorker());
    pValues.setLog(log);
    return pValues.logPValue(stem, 1);
}

Vec<double> HashCorrelationFinder3::computeLogPValues(const Vec<Stem>& stems, bool forward) const {
    const int stopStep = forward ? 1 : -1;
    ProgressBar progress("P values", "stems", stems.size());
    // Above verbosity 2 a column's search writes its messages from deep inside.
    const int threads = verbose <= 2 ? threadCount : 1;
    if (threads <= 1 || stems.size() < 2) {
        Vec<double> logPValues(stems.size(), 0.0);
        StemPValues pValues(makeWorker());
        pValues.setLog(log);
        for (size_t i = 0; i < stems.size(); ++i) {
            progress.update(i);
            logPValues[i] = pValues.logPValue(stems[i], stopStep);
        }
        progress.finish();
        return logPValues;
    }
    // Above verbosity 1 a search writes lines, which go with its stem's: nothing is counted
    // ahead there.
    ThreadedPValues threaded(std::unique_ptr<StemPValues>(new StemPValues(makeWorker())),
                             threads, verbose <= 1);
    Vec<double> logPValues = threaded.logPValues(stems, stopStep, progress);
    progress.finish();
    return logPValues;
}

HashCorrelationFinder3::PValueSettings HashCorrelationFinder3::searchSettings() const {
    return {static_cast<double>(basepairTypeMin),
            static_cast<double>(nonGapMin),
            static_cast<double>(distinctMin),
            static_cast<double>(corrDistMin),
            guFractionMax,
            gapFractionMax,
            static_cast<double>(complementMode),
            static_cast<double>(reverseMode),
            static_cast<double>(searchColumnMax),
            static_cast<double>(searchColumnSplit),
            static_cast<double>(neighborCheck),
            static_cast<double>(checkAntiNeighborMode)};
}

