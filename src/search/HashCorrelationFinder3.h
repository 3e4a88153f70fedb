// src/search/HashCorrelationFinder3.h
#pragma once
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "search/ColumnStore.h"
#include "search/CorrelationFinder.h"
#include "search/PackedColumnIds.h"
#include "stems/SingleLinkage2DExactFilter.h"
#include "stems/SingleLinkage2DProgressiveFilter.h"

class MAFSearchTables3;

// One entry of the per-column search queue: the size of a candidate set, its table key (filled
// only where a message shows it), the two rows whose letters chose the table, and the table's
// slot in the search tables. Ordered by ascending score.
class RankedSolution7 {
public:
    RankedSolution7();
    RankedSolution7(double score, const std::string& key, unsigned long first,
                    unsigned long second, unsigned long third);
    virtual ~RankedSolution7();
    bool operator<(const RankedSolution7& other) const { return score < other.score; }

    double score;
    std::string key;
    unsigned long first;
    unsigned long second;
    unsigned long third;
};

// Finds, for every alignment column, the columns whose characters pair with it (complementary,
// or equal in matching mode) in every assembly both share: candidates come from intersecting the
// search tables of several assembly triples and are confirmed by the exact column-pair test.
// Column ids are 0-based over the whole alignment; a pair (i, j), i < j, is stored as j in bin i.
class HashCorrelationFinder3 : public CorrelationFinder {
public:
    HashCorrelationFinder3(const MAFAlignment* maf, const MAFSearchTables3* tables,
                           ResultBins* resultBins);
    HashCorrelationFinder3(const HashCorrelationFinder3& other);
    ~HashCorrelationFinder3() override;

    void augmentDensities(DensityMap& densities, int split) const override;
    DensityMap computeDensities(int split, bool addPseudoDensities,
                                std::ostream* out) const override;
    double computeLogPValue(const Stem& stem) const override;
    double computeForwardLogPValue(const Stem& stem) const override;
    unsigned long getBasepairTypeMin() const override;
    const SingleLinkage2DProgressiveFilter& getClusterFilter() const override;
    const MAFAlignment* getMaf() const override;
    void run() override;
    void run(const ser_blocked_range<int>& range) override;
    Vec<Correlation> getResults() override;
    // What getResults gives, as 8-byte pairs: a chromosome's results take a third of the memory.
    virtual ColumnPairs getResultPairs();
    void setBasepairTypeMin(unsigned long n) override;
    void setCheckAntiNeighborMode(int mode) override;
    void setClusterCutoffAndInit(int cutoff) override;
    void setClusterFilterActive(bool active) override;
    void setClusterFilterSizeMin(unsigned long n) override;
    void setComplementMode(bool mode) override;
    void setCorrDistMin(int distance) override;
    void setNonGapMin(unsigned long n) override;
    void setOutIntervall(int columns) override;
    void setReverseMode(bool mode) override;
    void setSearchColumnMax(unsigned long n) override;
    void setSearchColumnSplit(int column) override;
    void setStemLengthMin(int length) override;
    void setVerbose(int level) override;
    void writeRawResults(std::ostream& os, int split) const override;

