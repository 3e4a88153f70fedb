// src/stems/BedpeWriter.h
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// The clusters of a run as BEDPE, the paired-interval format bedtools reads: tab-separated,
// one header line beginning "#chrom1" that names every column, then one line per cluster
// sorted by chrom1, start1, chrom2, start2 (then end1, end2, name, so that the order never
// depends on the order of adding). Starts are 0-based, ends exclusive.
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
    // Sorts the clusters and writes header and lines.
    void write(std::ostream& os);
    size_t size() const { return records.size(); }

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
    void appendLine(std::string& line, const Record& record) const;
};
