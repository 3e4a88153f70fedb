// src/regions/IntervallIntSet.h
#pragma once
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// A closed interval [lower, upper] of positions.
class IntervallInt {
public:
    IntervallInt() : lower(0), upper(0) {}
    IntervallInt(int lower, int upper) : lower(lower), upper(upper) {}
    virtual ~IntervallInt() {}
    int getLower() const { return lower; }
    int getUpper() const { return upper; }

    int lower;
    int upper;
};

// The intervals of one chromosome, ordered by lower; intervals that overlap or touch an interval
// being added are merged with it, so the list stays short for BED files with nested features.
class IntervallIntSet {
public:
    IntervallIntSet();
    virtual ~IntervallIntSet();

    // Adds the closed interval [lower, upper], merging it into one overlapping or touching
    // neighbour.
    void add(int lower, int upper);
    // Widens every interval by flank positions on both sides, clipped at minPos and maxPos and
    // at the neighbours; an interval is never made smaller.
    void addPadding(int flank, int minPos, int maxPos);
    // Whether some interval shares a position with the closed interval [a, b].
    bool overlaps(int a, int b) const;

    const std::vector<IntervallInt>& getIntervalls() const { return intervalls; }
    int getSpanLower() const { return spanLower; }
    int getSpanUpper() const { return spanUpper; }
    size_t size() const { return intervalls.size(); }

private:
    int spanLower;
    int spanUpper;
    std::vector<IntervallInt> intervalls;
    // Largest upper of intervalls[0 .. i], rebuilt on the first query after a change: the uppers
    // need not ascend once a widened interval reaches over its neighbour.
    mutable std::vector<int> maxUpperCache;
    mutable bool cacheValid;
};

// BED intervals per chromosome for one genome assembly; used as the reader's block filter.
class BEDRegions {
public:
    BEDRegions();
    virtual ~BEDRegions();

    // Replaces the regions by the data lines of in (the assembly is kept). Lines of six or more
    // columns are selected by their strand column: strandMode 2 and 0 take every line, 1 only
    // "+" or "1", -1 only "-" or "-1". Positions are stored as they stand (no BED conversion).
    // name is the file's name in the messages that refuse a malformed start or end.
    bool read(std::istream& in, int strandMode, const std::string& name = "BED input");
    // Per chromosome prefix + name + " : " + summed interval lengths, then prefix + "Total: " +
    // their sum, which is returned (64 bits: a whole genome exceeds the int range).
    long writeLengthCounts(std::ostream& os, const std::string& prefix) const;
    void addPadding(int flank, int minPos, int maxPos);

    const std::string& getAssembly() const { return assembly; }
    void setAssembly(const std::string& name) { assembly = name; }
    // Non-empty assembly and at least one chromosome: only a defined filter filters.
    bool isDefined() const { return !assembly.empty() && !regions.empty(); }
    void clear();
    // Whether chrom has an interval that shares a position with the closed interval [a, b].
    bool overlaps(const std::string& chrom, int a, int b) const;
    const std::map<std::string, IntervallIntSet>& getRegions() const { return regions; }

private:
    std::string assembly;
    std::map<std::string, IntervallIntSet> regions;
};

// Chromosome, tab, lower, tab, upper: one line per interval, chromosomes in name order.
std::ostream& operator<<(std::ostream& os, const BEDRegions& regions);

// Reads the BED filter files of options --b1 / --b2 (a name equal to the first yields a copy),
// stamps them with the reference assembly, adds flanks and reports their lengths on standard output.
void readFilterRegions(BEDRegions& filter1, BEDRegions& filter2, const std::string& bedFileName1,
                       const std::string& bedFileName2, const std::string& refAssembly,
                       int flankLength, int verbose);
