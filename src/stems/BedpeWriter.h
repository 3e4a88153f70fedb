// src/stems/BedpeWriter.h
#pragma once
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The clusters of a run as BEDPE, the paired-interval format bedtools reads: tab-separated,
// one header line beginning "#chrom1" that names every column, then one line per cluster
// sorted by chrom1, start1, chrom2, start2 (then end1, end2, name, so that the order never
// depends on the order of adding). Starts are 0-based, ends exclusive. The score column holds
// the cluster score and the evalue column its E-value (ClusterSignificance), fitted on every
// cluster added.
class BedpeWriter {
public:
    struct Cluster {
        std::string chrom1;
        long start1 = 0;
        long end1 = 0;
        std::string chrom2;
        long start2 = 0;
        long end2 = 0;
        std::string name;
        std::string site;          // site class as in the cluster table
        long columnPairs = 0;      // covarying column pairs (base pairs of the stems)
        int longestStem = 0;       // base pairs of the longest stem
        int independentChanges = 0;
        std::string stemList;      // the cluster table's stem list: start,stop,length;...
        long stemCount = 0;
    };

    // Strands of the first and second regions: '+', '-' or '.'.
    BedpeWriter(char strand1, char strand2);
    // Keeps what the line needs in a compact record and one shared text: a chromosome gives
    // millions of clusters, so a record holds no strings of its own and cluster can be reused.
    void add(const Cluster& cluster);
    // Sorts the clusters and gives each its score and E-value; the draws that order clusters of
    // equal score come from seed. Call once, after the last add.
    void finish(uint64_t seed);
    // Header and the lines of the clusters with E-value at most evalueMax (after finish);
    // returns the number of lines of clusters.
    size_t write(std::ostream& os, double evalueMax = std::numeric_limits<double>::infinity()) const;
    size_t size() const { return records.size(); }

    // What the other track formats need of a cluster (after finish); the views point into
    // this writer.
    struct Summary {
        std::string_view chrom1, chrom2, name;
        long start1, end1, start2, end2;
        int score;
        double evalue;
    };
    Summary getSummary(size_t k) const;
    // Appends an E-value as the outputs write it: 3 significant digits.
    static void appendEValue(std::string& line, double evalue);

    static const char* const HEADER;
    // '+' for 1, '-' for -1, '.' otherwise (strand 0: both).
    static char strandChar(int strandMode);

private:
    struct Record {
        unsigned int chrom1 = 0;  // index into chroms
        unsigned int chrom2 = 0;
        long start1 = 0;
        long end1 = 0;
        long start2 = 0;
        long end2 = 0;
        long columnPairs = 0;
        long stemCount = 0;
        int longestStem = 0;
        int independentChanges = 0;
        int score = 0;
        double evalue = 0.0;
        size_t nameBegin = 0;  // name, site and stem list lie one after the other in text
        size_t siteBegin = 0;
        size_t listBegin = 0;
        size_t listEnd = 0;
    };

    char strand1;
    char strand2;
    std::vector<std::string> chroms;
    std::vector<Record> records;
    std::string text;

    unsigned int chromIndex(const std::string& chrom);
    bool before(const Record& a, const Record& b) const;
    std::string_view nameOf(const Record& r) const;
    void appendLine(std::string& line, const Record& record) const;
};
