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
    // A stem of the stem list, as the stems hold it: 0-based start and stop.
    struct ListedStem {
        int start;
        int stop;
        int length;
    };
    struct Cluster {
        std::string chrom1;
        int start1 = 0;
        int end1 = 0;
        std::string chrom2;
        int start2 = 0;
        int end2 = 0;
        std::string name;
        std::string site;          // site class as in the cluster table
        long columnPairs = 0;      // covarying column pairs (base pairs of the stems)
        int longestStem = 0;       // base pairs of the longest stem
        int independentChanges = 0;
        std::vector<ListedStem> stems;  // written as the cluster table's list: start,stop,length;...
    };

    // Strands of the first and second regions: '+', '-' or '.'.
    BedpeWriter(char strand1, char strand2);
    // Keeps what the line needs in a compact record, the names in one shared text and the stems
    // in one shared list: a chromosome gives millions of clusters, so a record holds no strings
    // of its own, the text of a line is made only if it is written, and cluster can be reused.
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
        size_t nameBegin = 0;   // the name is names[nameBegin, nameBegin + nameLength)
        size_t stemsBegin = 0;  // the stems are stems[stemsBegin, stemsBegin + stemCount)
        double evalue = 0.0;
        long columnPairs = 0;
        int start1 = 0;
        int end1 = 0;
        int start2 = 0;
        int end2 = 0;
        int stemCount = 0;
        int longestStem = 0;
        int independentChanges = 0;
        int score = 0;
        unsigned int nameLength = 0;
        uint16_t chrom1 = 0;  // index into chroms
        uint16_t chrom2 = 0;
        uint16_t site = 0;  // index into sites
    };

    char strand1;
    char strand2;
    std::vector<std::string> chroms;
    std::vector<std::string> sites;
    std::vector<Record> records;
    std::string names;
    std::vector<ListedStem> stems;

    // The index of text in list, added if new: a run has one or two chromosomes and a handful
    // of site classes.
    static uint16_t indexOf(std::vector<std::string>& list, const std::string& text);
    bool before(const Record& a, const Record& b) const;
    std::string_view nameOf(const Record& r) const;
    void appendLine(std::string& line, const Record& record) const;
};
