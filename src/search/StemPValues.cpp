// src/search/StemPValues.cpp
#include "search/StemPValues.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "align/MAFAlignment.h"
#include "align/SimpleSequenceAlignment.h"
#include "search/PartnerCountTable.h"
#include "stems/Stem.h"

StemPValues::StemPValues(std::unique_ptr<HashCorrelationFinder3> searcher)
    : finder(std::move(searcher)) {}

// The pointer is stored in the finder without taking ownership, and pairLogTerm dereferences it,
// so it must not be null and the stream must live as long as this object may write to it.
void StemPValues::setLog(std::ostream* out) { finder->log = out; }

// The fork starts with empty count maps and no known table: counts gathered here are not carried
// over, and setKnownCounts has to be called on the fork itself if it is to use a table.
std::unique_ptr<StemPValues> StemPValues::fork() const {
    return std::unique_ptr<StemPValues>(new StemPValues(finder->makeWorker()));
}

void StemPValues::addAskedColumns(const Stem& stem, int stopStep, Vec<uint64_t>& asked) {
    const int total = finder->maf->getTotalLength();
    finder->prepareBlocks();
    ColumnStore& columns = finder->columns;
    // The pairs logPValue walks, all of them: those behind a column without partners are
    // counted for nothing, which changes no value.
    for (int k = 0; k < stem.getLength(); ++k) {
        const int i = stem.getStart() + k;
        const int j = stem.getStop() + stopStep * k;
        // Has to stop where logPValue stops. With 100 columns, start 10, stop 98 and stopStep 1,
        // the pairs are (10, 98) and (11, 99); the third has j = 100 and ends the walk.
        if (i < 0 || i >= total || j < 0 || j >= total) break;
        const int blockI = columns.blockOf(i);
        const int blockJ = columns.blockOf(j);
        const int layoutI = columns.layoutOf(blockI);
        const int layoutJ = columns.layoutOf(blockJ);
        // The key carries the other block's layout as it is, and repeats are left in; countKeys
        // turns it into the shared layout and removes the repeats.
        if (!searchedAlike(i, blockI, layoutJ)) asked.push_back(PartnerCountTable::key(i, layoutJ));
        if (!searchedAlike(j, blockJ, layoutI)) asked.push_back(PartnerCountTable::key(j, layoutI));
    }
}

