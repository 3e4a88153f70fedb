// src/app/ZentrikMain.h
#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "stems/Correlation.h"
#include "stems/InteractionClusterAnalyzer.h"
#include "stems/Stem.h"
#include "util/Vec.h"

class BEDRegions;
class BedpeCollector;
class BedpeWriter;
class OutputFile;
class PhyloTree;
class CorrelationFinder;
class MAFAlignment;
class OptionReader;

// The application: holds the run configuration read from the command line and drives the run.
class ZentrikMain {
public:
    // argv is kept by pointer: it must outlive the object (the run echoes it).
    ZentrikMain(int argc, char** argv, std::ostream& out);
    virtual ~ZentrikMain();
    // As addPValue, for forward stems (pairs start + k, stop + k).
    virtual void addForwardPValue(Vec<Stem>& stems, const CorrelationFinder& finder,
                                  bool internalCoordinates, int stopOffset = 0) const;
    // 1-based start, stop and score per correlation.
    virtual void writeCorrelations(std::ostream& os, Vec<Correlation>::const_iterator first,
                                   Vec<Correlation>::const_iterator last) const;
    // Checks every input and output file (RunFiles), reads the alignment(s), searches, builds,
    // lists and clusters the stems and writes the result file, which replaces its target only
    // when complete. Returns 0; every failure, a failed write to standard output included, ends
    // the process through ERROR.
    virtual int run();
    // Reads every option; the first argument is the alignment file. Ends the process through
    // ERROR on a missing file name, a malformed or repeated option, a value out of range, an
    // unknown option or an argument that belongs to no option.
    virtual void parseCommandLine();
    virtual void setDefaultValues();

    // ln P of every stem into its energy. Without internalCoordinates the stems hold reference
    // positions and are looked up in the finder's alignment, their stop shifted by stopOffset
    // first (the second alignment's offset inside the combined alignment); a stem with a negative
    // start or stop has no column and gets ln P = 0.
    void addPValue(Vec<Stem>& stems, const CorrelationFinder& finder, bool internalCoordinates,
                   int stopOffset = 0) const;

    // One line per correlation (column ids of alignment): 1-based columns and score (0, as the
    // search gives every pair), blocks and block columns, reference positions, the two columns
    // over the assemblies their blocks share.
    static void writeResults(std::ostream& os, const MAFAlignment& alignment,
                             const ColumnPairs& correlations, const std::string& refAssembly);
    // One line per entry: key, blank, value.
    template <typename Map>
    static void writeHash(std::ostream& os, const Map& map) {
        for (const auto& entry : map) os << entry.first << " " << entry.second << std::endl;
    }
    // sequence1 from the first strand (start ... start + length - 1, reference positions of
    // first); sequence2 from the second strand in second: stop - length + 1 ... stop for a
    // regular stem, stop ... stop + length - 1 for a forward one. A stem without pairs, or with a
    // negative start or stop (no reference position), keeps its sequences.
    static void addStemSequence(Stem& stem, const MAFAlignment& first, const MAFAlignment& second,
                                bool reverse);
    // The first strands lie on the reverse strand of a chromosome of totalLength bases: makes
    // every stem a forward stem given by the lowest position of each region.
    static void reverseStemStarts(Vec<Stem>& stems, long totalLength);
    // The second strands lie on the reverse strand: mirrors every stop.
    static void reverseStemStops(Vec<Stem>& stems, long totalLength);
    // How the stems that are clustered lie against the searched alignment.
    struct StemGeometry {
        long startLength = 0;  // reverseStemStarts ran with this length; 0: it did not run
        long stopLength = 0;   // reverseStemStops ran with this length; 0: it did not run
        int stopOffset = 0;    // the second alignment's shift inside the searched alignment
    };
    // The stem in reference positions of the searched alignment: the mirroring undone, the
    // stop shifted by stopOffset.
    static Stem toSearchedPositions(const Stem& stem, const StemGeometry& geometry);