    virtual HashCorrelationFinder3& operator=(const HashCorrelationFinder3& other);
    virtual void copy(const HashCorrelationFinder3& other);
    // Largest row count of any block (the arguments are not used).
    virtual unsigned int findHighestSequenceCount(int begin, int end) const;
    // The pairs of the result bins grouped as the clusters a fresh working filter releases.
    virtual Vec<Vec<Correlation> > getResultClusters() const;
    virtual int getStemLengthMin() const;
    virtual int getVerbose() const;
    // The correlations (column ids) that are part of three consecutive found pairs.
    virtual Vec<Correlation> filterIsolatedCorrelation3(const Vec<Correlation>& correlations) const;
    // The correlations (column ids) with at least one found helix neighbour.
    virtual Vec<Correlation> filterNeighborCorrelations(const Vec<Correlation>& correlations) const;
    virtual bool isBlockPairSearchable(int block1, int block2) const;
    virtual unsigned long computeBlockPairSearchArea(int block1, int block2) const;
    virtual void setAdjacentMode(bool mode);
    virtual void setDefaultValues();
    virtual void setRemoveIsolated(bool mode);
    // With true, getResults empties each bin once it has read it (nothing may read the bins
    // afterwards, and a second call finds none), unless isolated pairs are removed, which reads
    // the bins beside the current one; off by default.
    virtual void setReleaseBinsWithResults(bool release);
    // With true, the results pass the exact single-linkage filter (same cutoff, minimum size,
    // diagonal test and mode as the cluster filter) instead of the progressive one; off by
    // default.
    virtual void setExactResultsFilter(bool exact);
    // Whether run() keeps the partner count of every column it searches, for the P values.
    virtual void setKeepSearchCounts(bool keep);
    // The threads that run() and computeLogPValues work on (1 by default); the results, counts
    // and messages are those of one thread. run() stays on one thread with the cluster filter
    // on or above verbosity 2, and starts again on one thread where the pairs outgrow the
    // memory limit (see setResultMemoryLimit); the P values stay on one above verbosity 2.
    void setThreadCount(int n);
    // The fewest columns whose bins one thread of the results' filter takes at a time (16384 by
    // default; small ones let a small alignment's filter run on threads).
    void setFilterBatchColumns(size_t columns) { filterBatchColumns = columns; }
    // Whether the kept neighbour classes hold copies of their sides' planes, as they must where
    // the store's planes pass 4 GB (false by default: they read them in the store).
    void setSidePlanesCopied(bool copied) { sidePlanesCopied = copied; }
    Vec<double> computeLogPValues(const Vec<Stem>& stems, bool forward) const override;
    // Frees what the searches of repeated column patterns keep (up to the limit below): run()
    // does at its end; the P values search on workers whose caches go with them.
    void releasePatternCaches();
    // The bytes those caches may hold (512 MB by default). Once they are full, run() keeps no
    // further patterns, and the P values start the caches afresh.
    void setPatternCacheLimit(size_t bytes) { patternCacheLimit = bytes; }
    // The heap bytes the result bins may take during run() (0: no limit). Where the pairs would
    // need more, run() keeps those of the lower columns, passes them through the results' filter
    // and searches again for the rest, as often as needed; the results and counts are those of
    // one pass. Only where getResults releases the bins, isolated pairs stay, the cluster filter
    // is off and the verbosity is at most 2 (the messages of a column are written once).
    virtual void setResultMemoryLimit(size_t bytes);
    // The passes over the columns that the last run() made.
    unsigned int getSearchPassCount() const { return searchPassCount; }
    // Wall seconds the results' filter took since run() began, within run() (where the memory
    // limit makes run() filter each pass) and in getResultPairs.
    double getFilterSeconds() const { return filterSeconds; }
    virtual std::map<std::string, unsigned long> getMatchPairCountHash3(int split) const;
    // Searchable column pairs per assembly hash: inside and between all blocks, or (split) only
    // between the blocks before and from the block of column split.
    virtual std::map<std::string, unsigned long> computeUnsplitSearchAreas() const;
    virtual std::map<std::string, unsigned long> computeSplitSearchAreas(int split) const;
    virtual bool validate() const;

    // The partners of column c found through the tables and confirmed by the exact test, in
    // ascending order, written to partners. slice holds the query characters (complemented in
    // complement mode), one per name of names; queue is working space.
    void searchMafColumn(const std::string& slice, const std::vector<std::string>& names, int c,
                         Vec<RankedSolution7>& queue, Vec<int>& partners);

    // The column-pair test over the assemblies both columns' blocks share; gives exactly what
    // MAFAlignmentTools::isColumnPairAlmostComplementary gives with this finder's G-U and gap
    // fractions, without building slices or assembly sets.
    bool isColumnPairAlmostComplementary(int i, int j, bool complementFirst,
                                         unsigned long basepairTypeMin) const;

    bool isCorrelationFound(int i, int j) const;
    bool isCorrelationIsolated2(int a, int b) const;
    bool isCorrelationIsolated3(int a, int b) const;

    unsigned long getMatchCount() const { return matchCount; }
    // Candidates that reached the exact pair test in the last search.
    unsigned long getCandidateTestCount() const { return candidateTestCount; }
    const std::map<std::string, unsigned long>& getHashMatchCounts() const {
        return hashMatchCounts;
    }

