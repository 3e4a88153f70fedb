// src/stems/InteractionClusterAnalyzer.h
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include "regions/IntervallIntSet.h"
#include "stems/Stem.h"
#include "util/Vec.h"

class MAFAlignment;  // used by reference only

// Clusters the stems of a run into candidate interactions and writes the cluster table; also
// reads the density input file. Keeps no state between calls. Positions are 0-based
// reference-assembly positions, intervals closed.
class InteractionClusterAnalyzer {
public:
    // A cluster as the table writes it: its stems (indices into the stems), their pieces, the
    // two regions, the site class and the name without its _A / _B.
    struct TableCluster {
        const Vec<unsigned int>& members;
        const Vec<Stem>& pieces;
        const IntervallInt& region1;
        const IntervallInt& region2;
        const std::string& site;
        const std::string& name;
    };
    typedef std::function<void(const TableCluster&)> ClusterVisitor;
    // What analyzeClustersFast wrote: clusters per site class, and the clusters it left out only
    // because they held fewer than the minimum number of pieces.
    struct ClusterCounts {
        std::map<std::string, unsigned long> written;
        unsigned long tooFewPieces = 0;
    };

    virtual ~InteractionClusterAnalyzer();

    // Clusters of indices into stems: a split by starts, then by stops (gaps above cutoff + 20
    // separate), then single linkage on the closest end points inside each group. The first
    // member of a cluster is its most central stem. stems must not be empty.
    static Vec<Vec<unsigned int> > clusterStemsFast(const Vec<Stem>& stems, double cutoff,
                                                   bool dropSingleBasePairs);

    // Writes the two table lines of every cluster to table and progress to log. length1,
    // length2, globalDensity, expandMax, complementMode, the count maps, constantMode and the
    // densities are accepted for the run's call but do not change the table. onCluster, when
    // given, sees every cluster that gets table lines, before they are written. threadCount
    // threads cluster the groups of stems; the table, the visits, the counts and the log are
    // those of one thread, and onCluster is called on the calling thread only.
    static ClusterCounts analyzeClustersFast(std::ostream& log, std::ostream& table, const Vec<Stem>& stems,
                                    double clusterCutoff, double length1, double length2,
                                    bool sameChrom, double globalDensity, double eMax,
                                    double stemPMax, int stemLengthMin,
                                    unsigned long clusterSizeMin, int expandMax,
                                    bool complementMode, bool reverseMode,
                                    const MAFAlignment& maf1, const MAFAlignment& maf2,
                                    const std::map<std::string, unsigned long>& matchPairCountHash,
                                    const std::map<std::string, unsigned long>& assemblyLengths1,
                                    const std::map<std::string, unsigned long>& assemblyLengths2,
                                    bool constantMode, int multi,
                                    const std::map<std::string, double>& densities,
                                    const ClusterVisitor* onCluster = nullptr,
                                    int threadCount = 1);

    // True when some group of stems sharing getInvariant(reverse) has a total length of 1 or more.
    static bool stemInvariantsOk(const Vec<Stem>& stems, bool reverse);

    // Cuts every stem into pieces of pieceLength base pairs, the last piece taking the rest.
    static Vec<Stem> expandStems(const Vec<Stem>& stems, int pieceLength, bool reverse);

    // Region 1 covers the first strands, region 2 the second strands. stems must not be empty.
    static std::pair<IntervallInt, IntervallInt> computeClusterDimensions(const Vec<Stem>& stems);

    // "interchrom", "overlapping", "local", "medium" or "far", by the gap between the end of the
    // region that comes first and the start of the other.
    static std::string computeSiteClass(const IntervallInt& region1, const IntervallInt& region2,
                                        bool sameChrom);

    // The density input file: a count N, then N pairs of assembly hash and density.
    static std::map<std::string, double> readDensities(std::istream& is);

    static const char* const TABLE_HEADER;
};
