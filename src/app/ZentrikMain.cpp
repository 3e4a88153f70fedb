// src/app/ZentrikMain.cpp
#include "app/ZentrikMain.h"

#include "util/Error.h"
#include "util/GetArg.h"
#include "util/StringTools.h"

ZentrikMain::ZentrikMain(int argc, char** argv, std::ostream& out)
    : argc(argc), argv(argv), out(out) {
    ZentrikMain::setDefaultValues();
}

ZentrikMain::~ZentrikMain() {}

int ZentrikMain::run() {
    ERROR("The search pipeline is not available in this build yet.");
    return 1;
}

void ZentrikMain::setDefaultValues() {
    ambiguityMode = 1;
    annotateFileName = "";
    annotateOutFileName = "";
    maf2FileName = "";
    assemblyPairFraction = 1.0;
    basepairTypeMin = 2;
    bedFileName = "";
    bedFileName1 = "";
    bedFileName2 = "";
    outFileName = "quilven_clusters.bed";
    blockMin = 0;
    blockMax = 0;
    blockMin2 = 0;
    blockMax2 = 0;
    checkAntiNeighborMode = 2;  // the usage text calls 0 the default; 2 is what runs
    clusterFilterSizeMin = 2;
    clusterCutoff = 40.0;
    clusterFilterActive = false;
    collapseAssemblyName = "";
    complementMode = true;
    corrDistMin = 3;
    densityInFileName = "";
    densityOutFileName = "";
    eMax = -1.0;
    expandMax = 30;
    mafFileName = "";
    multi = 2;
    noSelf = false;
    oppositeMode = false;
    outIntervall = 100000;
    flankLength = 0;
    pruneAfter = 0;
    pValueMode = false;
    searchColumnMax = 100000;
    refAssembly = "";
    requiredAssemblies = "";
    reverseMode = true;
    sameChrom = true;
    seqMin = 10;
    globalDensity = 0.0;
    stemLengthMin = 1;
    shuffleMode = 0;
    shuffleParameter = 0.1;
    stemPMax = 1.0;
    strandMode = 1;
    strandMode2 = 1;
    tabooAssemblies = "";
    verbose = 1;
}