    // Accumulated over every search of the process.
    static unsigned long matchPairCount;
    static std::map<std::string, unsigned long> matchPairCountHash;

private:
    friend class StemPValues;  // its searches are this finder's, on a worker of its own
    struct KeptPairs;  // filtered pairs, in the order the filter releases them
    struct WorkingFilter;  // the results' filter in use and its state
    struct RunState;
    struct RangeOutput;

    // The settings of other, without its results, counts and cluster filter.
    void copySettings(const HashCorrelationFinder3& other);
    // ---- run() in steps ----
    void startRun(RunState& state);
    void clearRunCounts();
    // The search on this thread, in as many passes as the memory limit needs; the messages of
    // the columns below quietBelow are not written (a threaded search wrote them).
    void runPasses(RunState& state, int quietBelow, WorkingFilter& filter, KeptPairs& kept,
                   unsigned long& keptCount);
    // The line every outIntervall columns of a search of begin, ..., end - 1.
    void writeProgress(int c, int begin, int end);
    // Searches column c and stores its pairs; pairs with both columns below countedBelow were
    // counted by an earlier pass.
    void searchStep(int c, int countedBelow, RunState& state);
    // storedBelow for the first below partners (see findStoredBelow); a worker marks those
    // whose runs are not final WAITING and returns where they lie in partners.
    std::pair<size_t, size_t> markStoredBelow(int c, int b, const std::string& slice,
                                              const Vec<int>& partners, size_t below);
    bool isThreadable(const RunState& state) const;
    // A finder of the same settings that shares the store's columns, the tables, the bins and
    // the per-column marks and counts: one per thread.
    std::unique_ptr<HashCorrelationFinder3> makeWorker() const;
    // The search on threadCount threads over ranges of columns. INT_MIN where it finished;
    // else it gave up where one thread would cut the pairs for memory, left the bins and counts
    // as they were before and returns the column below which it wrote the messages.
    int runThreaded(RunState& state);
    // A worker's search of columns first, ..., last - 1; ready: the columns below it lie in
    // finished ranges.
    void searchRange(int first, int last, RunState& state, const std::atomic<int>& ready,
                     RangeOutput& out);
    // Applies a range's output to the bins; false where the pairs outgrow the memory limit.
    bool mergeRange(const RangeOutput& out, RunState& state);

    typedef ColumnStore::Layout Layout;
    typedef ColumnStore::RowPairs RowPairs;
    typedef ColumnStore::ColumnView ColumnView;
    typedef ColumnStore::QueryViews QueryViews;
    enum { PAIR_INDEXED = ColumnStore::PAIR_INDEXED, PAIR_BY_KEY = ColumnStore::PAIR_BY_KEY };