    static void writeUsageMessage(std::ostream& os);
    // Writes the usage text (-h, --help) or the version line (-V, --version) when any argument
    // asks for one, whatever else the command line holds, and returns whether it did.
    static bool writeRequestedInformation(int argc, char** argv, std::ostream& os);
    // Tokens of text split at any of the delimiter characters, empty tokens left out.
    static std::set<std::string> tokenizeToSet(const std::string& text, std::string delimiters);

    int getAmbiguityMode() const { return ambiguityMode; }
    const std::string& getAnnotateFileName() const { return annotateFileName; }
    const std::string& getAnnotateOutFileName() const { return annotateOutFileName; }
    const std::string& getMaf2FileName() const { return maf2FileName; }
    double getAssemblyPairFraction() const { return assemblyPairFraction; }
    unsigned long getBasepairTypeMin() const { return basepairTypeMin; }
    const std::string& getBedFileName() const { return bedFileName; }
    const std::string& getBedpeFileName() const { return bedpeFileName; }
    const std::string& getBedFileName1() const { return bedFileName1; }
    const std::string& getBedFileName2() const { return bedFileName2; }
    const std::string& getOutFileName() const { return outFileName; }
    unsigned long getBlockMin() const { return blockMin; }
    unsigned long getBlockMax() const { return blockMax; }
    unsigned long getBlockMin2() const { return blockMin2; }
    unsigned long getBlockMax2() const { return blockMax2; }
    int getCheckAntiNeighborMode() const { return checkAntiNeighborMode; }
    unsigned long getClusterFilterSizeMin() const { return clusterFilterSizeMin; }
    double getClusterCutoff() const { return clusterCutoff; }
    bool getClusterFilterActive() const { return clusterFilterActive; }
    const std::string& getCollapseAssemblyName() const { return collapseAssemblyName; }
    bool getComplementMode() const { return complementMode; }
    int getCorrDistMin() const { return corrDistMin; }
    const std::string& getDensityInFileName() const { return densityInFileName; }
    const std::string& getDensityOutFileName() const { return densityOutFileName; }
    double getEMax() const { return eMax; }
    double getEvalueMax() const { return evalueMax; }
    const std::string& getInteractFileName() const { return interactFileName; }
    int getExpandMax() const { return expandMax; }
    const std::string& getMafFileName() const { return mafFileName; }
    int getMulti() const { return multi; }
    bool getNoSelf() const { return noSelf; }
    bool getOppositeMode() const { return oppositeMode; }
    int getOutIntervall() const { return outIntervall; }
    int getFlankLength() const { return flankLength; }
    unsigned long getPruneAfter() const { return pruneAfter; }
    bool getPValueMode() const { return pValueMode; }
    int getSearchColumnMax() const { return searchColumnMax; }
    const std::string& getRefAssembly() const { return refAssembly; }
    const std::string& getRequiredAssemblies() const { return requiredAssemblies; }
    const std::string& getResultsFilter() const { return resultsFilter; }
    bool getReverseMode() const { return reverseMode; }
    bool getSameChrom() const { return sameChrom; }
    long getSeqMin() const { return seqMin; }
    double getGlobalDensity() const { return globalDensity; }
    int getStemLengthMin() const { return stemLengthMin; }
    int getShuffleMode() const { return shuffleMode; }
    double getShuffleParameter() const { return shuffleParameter; }
    double getStemPMax() const { return stemPMax; }
    int getStrandMode() const { return strandMode; }
    int getStrandMode2() const { return strandMode2; }
    const std::string& getTabooAssemblies() const { return tabooAssemblies; }
    const std::string& getTreeFileName() const { return treeFileName; }
    int getThreadCount() const { return threadCount; }
    int getVerbose() const { return verbose; }
    long getRandomSeed() const { return randomSeed; }

protected:
    // Sizes and reference names of the alignments of one run; see run().
    struct RunLengths {
        int length1 = 0;         // columns of the first alignment before appending
        int length2 = 0;         // columns of the second alignment; 0 with one alignment
        int combinedLength = 0;  // columns searched
        int genomeOffset = 0;    // shift of the second alignment's positions while appended
        int refLength1 = 0;
        int refLength2 = 0;
        std::string chrom1;
        std::string chrom2;
    };

