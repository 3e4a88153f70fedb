// src/search/StemPValues.h
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

#include "search/HashCorrelationFinder3.h"
#include "util/Vec.h"

class PartnerCountTable;
class Stem;

// The log P value of a stem: over its base pairs, the mean of the logs of both columns' partner
// fractions, each column's partners found by a search of the assemblies the two columns share.
// Works through a finder of its own (the asking finder's worker: the same settings, store and
// run() counts), whose pattern caches serve the searches; it keeps the partner counts between
// stems. One instance per thread.
class StemPValues {
public:
    explicit StemPValues(std::unique_ptr<HashCorrelationFinder3> searcher);
    // stopStep -1 walks a regular stem (start + k, stop - k), +1 a forward one
    // (start + k, stop + k); columns are 0-based.
    double logPValue(const Stem& stem, int stopStep);
    // Where the lines about a column pair without partners go (standard output by default).
    void setLog(std::ostream* out);
    // A worker of the same settings whose layouts are copies of this one's: a layout id in a
    // count's key means the same assemblies to both.
    std::unique_ptr<StemPValues> fork() const;

    // Counting ahead, for workers that share their counts (only up to verbosity 1, where a
    // search writes nothing):
    // Appends the columns of stem's base pairs whose partner counts run() did not give, each
    // with the layout of the other column's block (a PartnerCountTable key of that layout).
    void addAskedColumns(const Stem& stem, int stopStep, Vec<uint64_t>& asked);
    // Those columns (ascending, distinct) as the keys of their counts, by the layouts of the
    // assemblies shared, ascending and distinct; the layouts made become this worker's.
    Vec<uint64_t> countKeys(const Vec<uint64_t>& asked);
    // A hash of what the search of a key reads: keys of one pattern, searched one after the
    // other on one worker, are served by its pattern caches.
    uint64_t patternOf(uint64_t key);
    // The partner count of key, by a search.
    size_t countPartners(uint64_t key);
    // Counts looked up before any search is made (null: none); they must be this worker's
    // layouts' (see fork).
    void setKnownCounts(const PartnerCountTable* table) { known = table; }

private:
    // Adds the term of the pair (i, j), the k-th of stem; false (and a message) where a column
    // has no partner.
    bool pairLogTerm(int i, int j, const Stem& stem, int k, double& term);
    // The partner count of column (of block; the other column's block of otherLayout) for the
    // assemblies of the layout shared, where it is known without a search: n.
    bool knownCount(int column, int block, int otherLayout, int shared, size_t& n);
    // That count found by a search of slice, the column's letters in the shared rows, and
    // kept where it can be looked up again.
    size_t searchCount(int column, int block, int shared, const std::string& slice);
    // The search alone.
    size_t searchPartners(int column, int block, int shared, const std::string& slice);
    // Whether run() counted the partners of column (of block) with the assemblies both
    // columns' blocks share: its block holds just those, one row each.
    bool searchedAlike(int column, int block, int otherLayout);
    // The layout of the assemblies (in name order) that blocks of the two layouts share.
    int sharedAssembliesLayout(int layout1, int layout2);

    std::unique_ptr<HashCorrelationFinder3> finder;
    Vec<RankedSolution7> queue;  // working space of the searches
    Vec<int> partners;
    // Partner counts by column and shared layout: a column's count depends only on the column
    // and the set of assemblies its block shares with the other one's (not on the other
    // block's row order), and stems share their columns a great deal.
    std::unordered_map<uint64_t, size_t> counts;
    std::unordered_map<uint64_t, int> sharedLayouts;  // by the two block layouts
    const PartnerCountTable* known = nullptr;
};