    // Builds the column store (and forgets what depends on its layout ids) where it is not
    // built, and gives it the finder's pair rules.
    void prepareBlocks() const;
    // The block of column col; the store's answer, kept under this name for the run loop.
    int blockOf(int col) const { return columns.blockOf(col); }
    // Fills slice with query column c of block b (complemented in complement mode); false when
    // the column is not searched (conserved, or too few characters or letters). seen is working
    // space.
    bool takeQueryColumn(int c, int b, std::string& slice, bool seen[256]) const;
    void searchColumn(const std::string& slice, const Layout& layout, int c,
                      Vec<RankedSolution7>& queue, Vec<int>& partners);
    // Tests the candidates of query column c (those of this pass) and puts the partners found
    // into partners.
    void testCandidates(int c, Vec<int>& partners);
    void intersectQueue(const std::string& slice, const Layout& layout,
                        const Vec<RankedSolution7>& queue, int lo, int hi);
    void keepCandidatesShowing(const std::vector<std::pair<int, int> >& atoms);
    bool showsAtoms(const char* column, int block,
                    const std::vector<std::pair<int, int> >& atoms) const;
    // The helix-neighbour checks of an accepted pair (c, p), with its message.
    bool passesNeighborChecks(const QueryViews& query, const ColumnStore::QueryLanes& lanes,
                              int c, int p, const ColumnView& partner);
    void storePair(int x, int y);
    // Whether column c (of block b) shows only letters that an exact search asks for, in a
    // layout whose searches are exact.
    bool isExactColumn(int c, int b) const;
    // The row pairs of a layout whose assemblies are those of the query's (null where not),
    // for the last layout asked about.
    struct KnownRows {
        int layout = -1;
        const RowPairs* rows = nullptr;
    };
    // Whether column (of a block of layout) shows, for each assembly, the letter slice (of a
    // block of sliceLayout) shows for it, the two holding the same assemblies.
    bool showsComplement(const char* column, int layout, const std::string& slice,
                         int sliceLayout, KnownRows& known) const;
    // For each of the first below partners of query column c (block b, slice its complemented
    // letters, asked: its search asked every row), whether c is in that partner's packed run
    // already: stored[k].
    void findStoredBelow(int c, int b, const std::string& slice, const int* partners,
                         size_t below, bool asked, unsigned char* stored);
    void storeClusters(const SingleLinkage2DProgressiveFilter::ClusterList& clusters);
    SingleLinkage2DProgressiveFilter makeWorkingFilter() const;
    SingleLinkage2DExactFilter makeExactFilter() const;
    // Passes the bins of columns from, ..., to - 1 through the results' filter; release frees
    // each bin once it is read.
    void feedResults(size_t from, size_t to, WorkingFilter& filter, KeptPairs& kept,
                     unsigned long& count, bool release);
    // What feedFilter does with a bin once it has read it.
    enum class BinUse { KEEP_SORTED, RELEASE, READ };
    template <class Filter, class Out>
    void feedFilter(size_t from, size_t to, Filter& filter, Out& kept, unsigned long& count,
                    BinUse use);
    // feedResults on threadCount threads, where the progressive filter's pairs fall apart into
    // stretches that it filters alike on their own; false where it does not apply.
    bool feedFilterThreaded(size_t from, size_t to, SingleLinkage2DProgressiveFilter& filter,
                            KeptPairs& kept, unsigned long& count);
    // The first columns of the stretches feedFilterThreaded gives to threads, then to; last is
    // the column of the last pair the filter took before from.
    std::vector<size_t> filterBatches(size_t from, size_t to, long gap, long last) const;
    // What the results' filter still holds and lets through, to kept.
    static void flushResults(WorkingFilter& filter, KeptPairs& kept);
    // Frees the bins from the column where the bins from first on start to hold more than half
    // the memory limit, up to last; returns that column.
    int cutResults(int first, int last);
    void writeRejectedPair(int c, int p) const;
    // Reports a column with n candidates, above searchColumnMax, and counts them.
    void writeTooMany(int c, const std::string& slice, size_t n);