Vec<uint64_t> StemPValues::countKeys(const Vec<uint64_t>& asked) {
    finder->prepareBlocks();
    ColumnStore& columns = finder->columns;
    Vec<uint64_t> keys;
    keys.reserve(asked.size());
    for (uint64_t entry : asked) {
        const int column = PartnerCountTable::columnOf(entry);
        const int own = columns.layoutOf(columns.blockOf(column));
        // Different partner layouts may share the same assemblies with this column. If layouts 3
        // and 5 both lead to shared layout 9, column 7 gives the same key twice, a repeat that
        // could not be seen before this step.
        const int shared = sharedAssembliesLayout(own, PartnerCountTable::layoutOf(entry));
        keys.push_back(PartnerCountTable::key(column, shared));
    }
    // unique drops only neighbouring equals, so the sort has to come first.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Expects the blocks to be prepared already: unlike countPartners, it does not call prepareBlocks
// itself.
uint64_t StemPValues::patternOf(uint64_t key) {
    ColumnStore& columns = finder->columns;
    const int column = PartnerCountTable::columnOf(key);
    const int block = columns.blockOf(column);
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    // Takes a whole value per step instead of a byte; the unsigned product wraps modulo 2^64.
    auto mix = [&hash](uint64_t x) { hash = (hash ^ x) * 1099511628211ULL; };
    mix(static_cast<uint32_t>(PartnerCountTable::layoutOf(key)));
    mix(static_cast<uint32_t>(columns.layoutOf(block)));
    const char* letters = columns.columnIn(block, column);
    // Every row of the block goes in, also those outside the shared assemblies, so columns that
    // differ only in such rows get different patterns.
    for (unsigned int r = 0; r < columns.rowsOf(block); ++r)
        mix(static_cast<unsigned char>(letters[r]));
    return hash;
}

// Neither looks up nor stores the count: the caller gets it and has to keep it.
size_t StemPValues::countPartners(uint64_t key) {
    finder->prepareBlocks();
    const int column = PartnerCountTable::columnOf(key);
    const int shared = PartnerCountTable::layoutOf(key);
    const std::vector<std::string>& names = finder->columns.layout(shared).names;
    std::string slice =
        finder->maf->getSlice(column, std::set<std::string>(names.begin(), names.end()));
    // Must match what pairLogTerm does to its slices, or the count for a key would differ between
    // the two paths.
    if (finder->complementMode) slice = NucleotideTools::dnaComplement(slice);
    return searchPartners(column, finder->columns.blockOf(column), shared, slice);
}

double StemPValues::logPValue(const Stem& stem, int stopStep) {
    const int total = finder->maf->getTotalLength();
    double sum = 0.0;
    for (int k = 0; k < stem.getLength(); ++k) {
        const int i = stem.getStart() + k;
        const int j = stem.getStop() + stopStep * k;
        if (i < 0 || i >= total || j < 0 || j >= total) break;  // no column to count there
        double term = 0.0;
        // A pair without partners ends the walk, and the sum of the pairs before it is still
        // returned.
        if (!pairLogTerm(i, j, stem, k, term)) break;
        sum += term;
    }
    return sum;
}

int StemPValues::sharedAssembliesLayout(int layout1, int layout2) {
    // The first layout fills the high 32 bits and the second the low ones, so (2, 5) and (5, 2)
    // are separate entries, though both lead to the same sorted list of names.
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(layout1)) << 32) |
                         static_cast<uint32_t>(layout2);
    std::unordered_map<uint64_t, int>::const_iterator known = sharedLayouts.find(key);
    if (known != sharedLayouts.end()) return known->second;
    ColumnStore& columns = finder->columns;
    const std::vector<std::string>& names1 = columns.layout(layout1).names;
    const std::set<std::string> names2(columns.layout(layout2).names.begin(),
                                       columns.layout(layout2).names.end());
    // The set sorts the names and merges repeated rows: B, A, B against A, B, C gives A, B.
    std::set<std::string> shared;
    for (const std::string& name : names1)
        if (names2.count(name) > 0) shared.insert(name);
    const int id = finder->columns.findLayout(std::vector<std::string>(shared.begin(), shared.end()));
    sharedLayouts.emplace(key, id);
    return id;
}

// Where the column's block holds just the assemblies the two columns share, each in one row,
// the slice is the one run() searched, only in name order, and the partners found do not
// depend on the order of the rows: run()'s count is this one. The layouts tell, through their
// cached common rows, without building the slices.
bool StemPValues::searchedAlike(int column, int block, int otherLayout) {
    const Vec<int>& searchCounts = *finder->partnerCounts;
    // The size test guards the index after it. A negative entry means no count, and counts made
    // under other search settings do not apply.
    if (static_cast<size_t>(column) >= searchCounts.size() || searchCounts[column] < 0 ||
        finder->searchCountSettings != finder->searchSettings())
        return false;
    ColumnStore& columns = finder->columns;
    const int ownLayout = columns.layoutOf(block);
    const ColumnStore::Layout& own = columns.layout(ownLayout);
    // The first test fails where an assembly has more than one row, the second where the other
    // block lacks one: three assemblies of which two are common give false.
    return own.names.size() == own.rowOf.size() &&
           columns.findCommonRows(ownLayout, otherLayout).count == own.rowOf.size();
}

bool StemPValues::knownCount(int column, int block, int otherLayout, int shared, size_t& n) {
    // Above verbosity 1 a search prints lines, so every search is made again there.
    if (finder->verbose > 1) return false;
    const uint64_t key = PartnerCountTable::key(column, shared);
    // The shared table goes first, then this object's own counts, and last run()'s count, which
    // needs the layouts compared.
    if (known != nullptr && known->find(key, n)) return true;
    std::unordered_map<uint64_t, size_t>::const_iterator found = counts.find(key);
    if (found != counts.end()) {
        n = found->second;
        return true;
    }
    if (!searchedAlike(column, block, otherLayout)) return false;
    n = static_cast<size_t>((*finder->partnerCounts)[column]);
    // Kept so that the next lookup of this key skips that comparison.
    counts.emplace(key, n);
    return true;
}