void ZentrikMain::parseCommandLine() {
    if (argc < 2) {
        writeUsageMessage(out);
        ERROR("No filename specified!");
    }
    mafFileName = argv[1];
    // Every option is looked up in the whole argument list, so the order below, not the order
    // on the command line, decides which value a derived field sees.
    getArg("a", refAssembly, argc, argv, refAssembly);
    if (refAssembly == "_") refAssembly = "";  // lets a script pass "no reference" explicitly
    getArg("-ambiguity", ambiguityMode, argc, argv, ambiguityMode);
    getArg("-annotate", annotateFileName, argc, argv, annotateFileName);
    getArg("-annotate-out", annotateOutFileName, argc, argv, annotateOutFileName);
    getArg("-anti", checkAntiNeighborMode, argc, argv, checkAntiNeighborMode);
    getArg("b", bedFileName, argc, argv, bedFileName);
    getArg("-basepairs", basepairTypeMin, argc, argv, basepairTypeMin);
    getArg("-b1", bedFileName1, argc, argv, bedFileName1);
    getArg("-b2", bedFileName2, argc, argv, bedFileName2);
    // -b fills in only the filters that --b1 and --b2 left open.
    if (bedFileName1.empty() && !bedFileName.empty()) bedFileName1 = bedFileName;
    if (bedFileName2.empty() && !bedFileName.empty()) bedFileName2 = bedFileName;
    getArg("-block-min", blockMin, argc, argv, blockMin);
    if (blockMin > 0) --blockMin;
    getArg("-block-max", blockMax, argc, argv, blockMax);
    getArg("-block-min2", blockMin2, argc, argv, blockMin2);
    if (blockMin2 > 0) --blockMin2;
    getArg("-block-max2", blockMax2, argc, argv, blockMax2);
    getArg("c", collapseAssemblyName, argc, argv, collapseAssemblyName);
    getArg("-cluster", clusterCutoff, argc, argv, clusterCutoff);
    // Written so that a cutoff that is not a number is rejected as well.
    ERROR_IF(!(clusterCutoff >= 1.0), "Cluster cutoff (option --cluster) must be at least 1!");
    if (isPresent("-cluster-filter-on", argc, argv)) clusterFilterActive = true;
    if (isPresent("-cluster-filter-off", argc, argv)) clusterFilterActive = false;
    getArg("-cluster-min", clusterFilterSizeMin, argc, argv, clusterFilterSizeMin);
    getArg("d", corrDistMin, argc, argv, corrDistMin);
    getArg("-density", globalDensity, argc, argv, globalDensity);
    getArg("-dif", densityInFileName, argc, argv, densityInFileName);
    getArg("-dof", densityOutFileName, argc, argv, densityOutFileName);
    getArg("e", maf2FileName, argc, argv, maf2FileName);
    // Two alignments are taken to come from different chromosomes unless --same-chrom says so.
    sameChrom = maf2FileName.empty();
    getArg("-emax", eMax, argc, argv, eMax);
    getArg("-expand-max", expandMax, argc, argv, expandMax);
    getArg("f", assemblyPairFraction, argc, argv, assemblyPairFraction);
    ERROR_IF(!(assemblyPairFraction > 0.0 && assemblyPairFraction <= 1.0),
             "Assembly-pair-fraction (parameter -f) must be greater zero and smaller or equal one!");
    getArg("i", outIntervall, argc, argv, outIntervall);
    getArg("-ignore", tabooAssemblies, argc, argv, tabooAssemblies);
    int complementValue = complementMode ? 1 : 0;
    getArg("m", complementValue, argc, argv, complementValue);
    complementMode = complementValue != 0;
    getArg("-multi", multi, argc, argv, multi);
    getArg("-noself", noSelf, argc, argv);
    getArg("-opposite", oppositeMode, argc, argv);
    getArg("o", outFileName, argc, argv, outFileName);
    getArg("p", pValueMode, argc, argv);
    getArg("-pad", flankLength, argc, argv, flankLength);
    getArg("-prune", pruneAfter, argc, argv, pruneAfter);
    getArg("-require", requiredAssemblies, argc, argv, requiredAssemblies);
    int reverseValue = reverseMode ? 1 : 0;
    getArg("r", reverseValue, argc, argv, reverseValue);
    reverseMode = reverseValue != 0;
    int seqMinValue = static_cast<int>(seqMin);
    getArg("s", seqMinValue, argc, argv, seqMinValue);
    seqMin = seqMinValue;
    if (!sameChrom) sameChrom = isPresent("-same-chrom", argc, argv);
    getArg("-stem", stemLengthMin, argc, argv, stemLengthMin);
    ERROR_IF(stemLengthMin < 1, "Minimum stem length (option --stem) must be at least 1!");
    getArg("-stem-p", stemPMax, argc, argv, stemPMax);
    getArg("-search-max", searchColumnMax, argc, argv, searchColumnMax);
    getArg("-shuffle", shuffleMode, argc, argv, shuffleMode);
    getArg("-strand", strandMode, argc, argv, strandMode);
    getArg("-strand2", strandMode2, argc, argv, strandMode);
    getArg("-taboo", tabooAssemblies, argc, argv, tabooAssemblies);
    getArg("v", verbose, argc, argv, verbose);
    // The opposite strand of the same alignment is searched against itself as a second alignment.
    if (oppositeMode) {
        strandMode = 1;
        strandMode2 = -1;
        if (maf2FileName.empty()) {
            maf2FileName = mafFileName;
            noSelf = true;
        }
    }
}