    // The reads of parseCommandLine, into the fields and the fields derived from them.
    void readOptions(OptionReader& reader);
    // Ends the run at the first option value that the run cannot honour, naming the option.
    void checkValues() const;
    void configureAlignment(MAFAlignment& alignment, const std::string& requiredDelimiters,
                            const std::string& tabooDelimiters, int strand) const;
    // Reads the -e alignment and appends it to first, shifted above first's positions.
    void readSecondAlignment(MAFAlignment& first, MAFAlignment& second, BEDRegions& filter2,
                             RunLengths& lengths,
                             std::map<std::string, unsigned long>& assemblyLengths2);
    void writeStemList(const Vec<Stem>& stems, const RunLengths& lengths) const;
    // The closing summary: clusters per site class and the files written (verbosity 1 and
    // above), and a hint when --stem and --cluster-min left stems out of every cluster.
    void writeClusterSummary(const InteractionClusterAnalyzer::ClusterCounts& counts) const;
    // Seeds the shuffles with --seed, when given, and names the seed in force at verbosity 1 and
    // above when the run shuffles, so that the run can be repeated exactly.
    void seedRandomSource() const;
    // given (the tree of --tree) unless it has no nodes, else one joined from the alignment's
    // distances; written to the log.
    PhyloTree makeTree(const MAFAlignment& alignment, const PhyloTree& given) const;
    // The collector of the BEDPE and interact clusters of the searched alignment.
    std::unique_ptr<BedpeCollector> makeBedpeCollector(const MAFAlignment& searched,
                                                       const PhyloTree& given,
                                                       const Vec<Stem>& stems,
                                                       const RunLengths& lengths,
                                                       int stopOffset, int stopStrand) const;
    // Scores the collected clusters and opens and writes the BEDPE and interact files asked
    // for; the caller commits them.
    void writeClusterTracks(BedpeWriter& clusters, int stopStrand,
                            std::unique_ptr<OutputFile>& bedpeFile,
                            std::unique_ptr<OutputFile>& interactFile) const;

    int argc;
    char** argv;
    std::ostream& out;  // usage text, parameter echo and stem lists
    int ambiguityMode;
    std::string annotateFileName;
    std::string annotateOutFileName;
    std::string maf2FileName;
    double assemblyPairFraction;
    unsigned long basepairTypeMin;
    std::string bedFileName;
    std::string bedpeFileName;
    std::string bedFileName1;
    std::string bedFileName2;
    std::string outFileName;
    unsigned long blockMin;  // 0-based: the option's 1-based block number minus one
    unsigned long blockMax;
    unsigned long blockMin2;
    unsigned long blockMax2;
    int checkAntiNeighborMode;
    unsigned long clusterFilterSizeMin;
    double clusterCutoff;
    bool clusterFilterActive;
    std::string collapseAssemblyName;
    bool complementMode;
    int corrDistMin;
    std::string densityInFileName;
    std::string densityOutFileName;
    double eMax;
    double evalueMax;  // of the BEDPE and interact clusters
    int expandMax;
    std::string interactFileName;
    std::string mafFileName;
    int multi;
    bool noSelf;
    bool oppositeMode;
    int outIntervall;
    int flankLength;
    unsigned long pruneAfter;
    bool pValueMode;
    int searchColumnMax;
    std::string refAssembly;  // empty: the reader chooses the reference assembly
    std::string requiredAssemblies;
    std::string resultsFilter;  // progressive or exact
    bool reverseMode;
    bool sameChrom;
    long seqMin;
    double globalDensity;  // not positive: estimated by the run
    int stemLengthMin;
    int shuffleMode;
    double shuffleParameter;
    double stemPMax;
    int strandMode;
    int strandMode2;
    std::string tabooAssemblies;
    std::string treeFileName;
    int threadCount;  // at least 1
    int verbose;
    long randomSeed;  // negative: the shuffles' seed is drawn from the clock
};