size_t StemPValues::searchCount(int column, int block, int shared, const std::string& slice) {
    const size_t n = searchPartners(column, block, shared, slice);
    // Above verbosity 1 knownCount never reads the map, so nothing is stored.
    if (finder->verbose <= 1) counts.emplace(PartnerCountTable::key(column, shared), n);
    return n;
}

size_t StemPValues::searchPartners(int column, int block, int shared, const std::string& slice) {
    // Stems reach patterns all along the chromosome: once the caches are full, those kept so
    // far make way for new ones, where otherwise every new pattern would be searched in full at
    // each of its columns.
    if (finder->survivorCacheBytes >= finder->patternCacheLimit) finder->releasePatternCaches();
    const size_t rows = finder->columns.layout(shared).names.size();
    // Room for one entry per pair of rows: 6 rows give 15. The inner test keeps the unsigned rows
    // - 1 from wrapping at zero.
    queue.reserve(rows * (rows > 0 ? rows - 1 : 0) / 2);
    // Stems share the letters of their columns as much as the search's columns do: the
    // pattern caches serve the P values too.
    finder->searchPattern(slice, shared, column, block,
                          finder->verbose <= 2 && (finder->complementMode || !finder->reverseMode),
                          true, queue, partners);
    return partners.size();
}

bool StemPValues::pairLogTerm(int i, int j, const Stem& stem, int k, double& term) {
    const MAFAlignment* maf = finder->maf;
    std::set<std::string> common;
    std::vector<std::string> names;
    std::string s1, s2;
    bool sliced = false;
    // Slices are built at most once per pair, and only when a search or the error message needs
    // them; counts that are looked up cost no string work.
    auto slice = [&]() {
        if (sliced) return;
        sliced = true;
        common = maf->getCommonAssemblies(maf->getAlignmentId(i), maf->getAlignmentId(j));
        names.assign(common.begin(), common.end());
        s1 = maf->getSlice(i, common);
        s2 = maf->getSlice(j, common);
        if (finder->complementMode) {
            s1 = NucleotideTools::dnaComplement(s1);
            s2 = NucleotideTools::dnaComplement(s2);
        }
    };
    finder->prepareBlocks();
    ColumnStore& columns = finder->columns;
    const int blockI = columns.blockOf(i);
    const int blockJ = columns.blockOf(j);
    const int layoutI = columns.layoutOf(blockI);
    const int layoutJ = columns.layoutOf(blockJ);
    // The shared assemblies in name order: the layout of both slices.
    const int shared = sharedAssembliesLayout(layoutI, layoutJ);
    auto count = [&](int column, int block, int otherLayout, bool first) {
        size_t n = 0;
        if (knownCount(column, block, otherLayout, shared, n)) return n;
        // Has to run before s1 or s2 is read, as both are empty until then.
        slice();
        return searchCount(column, block, shared, first ? s1 : s2);
    };
    const size_t countI = count(i, blockI, layoutJ, true);
    size_t countJ = 0;
    // Skipped when column i has no partners, since the pair fails anyway; countJ then stays 0
    // without having been counted.
    if (countI > 0) countJ = count(j, blockJ, layoutI, false);
    if (countI > 0 && countJ > 0) {
        const double n = static_cast<double>(maf->getTotalLength());
        // With 1000 columns and counts of 10 and 1, the term is half of ln 0.01 + ln 0.001, about
        // -5.76. Both counts are above zero here, so no log becomes minus infinity.
        term = 0.5 * (std::log(static_cast<double>(countI) / n) +
                      std::log(static_cast<double>(countJ) / n));
        return true;
    }
    // Both counts may have come from a lookup, in which case the slices for the message do not
    // exist yet.
    slice();
    // The message shows the part of the stem not yet summed: a stem of length 6 failing at k = 2
    // is printed from (i, j) with length 4.
    Stem rest(stem);
    rest.setStart(i);
    rest.setStop(j);
    rest.setLength(stem.getLength() - k);
    std::ostream& log = *finder->log;
    log << (countI == 0 ? "# Strange error in slice-1 of p-value computation: "
                        : "# Strange error in slice-2 of p-value computation: ")
        << rest << " " << s1 << " " << s2 << " " << names.size() << "   ";
    for (const std::string& name : names) log << name << " ";
    log << std::endl << " : " << 0 << std::endl;
    return false;
}