void ZentrikMain::writeUsageMessage(std::ostream& os) {
    static const char* const LINES[] = {
        "Usage:",
        "quilven filename [options]",
        "Input file: Sequence alignment in UCSC Genome Browser MAF format",
        "Options:",
        "-a ASSEMBLY    : specify name of reference assembly.",
        "--ambiguity 1|2|3 : GU match ambiguity mode; 1: No GU matches , 2: reverse complement GU matches, 3: GU-match mode for forward matches. This option should be simplified in the future.",
        "--annotate FILENAME : count number of covarying alignment column pairs in existing regions (given in BED file format)",
        "--annotate-out FILENAME : output of count of number of covarying alignment column pairs in existing regions (given in BED file format)",
        "--anti 0|1|2   : filter checking \"wrong\" diagonals not to be complemtary. 0: off (default); 2: most strict",
        "-b FILTERFILE  : filter all input alignments by these regions. Must be in UCSC Genome Browser BED format.",
        "--basepairs 2|3|4 : at least this many different types of base pairs for each covarying alignment column pair.",
        "--b1 FILTERFILE  : filter first input alignment by these regions. Must be in UCSC Genome Browser BED format.",
        "--b2 FILTERFILE  : filter first second alignment by these regions. Must be in UCSC Genome Browser BED format.",
        "--block-min NUMBER : first MAF block to read. Default: 1",
        "--block-max NUMBER : last MAF block to read. Default: 0 (read all MAF blocks)",
        "--block-min2 NUMBER : first MAF block to read from second MAF file. Default: 1",
        "--block-max2 NUMBER : last MAF block to read from second MAF file. Default: 0 (read all MAF blocks)",
        "-c ASSEMBLY    : collapse alignments with respect to this assembly. Example: -c hg18",
        "--cluster DISTANCE : distance cutoff (in bases) for clustering of found stems.",
        "--cluster-filter-on  : if set, single-linkage clustering is performed during the search. The use of this option is discouraged.",
        "--cluster-filter-off  : if set, no single-linkage clustering is performed during the search.",
        "--cluster-min 1...n  : minimum number of column pairs with compensatory base changes.",
        "-d DISTANCE    : Minimum distance (integer) of correlated alignment columns",
        "-e FILENAME    : Filename of second alignment file (MAF format) to be appended. If specified, only cross-correlations between those two files are reported.",
        "--expand-max VALUE : Maximum allowed length of consecutive sequence covariation. Default: 30",
        "-f FRACTION    : Determines fraction of possible hash tables that are actually generated. Values: (0,1]. Higher values mean faster search and more memory consumption. Default: 1.0",
        "-i INTERVALL   : User output in search step intervals of this size. ",
        "--ignore ASSEMBLY1,ASSEMBLY2,...  : list of genome assemblies that should be ignored during reading of alignment.",
        "-m 1|0         : Complement mode. If set to 1 (default), search for complementary columns, not matching ones.",
        "--noself       : filter out stems that have equal start and stop position",
        "-o OUTPUTFILE  : output of cluster intervals in UCSC BED file format.",
        "--opposite     : Combination mode: corresonds to --strand 1 --strand2 -1 --noself",
        "--pad N  : Adds flanking regions to red BED format filter intervals. Typical value: 200 for adding 200nt on both sides of each interval. Goes together with options -b, --b1, --b2",
        "--prune N       : If set, read at most this many sequences per alignment block.",
        "-r 1|0         : Reverse mode. If set to 1 (default), looking for stretches of reverse (complementary) columns.",
        "--require ASSEMBLY1,ASSEMBLY2,...  : list of genome assemblies that should be required during reading of alignment. All other genome assemblies are being ignored.",
        "-s SEQMIN      : minimum number of sequences for reading of MAF file. Default: 10",
        "--same-chrom    : force to assume that for two given MAF files, the reference genome is from the same chromosomes.",
        "--stem 1|2|3|4  : minimum stem length.",
        "-t THREADS     : Maximum number of parallel threads (executable quilvenp). Value must be greater zero. ",
        "--taboo ASSEMBLY1,ASSEMBLY2,...  : Deprecated; use option --ignore instead. list of genome assemblies that should be ignored during reading of alignment.",
        "-v 0|1|2|3|4   : set verbose level (0:silent, 1: default)",
    };
    for (const char* line : LINES) os << line << std::endl;
}

std::set<std::string> ZentrikMain::tokenizeToSet(const std::string& text, std::string delimiters) {
    std::set<std::string> result;
    for (const std::string& token : getTokens(text, delimiters, false)) result.insert(token);
    return result;
}