    const MAFAlignment* maf;
    ResultBins* resultBins;
    const MAFSearchTables3* tables;
    unsigned long basepairTypeMin;
    std::string alphabet;
    unsigned long nonGapMin;
    unsigned long distinctMin;
    int corrDistMin;
    int outIntervall;
    double guFractionMax;
    double gapFractionMax;
    bool complementMode;
    int stemLengthMin;
    bool removeIsolated;
    bool reverseMode;
    unsigned long searchColumnMax;
    int searchColumnSplit;
    int verbose;
    std::set<std::string> assemblies;
    SingleLinkage2DProgressiveFilter clusterFilter;
    bool adjacentMode;
    unsigned long matchCount;
    std::map<std::string, unsigned long> hashMatchCounts;
    bool neighborCheck;
    int checkAntiNeighborMode;
    bool releaseBinsWithResults = false;
    bool exactResultsFilter = false;
    bool keepSearchCounts = false;
    size_t resultMemoryLimit = 0;
    unsigned int searchPassCount = 0;
    double filterSeconds = 0.0;
    // The results run() has already passed through the filter when it needed several passes.
    std::unique_ptr<KeptPairs> streamedResults;
    unsigned long streamedCount = 0;
    // The candidates of a search tested in this pass: ids from testLow on, and below testHigh.
    int testLow = 0;
    int testHigh = INT_MAX;
    bool repeatPass = false;  // a pass after the first: the column messages are written already
    // Per column of the running pass: complement mode, its search complete, its partners above it
    // in its own packed run, and an exact column (isExactColumn). A later column c that the
    // tables index and that finds such a column p, in a block of the same assemblies (in any
    // row order) and with the exact complement of p's letters, is then among p's partners: p's
    // search asked for c's letters in every row it read, and the pair test, the neighbour
    // tests, the distance, the column split and the pass bounds treat (p, c) as (c, p). So c
    // is in p's run and is not looked up there.
    // One byte per column, written by the thread that searches it.
    Vec<unsigned char> foundInFull;
    std::array<bool, 256> exactLetters{};  // A, C, G, T where the tables index them
    Vec<unsigned char> storedBelow;
    enum { WAITING = 2 };  // in storedBelow: left to the merge
    int threadCount = 1;
    // Enough for the hand-over to cost little beside the filtering.
    size_t filterBatchColumns = size_t(1) << 14;
    bool sidePlanesCopied = false;
    // Where the search's messages up to verbosity 2 go: a worker's range buffers them.
    std::ostream* log = &std::cout;
    // A worker's: the output of its range (null: the bins are written at once), the range's
    // first column, the columns below which all ranges are finished, and its RunState.
    RangeOutput* deferred = nullptr;
    int rangeBegin = 0;
    const std::atomic<int>* finishedBelow = nullptr;
    size_t stateIndex = 0;
    // foundInFull and searchCounts: the finder's own, or for a worker its owner's.
    Vec<unsigned char>* fullSearched = &foundInFull;
    Vec<int>* partnerCounts = &searchCounts;
    Vec<size_t> lookups;  // the partners whose runs are read
    bool exactLetterMap = false;  // the tables index A, C, G, T each under its own letter only
    // The last complete search of run() asked for a letter in every row of its column: each of
    // its partners then shows that letter's byte for each of its assemblies where the tables
    // map letters one to one (exactLetterMap).
    bool askedEveryRow = false;
    Vec<unsigned char> askedRows;  // working space of asksEveryRow
    // Whether the sets of queue (a search of a column of layout, sliceRows rows) ask every row.
    bool asksEveryRow(const Vec<RankedSolution7>& queue, const Layout& layout, size_t sliceRows);
    // Columns of the same letters in blocks of the same layout have the same candidates, and
    // the pair test and the sets' conditions depend only on the two columns' letters: for a
    // pattern met again, run() keeps the candidates that passed them (survivors), so later
    // columns of the pattern test only those for their own distance and neighbours.
    // The neighbour checks of a survivor p read only the columns p - 1 and p + 1, and the
    // survivors' neighbours are mostly a few conserved columns met again and again: the
    // survivors are grouped once by the letters (and layouts) of their two neighbours, and a
    // query column then tests its own neighbours with one column of each distinct pattern
    // instead of with every survivor's.
    struct NeighborClasses {
        // Per distinct pattern beside a survivor: its layout and where its planes start in
        // planes, in bytes; the planes lie side by side, so a query's tests read them in one
        // sweep.
        Vec<std::pair<int, uint32_t> > sides;
        Vec<uint64_t> planes;
        // The sides' offsets are from the store's planes instead, and planes is empty.
        bool inStore = false;
        // Per class, one after the other: the sides before and after the survivor; the side
        // count for a survivor at an end of the alignment, which has no neighbour checks.
        NarrowIndices classSides;
        NarrowIndices classOf;  // per survivor
        size_t bytes() const {
            return sides.capacity() * 8 + planes.capacity() * 8 + classSides.bytes() +
                   classOf.bytes();
        }
    };
    static constexpr uint32_t NO_SIDE = UINT32_MAX;  // while the classes are made
    // Columns of the same letters in blocks of the same layout have the same candidates, and
    // the pair test and the sets' conditions depend only on the two columns' letters: for a
    // pattern met again, run() keeps the candidates that passed them (survivors), so later
    // columns of the pattern test only those for their own distance and neighbours.
    struct Survivors {
        unsigned int seen = 0;
        bool ready = false;
        bool askedEveryRow = false;  // the search that kept them, see asksEveryRow
        bool classified = false;     // neighbors is made
        PackedColumnIds ids;
        NeighborClasses neighbors;
    };
    // The survivors of a query column and its two neighbours that pass the neighbour checks.
    struct NeighborSurvivors {
        unsigned int seen = 0;
        bool ready = false;
        PackedColumnIds ids;
    };
    std::unordered_map<std::string, Survivors> survivorCache;
    size_t survivorCacheBytes = 0;
    size_t patternCacheLimit = size_t(512) << 20;
    std::string survivorKey;
    Vec<int>* collectSurvivors = nullptr;  // where searchColumn puts the survivors, when set
    bool survivorsComplete = false;        // searchColumn reached its test loop
    // Inside a block, the neighbour checks of a survivor depend only on the letters of the
    // query column and its two neighbours: the survivors that pass them are kept per such
    // triple (under the pattern's key with both neighbours' letters appended), and a further
    // column of the same triple only drops those too close to it.
    std::unordered_map<std::string, NeighborSurvivors> neighborCache;
    std::string neighborKey;
    // Working space of classifyNeighbors and testSurvivors.
    std::unordered_map<uint64_t, uint32_t> sideIndex;  // by a hash of the pattern
    std::unordered_map<uint64_t, uint32_t> classIndex;
    Vec<ColumnStore::ColumnView> sideViews;  // per side of the pattern being grouped
    NeighborClasses unkeptNeighbors;  // the classes of a pattern once the caches are full
    Vec<unsigned char> sideTests;
    Vec<unsigned char> classPasses;
    Vec<unsigned char> survivorPasses;
    Vec<int> survivorIds;
    Vec<uint32_t> classSides;
    Vec<uint32_t> classOf;
    // Groups the survivors (ascending) by the patterns beside them into out.
    void classifyNeighbors(const Vec<int>& survivors, NeighborClasses& out);
    // The planes of the sides in sideViews, for out (whose sides are empty).
    void keepSides(NeighborClasses& out) const;
    // The index in sideViews of the pattern of column x (of block b), added where new.
    uint32_t sideOf(int x, int b);
    // The entry of cache under key, counted as seen once more; null once the caches are full
    // and the key is new.
    template <typename Entry>
    Entry* meetPattern(std::unordered_map<std::string, Entry>& cache, const std::string& key);
    // The partners of query column c (of block b) for the letters of slice in layout: through
    // the kept survivors of the pattern where cache is set and they are kept, else by
    // searchColumn, keeping them once the pattern comes back. otherRows: the slice is not the
    // column in its block's layout (a P value's slice of the assemblies two columns share).
    // Returns whether the partners are complete: the search was not cut off (--search-max, or
    // no tables for its letters).
    bool searchPattern(const std::string& slice, int layout, int c, int b, bool cache,
                       bool otherRows, Vec<RankedSolution7>& queue, Vec<int>& partners);
    // The partners of query column c, whose pattern's survivors are kept.
    void partnersFromSurvivors(int c, int b, Survivors& pattern, Vec<int>& partners);
    // The partners of query column c among the survivors of its pattern; with passing, also
    // every survivor that passes the neighbour checks, whatever its distance to c.
    void testSurvivors(int c, Survivors& pattern, Vec<int>& partners,
                       Vec<int>* passing = nullptr);

    // The alignment column by column, its layouts and the pair tests, built when first needed.
    mutable ColumnStore columns;
    unsigned long candidateTestCount;
    std::vector<unsigned long> blockMatchCounts;  // accepted pairs per block of the running search
    Vec<int> candidates;
    Vec<int> scratch;
    std::vector<unsigned int> atomStamps;  // per assembly and letter: pinned in this column
    std::vector<std::pair<int, int> > pendingAtoms;  // (assembly id, letter code) still to check
    // Candidate counts of patterns found to have too many, by range, layout and letters.
    mutable std::unordered_map<std::string, size_t> overflowCounts;
    std::string overflowKey;
    unsigned int stamp;
    // The partner count of each column searched by run() (-1: not searched), when kept: a
    // P value asks for the same search where the two blocks hold the same assemblies.
    Vec<int> searchCounts;
    typedef std::array<double, 12> PValueSettings;
    PValueSettings searchCountSettings{};  // the search settings searchCounts were made with
    PValueSettings searchSettings() const;

    std::vector<int> countInvalidColumns() const;
    void writeUnsearchablePair(int c, int p, int a, int b, bool splitSearch, int s) const;
};
