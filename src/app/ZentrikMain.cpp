// src/app/ZentrikMain.cpp
#include "app/ZentrikMain.h"

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <iostream>
#include <memory>
#include <utility>

#include "align/MAFAlignment.h"
#include "align/MAFAlignmentTools.h"
#include "app/BedpeCollector.h"
#include "app/RunFiles.h"
#include "index/MAFSearchTables3.h"
#include "regions/AnnotationTools.h"
#include "regions/IntervallIntSet.h"
#include "search/HashCorrelationFinder3.h"
#include "stems/BedpeWriter.h"
#include "stems/PhyloTree.h"
#include "stems/CorrelationTools.h"
#include "stems/InteractWriter.h"
#include "stems/InteractionClusterAnalyzer.h"
#include "util/Error.h"
#include "util/GetArg.h"
#include "util/InputFile.h"
#include "util/Memory.h"
#include "util/OutputFile.h"
#include "util/ProgressBar.h"
#include "util/Random.h"
#include "util/StringTools.h"
#include "util/TextConstants.h"
#include "util/PhaseClock.h"
#include "util/Timer.h"

namespace {

// While appended, the second alignment's positions lie at least this far behind the first's last
// position, so every one of them is at least this large.
const long SECOND_ALIGNMENT_GAP = 10000;

// ln P of every stem through the finder, forward stems where forward; see addPValue.
void addLogPValues(Vec<Stem>& stems, const CorrelationFinder& finder, bool internalCoordinates,
                   int stopOffset, bool forward) {
    // The alignment is taken from the finder, so the column ids looked up here are the ones
    // computeLogPValues works on. With two alignments it is the combined one, in which the second
    // alignment's positions still carry the genome offset.
    const MAFAlignment& alignment = *finder.getMaf();
    const MAFAlignment::AssemblyRows reference =
        alignment.getAssemblyRows(alignment.getRefAssembly());
    // The stems in column ids, and the index of each in stems; the positions are converted
    // here, on one thread, as the alignment's position lookup fills a cache of its own.
    // Room for all at once: a chromosome's stems grown step by step would be copied and their
    // pages touched again and again.
    Vec<Stem> columns;
    // at[k] tells which stem columns[k] came from. The two grow together but can be shorter than
    // stems: if stem 1 of stems 0, 1 and 2 has no position, at becomes {0, 2} and the second
    // result goes to stems[2].
    Vec<size_t> at;
    columns.reserve(stems.size());
    at.reserve(stems.size());
    for (size_t i = 0; i < stems.size(); ++i) {
        const Stem& stem = stems[i];
        if (internalCoordinates) {
            // The stem already holds column ids and is taken as it stands; stopOffset is not
            // applied in this case.
            columns.push_back(stem);
        } else if (stem.getStart() < 0 || stem.getStop() < 0) {
            stems[i].setEnergy(0.0);  // no column to look up: P = 1
            continue;
        } else {
            // The offset goes back on the stop before the lookup: a stop of 500 with an offset of
            // 60000 is looked up at 60500, where the combined alignment holds that base. The start
            // lies in the first alignment and needs no shift.
            columns.emplace_back(
                alignment.convertAssemblyPositionToColumnId(stem.getStart(), reference),
                alignment.convertAssemblyPositionToColumnId(stem.getStop() + stopOffset,
                                                            reference),
                stem.getLength(), 0.0);
        }
        at.push_back(i);
    }
    // One result for each entry of columns, in the same order. The energy field holds ln P from
    // here on, which is why the stems skipped above got 0.0 and why writeStemList passes the
    // energy through exp.
    const Vec<double> logPValues = finder.computeLogPValues(columns, forward);
    for (size_t k = 0; k < at.size(); ++k) stems[at[k]].setEnergy(logPValues[k]);
}

// Ends the run for the stem at index i that cannot lie on a chromosome of totalLength bases.
void failInconsistentStem(size_t i, const Stem& stem, long totalLength) {
    // The stem number is printed counting from one, as in the stem list. The details go to
    // standard output first, because ERROR does not come back.
    std::cout << "# " << "Problem with stem " << i + 1 << ": " << stem
              << " . Total length of chrom: " << totalLength
              << " . Inconsistent total length for found stem!" << std::endl;
    ERROR("Inconsistent total length for found stem!");
}

// which: "first" or "second".
void shuffleVertically(MAFAlignment& alignment, const char* which) {
    std::cout << "# Shuffling " << which << " set of alignment blocks vertically ...";
    alignment.shuffleVertical();
    std::cout << " Done." << std::endl;
}

// Adds rows times columns over the blocks, so a block of 10 sequences and 300 columns counts 3000.
// Both factors are widened before the multiplication, so a large block is not multiplied in a
// narrower type.
long sumOfBlockSizes(const MAFAlignment& alignment) {
    long count = 0;
    for (const SimpleSequenceAlignment& block : alignment)
        count += static_cast<long>(block.size()) * static_cast<long>(block.getLength());
    return count;
}

// Every file of the run checked before the alignment is read: a typo must not cost the search.
void checkRunFiles(const ZentrikMain& app) {
    // The names are only gathered here and looked at together in check(). The conditions below
    // have to match those under which run writes each file, or a run would be refused over a file
    // it does not touch.
    RunFiles files;
    files.addInput(app.getMafFileName(), "Error reading input file! ");
    files.addInput(app.getMaf2FileName(), "Error reading input file! ");
    files.addInput(app.getBedFileName1(), "Error opening BED format file: ");
    files.addInput(app.getBedFileName2(), "Error opening BED format file: ");
    files.addInput(app.getDensityInFileName(), "Error reading dens in file! ");
    files.addInput(app.getAnnotateFileName(), "Error opening annotation file: ");
    files.addInput(app.getTreeFileName(), "Error reading tree file ");
    files.addOutput(app.getOutFileName(), "Error writing result file ");
    // A density output is written only when no density input is given.
    if (app.getDensityInFileName().empty())
        files.addOutput(app.getDensityOutFileName(), "Error writing density file ");
    // The output name is derived from the annotation input and the option together.
    // writeClusterSummary calls the same function, so the file checked here is the file named at
    // the end of the run.
    if (!app.getAnnotateFileName().empty())
        files.addOutput(
            annotationOutputName(app.getAnnotateFileName(), app.getAnnotateOutFileName()),
            "Error opening annotation output file: ");
    files.addOutput(app.getBedpeFileName(), "Error writing BEDPE file ");
    files.addOutput(app.getInteractFileName(), "Error writing interact file ");
    files.check();
}

// --seed as text: every value the generator takes is a seed, so none can stand for "not given".
void readSeed(OptionReader& reader, long& seed) {
    // An absent option leaves the text empty and seed as it was, at its default of -1. The other
    // methods test for a seed of at least 0 to learn whether one was given, so 0 is an ordinary
    // seed. Text that does not begin with a number makes stoul throw.
    std::string text;
    reader.read("-seed", text, text);
    if (text.empty()) return;
    const unsigned long value = ::stoul(text);
    ERROR_IF(value > UINT_MAX, "Seed (option --seed) must be at most " << UINT_MAX << "!");
    seed = static_cast<long>(value);
}
// Called once opening the file has failed, so that findReadProblem can name the cause in the
// message. The attribute holds only as long as ERROR never returns; the callers go straight on to
// use the file after their test.
[[noreturn]] void failUnreadableAlignment(const std::string& fileName) {
    ERROR("Error reading input file! " << fileName << ": " << findReadProblem(fileName));
}

}  // namespace

// Sets the defaults only; no argument is looked at here. parseCommandLine has to be called between
// construction and run, since it supplies the alignment's name and the option values, and run
// reads the arguments once more to echo them into the listing and the result file.
ZentrikMain::ZentrikMain(int argc, char** argv, std::ostream& out)
    : argc(argc), argv(argv), out(out) {
    ZentrikMain::setDefaultValues();
}

ZentrikMain::~ZentrikMain() {}

// Passes the options that govern reading to one alignment, so it has to be called before read. The
// caller supplies the strand and the delimiters that part the assembly names: with ";" among them
// "hg18;mm9" gives two names, without it a single one.
void ZentrikMain::configureAlignment(MAFAlignment& alignment, const std::string& requiredDelimiters,
                                     const std::string& tabooDelimiters, int strand) const {
    // For the first alignment the name may still be empty, and then the alignment's own choice
    // stands. run copies that choice into refAssembly after reading, so the second alignment is
    // configured with the same reference as the first.
    if (!refAssembly.empty()) alignment.setRefAssembly(refAssembly);
    alignment.setVerbose(verbose);
    alignment.setPruneAfter(pruneAfter);
    alignment.setRequiredAssemblies(tokenizeToSet(requiredAssemblies, requiredDelimiters));
    alignment.setSeqMin(static_cast<unsigned long>(seqMin));
    alignment.setStrandMode(strand);
    alignment.setTabooAssemblies(tokenizeToSet(tabooAssemblies, tabooDelimiters));
}

// Carries out the whole search after parseCommandLine has filled the fields. A found pair changes
// its meaning on the way: first two column ids, then two positions on the reference, then, with
// two alignments, a stop without the genome offset, and last, positions counted on the chosen
// strands. Each step below relies on the stage the pairs or stems are in, so steps cannot be
// swapped freely. Failures leave through ERROR; the return value is 0.
int ZentrikMain::run() {
    Timer totalTimer, readingTimer, hashTimer, searchTimer, clusterTimer;
    PhaseClock phases;
    totalTimer.start();
    out << "# Program called with parameters: ";
    for (int i = 0; i < argc; ++i) out << argv[i] << " ";
    out << std::endl;
    checkRunFiles(*this);
    // Must come before the alignments are read: shuffle mode 2 draws random numbers during the
    // reading, and modes 1 and 3 draw them soon after it.
    seedRandomSource();
    // Read before the search, so that a malformed tree fails in seconds.
    PhyloTree tree;
    // Without a file the tree keeps no nodes, and makeTree takes that as the sign to compute one
    // from the alignment.
    if (!treeFileName.empty()) tree = PhyloTree::readNewickFile(treeFileName);
    std::unique_ptr<InteractionClusterAnalyzer> analyzer(new InteractionClusterAnalyzer());

    BEDRegions filter1, filter2;
    const BEDRegions noFilter;
    readFilterRegions(filter1, filter2, bedFileName1, bedFileName2, refAssembly, flankLength,
                      verbose);

    MAFAlignment maf;
    MAFAlignment maf2;  // stays without blocks unless a second alignment is given
    configureAlignment(maf, ",;:!", ",;:%!", strandMode);
    if (verbose > 1) std::cout << "# Setting verbose level " << verbose << std::endl;
    // The switch has to be set before read, because this mode shuffles while the blocks come in.
    // The later switch over the shuffle modes only reports it.
    if (shuffleMode == 2) {
        std::cout << "# WARNING: MAF alignments are shuffled during reading!" << std::endl;
        maf.setShuffleMode(true);
    }
    {
        InputFile mafFile(mafFileName);
        if (!mafFile.isOpen()) failUnreadableAlignment(mafFileName);
        std::cout << "# Reading " << argv[1] << std::endl;
        readingTimer.start();
        maf.setInputName(mafFileName);
        maf.read(mafFile, filter1.isDefined() ? filter1 : noFilter, blockMin, blockMax);
        readingTimer.stop();
    }
    filter1.clear();
    std::cout << "# Successfully read alignment data with " << maf.size()
              << " alignment blocks and " << maf.getTotalLength() << " columns." << std::endl;
    std::cout << "# Total number of initially stored characters: " << sumOfBlockSizes(maf)
              << std::endl;
    checkStandardOutput();
    // From here on the reference is the one the alignment settled on. readSecondAlignment needs it
    // to find and shift positions, and the search tables are built for it. Should it still be
    // empty, the pairs are not converted to reference positions further down.
    if (refAssembly.empty()) refAssembly = maf.getRefAssembly();
    if (verbose > 2) {
        std::cout << "# RefChromStarts field: ";
        for (const SimpleSequenceAlignment& block : maf) {
            block.writeFasta(std::cout);
            std::cout << std::endl;
        }
        std::cout << std::endl << '\0';
    }
    // Collapsing changes the number of columns, so it comes before length1 and the assembly
    // lengths are taken.
    if (!collapseAssemblyName.empty()) {
        std::cout << "# Collapsing alignments with respect to this assembly: "
                  << collapseAssemblyName << " ... " << std::endl;
        maf.collapseAssembly(collapseAssemblyName);
        std::cout << "# New total length: " << maf.getTotalLength() << std::endl;
        std::cout << "# New total number of stored characters: " << maf.computeCharacterCount()
                  << std::endl;
    }
    // Each alignment is shuffled on its own: this one here, the second inside readSecondAlignment
    // before it is appended.
    if (shuffleMode == 3) shuffleVertically(maf, "first");
    // Counted before the second alignment is appended, so the map covers the first alignment
    // alone. The second one gets its own map, which stays empty in a run with a single alignment.
    const std::map<std::string, unsigned long> assemblyLengths1 = maf.countAssembliesHashLengths();
    std::map<std::string, unsigned long> assemblyLengths2;
    RunLengths lengths;
    // Taken before the append, length1 is also the first column id of the second alignment. With
    // 1000 columns in the first and 400 in the second, the combined alignment has 1400, and ids
    // 1000 to 1399 belong to the second.
    lengths.length1 = maf.getTotalLength();
    lengths.refLength1 = maf.getRefAssemblyTotLength();
    lengths.chrom1 = maf.getRefAssemblyChrom();
    const bool twoAlignments = !maf2FileName.empty();
    if (twoAlignments) {
        readSecondAlignment(maf, maf2, filter2, lengths, assemblyLengths2);
    } else {
        filter2.clear();
        // A length2 of 0 marks a run with one alignment. writeStemList and the density estimate
        // below test it to choose between the area across two alignments and that of one against
        // itself.
        lengths.length2 = 0;
        lengths.genomeOffset = 0;
        lengths.combinedLength = lengths.length1;
        lengths.refLength2 = lengths.refLength1;
        lengths.chrom2 = lengths.chrom1;
    }
    // Mode 1 is the only one with work left here, and it acts on the combined alignment because
    // the append has already happened. Modes 2 and 3 have done theirs and just report it. An
    // unknown mode ends the run at this switch, since checkValues does not test the mode.
    switch (shuffleMode) {
    case 0:
        break;
    case 1:
        std::cout << "# Shuffling alignments!" << std::endl;
        maf.dinucleotideShuffle(shuffleParameter, true);
        break;
    case 2:
        std::cout << "# Alignment blocks where shuffled horizontally during reading." << std::endl;
        break;
    case 3:
        std::cout << "# Alignment blocks where shuffled vertically after reading." << std::endl;
        break;
    default:
        ERROR("Unknown shuffle mode! Allowed values: 0: no shuffling; 1: Dinucleotide shuffling "
              "(deprecated); 2: horizontal shuffling (deprecated); 3: vertical shuffling");
    }
    std::cout << "# Initializing search between " << refAssembly << " " << lengths.chrom1 << " ( "
              << lengths.refLength1 << " ) and " << lengths.chrom2 << " ( " << lengths.refLength2
              << " ) " << std::endl;
    if (lengths.chrom1 == lengths.chrom2)
        std::cout << "# Searching within same chromosome." << std::endl;

    if (verbose > 0) std::cout << "# Starting to initialize finder..." << std::endl;
    // An empty list in every slot: the raw listing tells searched columns without partners
    // from columns no search reached.
    ResultBins resultBins(static_cast<size_t>(lengths.combinedLength));
    hashTimer.start();
    if (verbose > 1) std::cout << "# Using nucleotide triplet mode." << std::endl;
    // The tables index the columns of maf, so collapsing, shuffling and appending must all be
    // finished by now; a later change to the columns would leave the index pointing at other
    // content. The settings have to precede run, which builds the tables.
    std::unique_ptr<MAFSearchTables3> tables(new MAFSearchTables3());
    tables->setAmbiguityMode(ambiguityMode);
    tables->setMAF(&maf);
    tables->setAssemblyPairFraction(assemblyPairFraction);
    tables->setVerbose(verbose);
    tables->run(refAssembly);
    ERROR_IF(!tables->validate(), "Internal error: search tables did not validate!");
    std::unique_ptr<HashCorrelationFinder3> finder(
        new HashCorrelationFinder3(&maf, tables.get(), &resultBins));
    // Tells the finder at which column id the second alignment starts. It does not replace the
    // filter after the search, which still removes pairs that lie within one alignment.
    if (twoAlignments) finder->setSearchColumnSplit(lengths.length1);
    hashTimer.stop();
    finder->setBasepairTypeMin(basepairTypeMin);
    // checkValues limits the cutoff to INT_MAX, which keeps this conversion defined. The fraction
    // is dropped for the search alone: with a cutoff of 40.7 the finder works with 40, while the
    // cluster analysis later receives 40.7.
    finder->setClusterCutoffAndInit(static_cast<int>(clusterCutoff));
    finder->setCheckAntiNeighborMode(checkAntiNeighborMode);
    finder->setClusterFilterActive(clusterFilterActive);
    finder->setClusterFilterSizeMin(clusterFilterSizeMin);
    finder->setExactResultsFilter(resultsFilter == "exact");
    finder->setComplementMode(complementMode);
    finder->setCorrDistMin(corrDistMin);
    finder->setNonGapMin(static_cast<unsigned long>(seqMin));
    finder->setOutIntervall(outIntervall);
    finder->setSearchColumnMax(static_cast<unsigned long>(searchColumnMax));
    finder->setStemLengthMin(stemLengthMin);
    finder->setReverseMode(reverseMode);
    finder->setVerbose(verbose);
    // Only the density file and the raw dump read the bins after the results are taken.
    finder->setReleaseBinsWithResults(densityOutFileName.empty() && verbose <= 4);
    // The P values are computed by this same finder after the search, so it is asked in advance to
    // keep the counts only when option -p will use them.
    finder->setKeepSearchCounts(pValueMode);
    finder->setThreadCount(threadCount);
    // The found pairs are the run's largest item (billions on a long chromosome of few species):
    // beyond what is free now, less a share for the tables' growth and the later steps, the
    // search takes further passes instead of being killed for want of memory.
    // QUILVEN_RESULT_MEMORY (bytes) sets it instead, so that the further passes can be tested.
    const char* resultMemory = std::getenv("QUILVEN_RESULT_MEMORY");
    // Six tenths of the memory available at this moment, when the alignment and the search tables
    // have already taken theirs. Asking earlier would count memory that they were still going to
    // use.
    finder->setResultMemoryLimit(resultMemory != nullptr ? ::stoul(resultMemory)
                                                         : availableMemory() / 10 * 6);
    if (verbose > 0) std::cout << "# Successfully initialized finder." << std::endl;
    std::cout << "# Starting search!" << std::endl;
    searchTimer.start();
    phases.start("search");
    // The range is half open and runs over the columns of the combined alignment, 0 to
    // combinedLength - 1, so with two alignments it includes those of the second.
    finder->run(ser_blocked_range<int>(0, lengths.combinedLength, 1));
    phases.stop();
    // The memory limit makes the search filter each pass's pairs itself.
    phases.move("search", "results-filter", finder->getFilterSeconds());
    searchTimer.stop();
    std::cout << "# Search finished!" << std::endl;
    checkStandardOutput();

    // 8 bytes a pair from here to the stems: a chromosome's correlations take gigabytes.
    phases.start("results-filter");
    // The pairs are column ids here, not positions. The length1 test, the raw listing and
    // writeResults depend on that and therefore stand before the conversion to the reference.
    ColumnPairs correlations = finder->getResultPairs();
    phases.stop();
    std::cout << "# Found " << correlations.size() << " correlations." << std::endl;
    if (twoAlignments) {
        // Only pairs with one column in each alignment; the search can still pair columns of the
        // second alignment with each other. In place: no second list beside the first.
        const int length1 = lengths.length1;
        correlations.erase(std::remove_if(correlations.begin(), correlations.end(),
                                          [length1](const std::pair<int, int>& c) {
                                              // Equal answers mean that both columns lie on the
                                              // same side of the boundary, and the pair is
                                              // removed. With length1 1000, the pair (200, 1300)
                                              // gives true and false and stays; (1100, 1300) gives
                                              // false twice and goes.
                                              return (c.first < length1) == (c.second < length1);
                                          }),
                           correlations.end());
        std::cout << "# Only kept " << correlations.size()
                  << " correlations that span the two specified genomic regions." << std::endl;
    }
    std::cout << "# Cluster filter status: " << (finder->getClusterFilter().isActive() ? 1 : 0)
              << std::endl;

    // A density input takes precedence over a density output, the same rule checkRunFiles applies.
    // Without either the map stays empty. Computing the densities needs the result bins, so this
    // has to happen before they are cleared below.
    std::map<std::string, double> densities;
    if (!densityInFileName.empty()) {
        InputFile densityFile(densityInFileName);
        ERROR_IF(!densityFile.isOpen(), "Error reading dens in file! "
                                            << densityInFileName << ": "
                                            << findReadProblem(densityInFileName));
        std::cout << "# Reading densities from file " << densityInFileName << std::endl;
        densities = analyzer->readDensities(densityFile);
    } else if (!densityOutFileName.empty()) {
        OutputFile densityFile(densityOutFileName, "Error writing density file ");
        std::cout << "# Writing densities to file " << densityOutFileName << std::endl;
        densities = finder->computeDensities(lengths.combinedLength, true, &densityFile);
        // Committed straight away, unlike the cluster files, which wait for the end of the run.
        // The densities stay on disk even if a later step fails.
        densityFile.commit();
    }
    // This level is tied to the setReleaseBinsWithResults call above, which keeps the bins for
    // verbose levels over 4. Changing one limit without the other would list bins that have
    // already been given up.
    if (verbose > 4) {
        std::cout << "# Unfiltered results: " << std::endl;
        finder->writeRawResults(out, lengths.combinedLength);
    }
    // Nothing reads the bins from here on; on a large alignment they are the biggest item, so
    // the stems and clusters get their memory.
    resultBins.clear();
    releaseFreeMemory();
    if (verbose > 1) writeResults(out, maf, correlations, refAssembly);

    if (!refAssembly.empty()) {
        if (verbose > 0)
            std::cout << "# Convert to coordinates of assembly (first column has index one): "
                      << refAssembly << std::endl;
        // Fetched once and passed to each lookup, so the rows of the reference are not searched
        // for again with every pair.
        const MAFAlignment::AssemblyRows rows = maf.getAssemblyRows(refAssembly);
        for (std::pair<int, int>& c : correlations) {
            const int start = maf.getAssemblyPosition(c.first, refAssembly, rows);
            const int stop = maf.getAssemblyPosition(c.second, refAssembly, rows);
            // A pair whose start does not come before its stop on the reference is marked with -1
            // on both sides instead of being erased: positions 500 and 480 become (-1, -1), while
            // 480 and 500 stay. The list keeps its length, and later steps skip negative
            // positions.
            c.first = start < stop ? start : -1;
            c.second = start < stop ? stop : -1;
        }
    }
    std::cout << "# Number of remaining correlations: " << correlations.size() << std::endl;
    if (twoAlignments && lengths.genomeOffset != 0) {
        std::cout << "# " << "Filtering such that only cross-correlations remain... ";
        size_t kept = 0;  // in place, keeping the order
        // Positions of the first alignment lie below the offset, those of the second at or above
        // it. With an offset of 60000, (500, 60700) becomes (500, 700), and (60100, 60700) is
        // dropped because both lie in the second. A pair marked (-1, -1) fails the test on its
        // stop. Writing into the same list works because kept never overtakes the element being
        // read.
        for (const std::pair<int, int>& c : correlations)
            if (c.first < lengths.genomeOffset && c.second >= SECOND_ALIGNMENT_GAP)
                correlations[kept++] = std::make_pair(c.first, c.second - lengths.genomeOffset);
        correlations.resize(kept);
        std::cout << "# " << correlations.size() << std::endl;
    }
    std::cout << "# Number of remaining correlations: " << correlations.size() << std::endl;
    if (!annotateFileName.empty()) {
        Vec<Correlation> annotated;  // only for the annotation, which reads correlations
        annotated.reserve(correlations.size());
        for (const std::pair<int, int>& c : correlations) annotated.emplace_back(c.first, c.second);
        annotateRegionsFromFiles(annotateFileName, annotateOutFileName, annotated,
                                 lengths.chrom1, lengths.chrom2, clusterCutoff, verbose);
    }

    // With two alignments start and stop are counted in different places, so their difference is
    // no distance along a chromosome and option -d has nothing to measure.
    const int stemDistanceMin = twoAlignments ? 0 : corrDistMin;
    // The P values look stems up in the searched alignment, where the second alignment's
    // positions still carry the offset that the cross-correlation filter took off their stops.
    const int pValueStopOffset = twoAlignments ? lengths.genomeOffset : 0;
    Vec<Stem> stems;
    phases.start("stems");
    if (reverseMode) {
        if (complementMode)
            std::cout << "# Converting found correlations into regular reverse-complement stems:"
                      << std::endl;
        else
            std::cout << "# Converting found correlations into reverse-matching (not "
                         "complementary) stems:"
                      << std::endl;
        // The pairs are handed over, not copied, to keep two large lists from existing side by
        // side. Anything that reads correlations, such as the annotation above, has to run before
        // this.
        stems = CorrelationTools::convertPairsToStems(std::move(correlations), stemDistanceMin,
                                                      stemLengthMin);
    } else {
        std::cout << "# Due to chosen mode (reverse: " << 0
                  << " complement: " << (complementMode ? 1 : 0)
                  << ") , cannot convert found correlations into regular reverse-complement "
                     "stems, using instead \"forward\" regions:"
                  << std::endl;
        stems = CorrelationTools::convertPairsToForwardStems(std::move(correlations),
                                                             stemDistanceMin, stemLengthMin);
    }
    phases.stop();
    // P values have to be computed while the stems still hold positions of the searched strands
    // and while the finder exists. The strand reversal and the release of the finder further down
    // would each take away something the lookup needs.
    if (pValueMode) {
        phases.start("p-values");
        if (verbose > 0) std::cout << "# Computing E-values..." << std::endl;
        if (reverseMode)
            addPValue(stems, *finder, false, pValueStopOffset);
        else
            addForwardPValue(stems, *finder, false, pValueStopOffset);
        phases.stop();
    }
    if (pValueMode && verbose > 0) std::cout << "# Computing E-values finished." << std::endl;
    // Nothing searches from here on: the finder's caches and column store and the search
    // tables make room for the clusters, the run's last large item.
    finder.reset();
    // The finder was given a plain pointer to the tables, so the tables go after it.
    tables.reset();
    releaseFreeMemory();
    // After the cross-correlation filter a stop is a position of the second alignment.
    const MAFAlignment& stopAlignment = twoAlignments ? maf2 : maf;
    // The letters are shown only in the stem list; a chromosome's stems would hold gigabytes of
    // them for nothing otherwise.
    if (verbose > 1)
        for (Stem& stem : stems) addStemSequence(stem, maf, stopAlignment, reverseMode);
    // A stop lies in the second alignment only when there is one; with a single alignment it
    // lies on the first alignment's strand whatever --strand2 says.
    const int stopStrand = twoAlignments ? strandMode2 : strandMode;
    // The two reversals keep this order: the first also moves the stops, and it does so in
    // coordinates that the second has not yet turned round. toSearchedPositions undoes them from
    // last to first. The letters above were fetched before either, with positions that fit the
    // alignments.
    if (strandMode == -1) reverseStemStarts(stems, lengths.refLength1);
    if (stopStrand == -1) reverseStemStops(stems, lengths.refLength2);
    // Start and stop are compared after the strand reversals, so the test is made on the positions
    // that will be reported. Option --opposite switches it on when it searches an alignment
    // against itself.
    if (noSelf) {
        // In place and in order: a second list of a chromosome's stems would double their memory.
        auto self = [](const Stem& stem) { return stem.getStart() == stem.getStop(); };
        stems.erase(std::remove_if(stems.begin(), stems.end(), self), stems.end());
    }
    if (verbose > 1) writeStemList(stems, lengths);

    clusterTimer.start();
    phases.start("clustering");
    std::cout << "# Writing results to file " << outFileName << std::endl;
    // Opened here but committed near the end, once standard output has been checked. An error in
    // between ends the run without replacing an earlier result.
    OutputFile resultFile(outFileName, "Error writing result file ");
    resultFile << "# Result generated by QUILVEN (version " << QUILVEN_VERSION << " ) "
               << std::endl;
    resultFile << "# Parameters: ";
    for (int i = 0; i < argc; ++i) resultFile << argv[i] << " ";
    resultFile << std::endl;
    if (verbose > 1) {
        // The match counts are static members of the finder class, so they can still be read
        // although the finder object has been released.
        writeHash(std::cout, HashCorrelationFinder3::matchPairCountHash);
        std::cout << "# Assembly lengths for first MAF:" << std::endl;
        writeHash(std::cout, assemblyLengths1);
        std::cout << "# Assembly lengths for second MAF:" << std::endl;
        writeHash(std::cout, assemblyLengths2);
    }
    // An estimate is made only when no density was given and stems may be a single pair long. It
    // goes into the field, which is then passed to the cluster analysis.
    if (globalDensity <= 0.0 && stemLengthMin == 1) {
        // Both lengths become double before the product, which for two chromosomes would not fit
        // an int. With length1 1000 and length2 0 the product is 0, so the area becomes 1000 times
        // 1000; 500 matches then give a density of 0.0005.
        double area = static_cast<double>(lengths.length1) * static_cast<double>(lengths.length2);
        if (area <= 0.0)
            area = static_cast<double>(lengths.length1) * static_cast<double>(lengths.length1);
        globalDensity = static_cast<double>(HashCorrelationFinder3::matchPairCount) / area;
        if (verbose > 1)
            std::cout << "Estimating density of column pairs as " << globalDensity
                      << " based on count of " << HashCorrelationFinder3::matchPairCount
                      << " matches in an area of " << area << " nucleotides squared."
                      << std::endl;
    }
    std::unique_ptr<BedpeCollector> bedpe;
    InteractionClusterAnalyzer::ClusterVisitor visitor;
    if (!bedpeFileName.empty() || !interactFileName.empty()) {
        // The collector is built from the stems as they stand after the strand reversals, together
        // with the lengths and the offset needed to undo these. Turning or removing stems after
        // this point would break the match between the two.
        bedpe = makeBedpeCollector(maf, tree, stems, lengths, pValueStopOffset, stopStrand);
        // The visitor refers to the collector instead of holding a copy, so the clusters handed
        // over during the analysis end up in the object that writeClusterTracks reads afterwards.
        // The collector has to live until then.
        visitor = std::ref(*bedpe);
    }
    // Writes the cluster table into resultFile. The visitor is passed only when a BEDPE or
    // interact file was asked for, and is null otherwise. The returned counts feed the summary at
    // the end of the run.
    const InteractionClusterAnalyzer::ClusterCounts counts = analyzer->analyzeClustersFast(
        std::cout, resultFile, stems, clusterCutoff, static_cast<double>(lengths.length1),
        static_cast<double>(lengths.length2), sameChrom, globalDensity, eMax, stemPMax,
        stemLengthMin, clusterFilterSizeMin, expandMax, complementMode, reverseMode, maf, maf2,
        HashCorrelationFinder3::matchPairCountHash, assemblyLengths1, assemblyLengths2, false,
        multi, densities, bedpe ? &visitor : nullptr, threadCount);
    // Declared here, outside writeClusterTracks, so that the track files can stay uncommitted
    // until the output check below has passed. A pointer stays null when its option was not given.
    std::unique_ptr<OutputFile> bedpeFile, interactFile;
    if (bedpe) writeClusterTracks(bedpe->getWriter(), stopStrand, bedpeFile, interactFile);
    phases.stop();
    clusterTimer.stop();
    totalTimer.stop();
    // A run whose listing was lost has failed: it replaces no earlier result.
    checkStandardOutput();
    resultFile.commit();
    if (bedpeFile) bedpeFile->commit();
    if (interactFile) interactFile->commit();
    if (multi != 0) writeClusterSummary(counts);
    // Adding half a megabyte before the division rounds to the nearest one: 1600000 bytes plus
    // 524288 gives 2124288, and dividing by 1048576 leaves 2 where the plain division would leave
    // 1.
    if (verbose > 0)
        std::cout << "# Peak memory: " << (peakResidentMemory() + (1 << 19)) / (1 << 20) << " MB"
                  << std::endl;
    if (verbose > 0) {
        // To the millisecond, for the scaling of each phase with the thread count.
        std::cout << "# Compute time by phase (s): ";
        phases.write(std::cout);
        std::cout << std::endl;
    }
    std::cout << "# Compute time : Total: " << totalTimer << " Reading: " << readingTimer
              << " Hash-creation: " << hashTimer << " Searching: " << searchTimer
              << " Clustering: " << clusterTimer << std::endl;
    std::cout << "# Good bye!" << std::endl;
    // The last lines of the listing count as well: a failure to write them is looked for before
    // success is returned.
    checkStandardOutput();
    return 0;
}

// The hint about clusters that were left out appears at every verbose level, because it explains
// clusters a user may be missing. The counts and the file names follow only from level 1 on. With
// --stem 3 and --cluster-min 2, for example, a lone stem of 3 base pairs is one piece and is left
// out.
void ZentrikMain::writeClusterSummary(const InteractionClusterAnalyzer::ClusterCounts& counts) const {
    if (counts.tooFewPieces > 0 && stemLengthMin > 1) {
        // --cluster-min counts pieces of --stem base pairs, not stems: easily missed.
        std::cout << "# " << counts.tooFewPieces << " clusters were left out with fewer than "
                  << clusterFilterSizeMin << " pieces of " << stemLengthMin
                  << " base pairs: --cluster-min counts pieces of --stem length "
                     "(--cluster-min 1 keeps every stem of that length)"
                  << std::endl;
    }
    if (verbose < 1) return;
    // The total adds up every kind of site in the map, while the list below prints five fixed
    // names in a fixed order. A site without an entry is shown as 0. A new kind of site would
    // raise the total but needs its name in the list to be shown.
    unsigned long total = 0;
    for (const auto& site : counts.written) total += site.second;
    std::cout << "# Clusters written: " << total;
    const char* sites[] = {"local", "medium", "far", "overlapping", "interchrom"};
    // Comparing the pointer with the first element tells the first round, which opens the bracket;
    // the later rounds write a comma.
    for (const char* site : sites) {
        const auto found = counts.written.find(site);
        std::cout << (site == sites[0] ? " (" : ", ") << site << " "
                  << (found == counts.written.end() ? 0 : found->second);
    }
    std::cout << ")" << std::endl;
    std::cout << "# Files written: " << outFileName;
    if (!bedpeFileName.empty()) std::cout << ", " << bedpeFileName;
    if (!interactFileName.empty()) std::cout << ", " << interactFileName;
    if (!densityOutFileName.empty()) std::cout << ", " << densityOutFileName;
    if (!annotateFileName.empty())
        std::cout << ", " << annotationOutputName(annotateFileName, annotateOutFileName);
    std::cout << std::endl;
}

// Reads the second alignment, moves its reference positions behind those of the first, appends it
// to the first and moves its own positions back. Afterwards first holds both alignments with the
// shifted positions, and second keeps the original ones for the letters of the stems. The first
// alignment must already be read and contain a block, refAssembly must be set, and length1 must
// have been taken, since the append changes the first's total length.
void ZentrikMain::readSecondAlignment(MAFAlignment& first, MAFAlignment& second,
                                      BEDRegions& filter2, RunLengths& lengths,
                                      std::map<std::string, unsigned long>& assemblyLengths2) {
    // Overrides option -d for the whole run. As this changes the field, the call has to come
    // before run passes corrDistMin to the finder.
    corrDistMin = 0;
    if (maf2FileName == mafFileName) {
        std::cout << "# WARNING: the names of the two specified alignment files are identical. "
                     "This can lead to a skewed analysis; better provide this filename only "
                     "once, not using the -e option"
                  << std::endl;
    }
    {
        InputFile mafFile(maf2FileName);
        if (!mafFile.isOpen()) failUnreadableAlignment(maf2FileName);
        configureAlignment(second, ",", ",", strandMode2);
        if (shuffleMode == 2) second.setShuffleMode(true);
        std::cout << "# Starting to read second alignment " << maf2FileName << " ... "
                  << std::endl;
        const BEDRegions noFilter;
        second.setInputName(maf2FileName);
        second.read(mafFile, filter2.isDefined() ? filter2 : noFilter, blockMin2, blockMax2);
    }
    std::cout << "# Successfully read second alignment with " << second.size()
              << " alignment blocks and " << second.getTotalLength()
              << " columns. Appending to first alignment:" << std::endl;
    std::cout << "# Total number of initially stored characters of second alignment : "
              << sumOfBlockSizes(second) << std::endl;
    lengths.refLength2 = second.getRefAssemblyTotLength();
    lengths.chrom2 = second.getRefAssemblyChrom();
    filter2.clear();
    if (!collapseAssemblyName.empty()) {
        std::cout << "# Collapsing alignments of second MAF with respect to this assembly: "
                  << collapseAssemblyName << " ... " << std::endl;
        second.collapseAssembly(collapseAssemblyName);
        std::cout << "# New total length of second MAF: " << second.getTotalLength() << std::endl;
        std::cout << "# New total number of stored characters of second alignment : "
                  << second.computeCharacterCount() << std::endl;
    }
    assemblyLengths2 = second.countAssembliesHashLengths();
    // The offset is measured from the last block of the first alignment, which must therefore be
    // the one lying furthest along. A last block that starts at 50000 and is 300 long gives 50000
    // + 300 + 10000 = 60300, so position 700 of the second alignment moves to 61000.
    const int lastBlock = static_cast<int>(first.size()) - 1;
    // Summed in long: near the top of the int range the sum itself would overflow.
    const long offset = static_cast<long>(first.getChromStart(lastBlock, refAssembly)) +
                        static_cast<long>(first[lastBlock].getLength()) + SECOND_ALIGNMENT_GAP;
    ERROR_IF(offset > INT_MAX, "Positions of alignment " << maf2FileName
                                   << " cannot be placed behind those of " << mafFileName
                                   << ": they would lie past position " << INT_MAX
                                   << ", the largest the tool can hold.");
    // The limit was tested on the long value just above, so narrowing it to an int loses nothing.
    lengths.genomeOffset = static_cast<int>(offset);
    std::cout << "# Debug info: alignment offset 2: " << lengths.genomeOffset << std::endl;
    if (lengths.genomeOffset > 0) {
        if (verbose > 1)
            std::cout << "# Temporarily adding genome position offset of " << lengths.genomeOffset
                      << " to second MAF: " << std::endl;
        // The shift comes before the append. Without it both alignments could hold the same
        // reference positions, and a position looked up in the combined alignment would no longer
        // tell which of the two it belongs to.
        second.addChromStartOffset(lengths.genomeOffset, refAssembly);
    }
    if (!collapseAssemblyName.empty()) {
        std::cout << "# Collapsing second alignments with respect to this assembly: "
                  << collapseAssemblyName << " ... " << std::endl;
        second.collapseAssembly(collapseAssemblyName);
        std::cout << "# New total length of second MAF alignment: " << second.getTotalLength()
                  << std::endl;
    }
    if (shuffleMode == 3) shuffleVertically(second, "second");
    // Taken after the last collapse, so it is the number of columns the append adds to the first
    // alignment.
    lengths.length2 = second.getTotalLength();
    first.append(second);
    lengths.combinedLength = first.getTotalLength();
    // Only second is moved back. The blocks appended to first keep the offset: the
    // cross-correlation filter in run recognises stops of the second alignment by it, and the P
    // value lookup adds it again.
    if (lengths.genomeOffset != 0) {
        second.addChromStartOffset(-lengths.genomeOffset, refAssembly);
        if (verbose > 2)
            std::cout << "# Subtracting again offset for alignment 2: " << lengths.genomeOffset
                      << std::endl;
    }
}

// A negative seed leaves the generator with the seed it started from. The seed in use is printed
// whenever a shuffle will take place, so that the run can be repeated by passing that number to
// --seed.
void ZentrikMain::seedRandomSource() const {
    Random& random = Random::getInstance();
    if (randomSeed >= 0) random.seed(static_cast<unsigned int>(randomSeed));
    if (shuffleMode != 0 && verbose > 0) std::cout << "# Seed: " << random.getSeed() << std::endl;
}

// Lists the stems as they are after the strand reversals, with positions counted from one. The P
// value and E-value columns are filled only with option -p, since the energy field holds ln P only
// after addPValue or addForwardPValue has run.
void ZentrikMain::writeStemList(const Vec<Stem>& stems, const RunLengths& lengths) const {
    std::cout << "# " << "Initial list of " << stems.size() << " found stems:" << std::endl;
    out << "Id Start Stop Length Pvalue Evalue" << std::endl;
    // The number of column pairs tested: across the two alignments, or unordered pairs of one.
    const double length1 = lengths.length1;
    // With a single alignment of 1000 columns the area is 1000 * 999 / 2 = 499500 pairs, and a P
    // value of 0.000001 gives an E-value of 0.4995. With 1000 and 400 columns in two alignments
    // the area is 400000 and the E-value 0.4.
    const double length2 = lengths.length2;
    const double logArea = lengths.length2 > 0
                               ? std::log(length1) + std::log(length2)
                               : std::log(length1) + std::log(length1 - 1.0) - std::log(2.0);
    for (size_t i = 0; i < stems.size(); ++i) {
        const Stem& stem = stems[i];
        out << i + 1 << " " << stem.getStart() + 1 << " " << stem.getStop() + 1 << " "
            << stem.getLength();
        // The area and the P value are multiplied by adding their logarithms and taking exp once,
        // so a P value too small for a double does not turn the product into 0 before the area is
        // applied.
        if (pValueMode)
            out << " " << std::exp(stem.getEnergy()) << " "
                << std::exp(logArea + stem.getEnergy());
        out << " " << stem.getSequence1() << " " << stem.getSequence2() << " "
            << stem.getInvariant(reverseMode) << " " << stem.getEnergy() << std::endl;
    }
}

// Expects column ids, so run calls it before the pairs are turned into reference positions. Each
// line gives the two columns, their block and column within the block, and their reference
// positions, with one added to turn counts from zero into counts from one.
void ZentrikMain::writeResults(std::ostream& os, const MAFAlignment& alignment,
                               const ColumnPairs& correlations,
                               const std::string& refAssembly) {
    const MAFAlignment::AssemblyRows rows = alignment.getAssemblyRows(refAssembly);
    for (const std::pair<int, int>& c : correlations) {
        const int s = c.first;
        const int t = c.second;
        os << s + 1 << " " << t + 1 << " " << 0 << " Blocks: "
           << alignment.getAlignmentId(s) + 1 << ":" << alignment.getAlignmentColumnId(s) + 1
           << " " << alignment.getAlignmentId(t) + 1 << ":"
           << alignment.getAlignmentColumnId(t) + 1 << " "
           << " " << refAssembly << ": " << alignment.getAssemblyPosition(s, refAssembly, rows) + 1
           << " " << alignment.getAssemblyPosition(t, refAssembly, rows) + 1 << " ";
        MAFAlignmentTools::writeCommonColumnPair(os, alignment, s, t);
        os << std::endl;
    }
}

// Writes the range from first up to but not including last, one correlation per line with
// positions counted from one. An empty range writes nothing.
void ZentrikMain::writeCorrelations(std::ostream& os, Vec<Correlation>::const_iterator first,
                                    Vec<Correlation>::const_iterator last) const {
    for (; first != last; ++first)
        os << first->getStart() + 1 << " " << first->getStop() + 1 << " " << first->getScore()
           << std::endl;
}

// Fetches the letters of both sides of a stem, the start side from first and the stop side from
// second. The stop must already be free of the genome offset, and neither side may have been
// turned to the other strand. A stem without length or without a position keeps the sequences it
// has.
void ZentrikMain::addStemSequence(Stem& stem, const MAFAlignment& first,
                                  const MAFAlignment& second, bool reverse) {
    const int length = stem.getLength();
    if (length <= 0) return;
    // Correlations that failed to map onto the reference carry -1: no letters to look up.
    if (stem.getStart() < 0 || stem.getStop() < 0) return;
    stem.setSequence1(first.extractAssemblySequence(stem.getStart(), stem.getStart() + length - 1));
    // A stem with start 10, stop 50 and length 3 pairs 10-50, 11-49 and 12-48 in reverse mode, so
    // its stop side is 48 to 50. In forward mode it pairs 10-50, 11-51 and 12-52, so the stop side
    // is 50 to 52.
    if (reverse)
        stem.setSequence2(
            second.extractAssemblySequence(stem.getStop() - length + 1, stem.getStop()));
    else
        stem.setSequence2(
            second.extractAssemblySequence(stem.getStop(), stem.getStop() + length - 1));
}

// Turns the start side to the opposite strand, where position p becomes n - 1 - p. The segment's
// last base then comes first, so the stop has to move to that base's partner. With n 100, start
// 10, stop 50 and length 3 in reverse mode, base 12 becomes 87, the new start, and its partner 48
// becomes the new stop.
void ZentrikMain::reverseStemStarts(Vec<Stem>& stems, long totalLength) {
    ERROR_IF(totalLength > 2147483647L,
             "Total length of chromosome exceeds integer representation size");
    // The limit above is the largest int, so this conversion keeps the value. The positions in a
    // stem are int as well, which is why a longer chromosome is refused.
    const int n = static_cast<int>(totalLength);
    for (size_t i = 0; i < stems.size(); ++i) {
        Stem& stem = stems[i];
        if (static_cast<long>(stem.getStart()) - stem.getLength() > totalLength)
            failInconsistentStem(i, stem, totalLength);
        stem.setStart(n - stem.getStart() - stem.getLength());
        stem.setStop(stem.getStop() - stem.getLength() + 1);
    }
}

// Turns only the stop to the opposite strand; start and length stay, because the stop remains the
// partner of the start. Continuing the example of reverseStemStarts, a stop of 48 on a chromosome
// of 100 bases becomes 100 - 48 - 1 = 51. It must run after reverseStemStarts when both are used.
void ZentrikMain::reverseStemStops(Vec<Stem>& stems, long totalLength) {
    ERROR_IF(totalLength > 2147483647L,
             "Total length of chromosome exceeds integer representation size");
    const int n = static_cast<int>(totalLength);
    for (size_t i = 0; i < stems.size(); ++i) {
        Stem& stem = stems[i];
        if (static_cast<long>(stem.getStop()) - 1 > totalLength)
            failInconsistentStem(i, stem, totalLength);
        stem.setStop(n - stem.getStop() - 1);
    }
}

// Gives back the positions the stem had in the searched alignment, as the inverse of the two
// reversals and the removal of the offset. A length of 0 in the geometry means that this side was
// not reversed. The energy is carried over and the sequences are not.
Stem ZentrikMain::toSearchedPositions(const Stem& stem, const StemGeometry& geometry) {
    const int length = stem.getLength();
    long start = stem.getStart();
    long stop = stem.getStop();
    // reverseStemStarts ran before reverseStemStops: undone in the opposite order.
    if (geometry.stopLength > 0) stop = geometry.stopLength - stop - 1;
    // With both lengths 100, a stem with start 87, stop 51 and length 3 has its stop turned to 48
    // first; then the start becomes 100 - 87 - 3 = 10 and the stop 48 + 3 - 1 = 50. An offset of
    // 60000 would make that 60050. The sums are done in long and narrowed only at the end.
    if (geometry.startLength > 0) {
        start = geometry.startLength - start - length;
        stop = stop + length - 1;
    }
    return Stem(static_cast<int>(start), static_cast<int>(stop + geometry.stopOffset), length,
                stem.getEnergy());
}

// Uses the given tree if it has nodes, and otherwise builds one by neighbour joining from the
// distances between the assemblies. Either way the tree is printed, so the listing shows what the
// independent changes were counted on.
PhyloTree ZentrikMain::makeTree(const MAFAlignment& alignment, const PhyloTree& given) const {
    const std::set<std::string>& assemblies = alignment.getAssemblies();
    PhyloTree tree = given;
    if (!given.getNodes().empty()) {
        const std::vector<std::string> leaves = tree.getLeafNames();
        // The check goes one way: assemblies of the alignment that the tree does not know are
        // reported and the run goes on, while leaves without a counterpart in the alignment are
        // not mentioned.
        const std::set<std::string> inTree(leaves.begin(), leaves.end());
        std::string missing;
        for (const std::string& assembly : assemblies)
            if (inTree.count(assembly) == 0) missing += " " + assembly;
        if (!missing.empty())
            std::cout << "# Assemblies not in the tree, left out of the independent changes:"
                      << missing << std::endl;
    } else {
        // One list of names serves both calls, so that the rows of the distance table and the
        // names given to the tree are in the same order.
        const std::vector<std::string> names(assemblies.begin(), assemblies.end());
        tree = PhyloTree::neighborJoining(names, computeSubstitutionDistances(alignment, names));
    }
    std::cout << "# Tree: " << tree.toNewick() << std::endl;
    return tree;
}

// Brings together what the collector needs to rate clusters: the tree, the searched alignment, the
// stems and the geometry that leads from their reported positions back to the searched ones. It is
// to be called after the strand reversals, with the same stopStrand that decided them.
std::unique_ptr<BedpeCollector> ZentrikMain::makeBedpeCollector(
    const MAFAlignment& searched, const PhyloTree& given, const Vec<Stem>& stems,
    const RunLengths& lengths, int stopOffset, int stopStrand) const {
    StemGeometry geometry;
    // A length is filled in exactly where run has reversed the stems, on strand -1, and stays 0
    // for strands 1 and 0. These conditions have to follow those around reverseStemStarts and
    // reverseStemStops.
    geometry.startLength = strandMode == -1 ? lengths.refLength1 : 0;
    geometry.stopLength = stopStrand == -1 ? lengths.refLength2 : 0;
    geometry.stopOffset = stopOffset;
    // The search counts G-U pairs only in ambiguity mode 2.
    return std::unique_ptr<BedpeCollector>(new BedpeCollector(
        makeTree(searched, given), ambiguityMode == 2, searched, stems, geometry, reverseMode,
        BedpeWriter::strandChar(strandMode), BedpeWriter::strandChar(stopStrand),
        lengths.chrom1, lengths.chrom2));
}

// Finishes the collected clusters first and then writes the files asked for, because both writers
// select clusters by the E-values that finish prepares. The files are returned open and
// uncommitted; run commits them once its own output has been checked.
void ZentrikMain::writeClusterTracks(BedpeWriter& clusters, int stopStrand,
                                     std::unique_ptr<OutputFile>& bedpeFile,
                                     std::unique_ptr<OutputFile>& interactFile) const {
    // Without --seed a fixed one: the same input and options give the same E-values.
    clusters.finish(randomSeed >= 0 ? static_cast<uint64_t>(randomSeed) : 1U);
    if (!bedpeFileName.empty()) {
        bedpeFile.reset(new OutputFile(bedpeFileName, "Error writing BEDPE file "));
        // The number written can be smaller than the number collected, since clusters above the
        // E-value cutoff are left out here. The main cluster table is not affected by this cutoff.
        const size_t written = clusters.write(*bedpeFile, evalueMax);
        std::cout << "# Wrote " << written << " of " << clusters.size()
                  << " clusters (those with E-value at most " << evalueMax << ") to BEDPE file "
                  << bedpeFileName << std::endl;
    }
    if (!interactFileName.empty()) {
        interactFile.reset(new OutputFile(interactFileName, "Error writing interact file "));
        InteractWriter(BedpeWriter::strandChar(strandMode), BedpeWriter::strandChar(stopStrand))
            .write(*interactFile, clusters, evalueMax);
    }
}

// For stems whose pairs run towards each other, start + i with stop - i, as reverse mode builds
// them. Replaces the energy of each stem by ln P.
void ZentrikMain::addPValue(Vec<Stem>& stems, const CorrelationFinder& finder,
                            bool internalCoordinates, int stopOffset) const {
    addLogPValues(stems, finder, internalCoordinates, stopOffset, false);
}

// The counterpart for stems whose pairs run side by side, start + i with stop + i. run chooses
// between the two by reverse mode, which must be the mode the stems were built with.
void ZentrikMain::addForwardPValue(Vec<Stem>& stems, const CorrelationFinder& finder,
                                   bool internalCoordinates, int stopOffset) const {
    addLogPValues(stems, finder, internalCoordinates, stopOffset, true);
}
// Has to run before readOptions, because each option falls back on the value its field holds at
// that moment. A new option field needs a default here, or it would be read uninitialised whenever
// the option is absent.
void ZentrikMain::setDefaultValues() {
    ambiguityMode = 1;
    annotateFileName = "";
    annotateOutFileName = "";
    maf2FileName = "";
    assemblyPairFraction = 1.0;
    basepairTypeMin = 2;
    bedFileName = "";
    bedpeFileName = "";
    bedFileName1 = "";
    bedFileName2 = "";
    outFileName = "quilven_clusters.bed";
    blockMin = 0;
    blockMax = 0;
    blockMin2 = 0;
    blockMax2 = 0;
    checkAntiNeighborMode = 2;
    clusterFilterSizeMin = 2;
    clusterCutoff = 40.0;
    clusterFilterActive = false;
    collapseAssemblyName = "";
    complementMode = true;
    corrDistMin = 3;
    densityInFileName = "";
    densityOutFileName = "";
    eMax = -1.0;
    evalueMax = 1.0;
    interactFileName = "";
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
    resultsFilter = "progressive";
    reverseMode = true;
    sameChrom = true;
    seqMin = 10;
    // A value of 0 or less counts as not given and lets run estimate the density when the minimum
    // stem length is 1.
    globalDensity = 0.0;
    stemLengthMin = 1;
    shuffleMode = 0;
    shuffleParameter = 0.1;
    stemPMax = 1.0;
    strandMode = 1;
    strandMode2 = 1;
    tabooAssemblies = "";
    treeFileName = "";
    threadCount = 1;
    verbose = 1;
    // Negative stands for no seed given. The shuffles then keep the generator's own seed, while
    // the cluster E-values use the fixed seed 1.
    randomSeed = -1;
}

// Reads the arguments into the fields, checks the values and then rejects options nobody asked
// for. That last step starts at index 2, behind the program name and the alignment file, and has
// to come last because it relies on each known option having been looked up before.
void ZentrikMain::parseCommandLine() {
    if (argc < 2) {
        writeUsageMessage(out);
        ERROR("No filename specified!");
    }
    mafFileName = argv[1];
    OptionReader reader(argc, argv);
    readOptions(reader);
    checkValues();
    // A mistyped option would otherwise leave its default in force unnoticed.
    reader.refuseUnread(2);
}

// The names passed to the reader lack their first dash: "a" is option -a and "-strand" is option
// --strand. The third argument is the value kept when the option is absent, for most options the
// field itself.
void ZentrikMain::readOptions(OptionReader& reader) {
    // Every option is looked up in the whole argument list, so the order below, not the order
    // on the command line, decides which value a derived field sees. Every option is read
    // whatever the others say: an option not read would count as unknown.
    reader.read("a", refAssembly, refAssembly);
    if (refAssembly == "_") refAssembly = "";  // lets a script pass "no reference" explicitly
    reader.read("-ambiguity", ambiguityMode, ambiguityMode);
    reader.read("-annotate", annotateFileName, annotateFileName);
    reader.read("-annotate-out", annotateOutFileName, annotateOutFileName);
    reader.read("-anti", checkAntiNeighborMode, checkAntiNeighborMode);
    reader.read("b", bedFileName, bedFileName);
    reader.read("-basepairs", basepairTypeMin, basepairTypeMin);
    reader.read("-bedpe", bedpeFileName, bedpeFileName);
    reader.read("-b1", bedFileName1, bedFileName1);
    reader.read("-b2", bedFileName2, bedFileName2);
    // -b fills in only the filters that --b1 and --b2 left open.
    if (bedFileName1.empty() && !bedFileName.empty()) bedFileName1 = bedFileName;
    if (bedFileName2.empty() && !bedFileName.empty()) bedFileName2 = bedFileName;
    reader.read("-block-min", blockMin, blockMin);
    // The option counts blocks from one and the field from zero, so --block-min 3 is stored as 2.
    // Together with --block-max 5, which is kept as 5, this means blocks 3, 4 and 5. The values 0
    // and 1 both start at the first block.
    if (blockMin > 0) --blockMin;
    reader.read("-block-max", blockMax, blockMax);
    reader.read("-block-min2", blockMin2, blockMin2);
    if (blockMin2 > 0) --blockMin2;
    reader.read("-block-max2", blockMax2, blockMax2);
    reader.read("c", collapseAssemblyName, collapseAssemblyName);
    reader.read("-cluster", clusterCutoff, clusterCutoff);
    if (reader.isPresent("-cluster-filter-on")) clusterFilterActive = true;
    // Tested second, so the filter is off when both options are given.
    if (reader.isPresent("-cluster-filter-off")) clusterFilterActive = false;
    reader.read("-cluster-min", clusterFilterSizeMin, clusterFilterSizeMin);
    reader.read("d", corrDistMin, corrDistMin);
    reader.read("-density", globalDensity, globalDensity);
    reader.read("-dif", densityInFileName, densityInFileName);
    reader.read("-dof", densityOutFileName, densityOutFileName);
    reader.read("e", maf2FileName, maf2FileName);
    // Two alignments are taken to come from different chromosomes unless --same-chrom says so.
    sameChrom = maf2FileName.empty();
    reader.read("-emax", eMax, eMax);
    reader.read("-evalue-max", evalueMax, evalueMax);
    reader.read("-expand-max", expandMax, expandMax);
    reader.read("f", assemblyPairFraction, assemblyPairFraction);
    reader.read("i", outIntervall, outIntervall);
    reader.read("-ignore", tabooAssemblies, tabooAssemblies);
    reader.read("-interact", interactFileName, interactFileName);
    // Goes through an int because the option is given as a number; every value other than 0
    // switches the mode on.
    int complementValue = complementMode ? 1 : 0;
    reader.read("m", complementValue, complementValue);
    complementMode = complementValue != 0;
    reader.read("-multi", multi, multi);
    reader.readFlag("-noself", noSelf);
    reader.readFlag("-opposite", oppositeMode);
    reader.read("o", outFileName, outFileName);
    reader.readFlag("p", pValueMode);
    reader.read("-pad", flankLength, flankLength);
    reader.read("-prune", pruneAfter, pruneAfter);
    reader.read("-require", requiredAssemblies, requiredAssemblies);
    reader.read("-results-filter", resultsFilter, resultsFilter);
    int reverseValue = reverseMode ? 1 : 0;
    reader.read("r", reverseValue, reverseValue);
    reverseMode = reverseValue != 0;
    int seqMinValue = static_cast<int>(seqMin);
    reader.read("s", seqMinValue, seqMinValue);
    seqMin = seqMinValue;
    // Looked up before the test below and outside it, so that --same-chrom counts as read even
    // with a single alignment, where it changes nothing. Otherwise it would be refused as unknown.
    const bool sameChromGiven = reader.isPresent("-same-chrom");
    if (!sameChrom) sameChrom = sameChromGiven;
    reader.read("-stem", stemLengthMin, stemLengthMin);
    reader.read("-stem-p", stemPMax, stemPMax);
    reader.read("-search-max", searchColumnMax, searchColumnMax);
    reader.read("-shuffle", shuffleMode, shuffleMode);
    reader.read("-strand", strandMode, strandMode);
    // Falls back on --strand and not on its own default: --strand -1 alone makes both strands -1.
    // For this the line above has to be read first.
    reader.read("-strand2", strandMode2, strandMode);
    reader.read("t", threadCount, threadCount);
    ERROR_IF(threadCount < 1, "Number of threads (option -t) must be at least 1!");
    // Fills the same field as --ignore and is read later, so its list replaces the other one when
    // both are given.
    reader.read("-taboo", tabooAssemblies, tabooAssemblies);
    reader.read("-tree", treeFileName, treeFileName);
    reader.read("v", verbose, verbose);
    readSeed(reader, randomSeed);
    // The opposite strand of the same alignment is searched against itself as a second alignment.
    if (oppositeMode) {
        // Placed after the strand options, so --opposite overrides whatever they said. If no
        // second file was given, the first is used again, and stems with equal start and stop are
        // dropped. sameChrom was settled earlier, while the second name was still empty, and
        // therefore stays true in that case.
        strandMode = 1;
        strandMode2 = -1;
        if (maf2FileName.empty()) {
            maf2FileName = mafFileName;
            noSelf = true;
        }
    }
}

// Tests the fields after readOptions has derived them, and stops at the first value out of range.
// Later conversions lean on these limits, such as the cluster cutoff to an int and the minimum
// number of sequences to an unsigned type.
void ZentrikMain::checkValues() const {
    ERROR_IF(ambiguityMode < 1 || ambiguityMode > 3,
             "Ambiguity mode (option --ambiguity) must be 1, 2 or 3!");
    ERROR_IF(checkAntiNeighborMode < 0 || checkAntiNeighborMode > 2,
             "Anti-neighbor mode (option --anti) must be 0, 1 or 2!");
    // blockMin holds the first block minus one; a last block of 0 reads to the end.
    ERROR_IF(blockMax > 0 && blockMax <= blockMin,
             "Last block (option --block-max) must not lie before the first (option --block-min)!");
    // With --block-min2 3 the field holds 2, so --block-max2 2 is refused because 2 <= 2, while
    // --block-max2 3 is accepted and reads the third block alone.
    ERROR_IF(blockMax2 > 0 && blockMax2 <= blockMin2,
             "Last block (option --block-max2) must not lie before the first (option --block-min2)!");
    // Written so that a cutoff that is not a number is rejected as well.
    ERROR_IF(!(clusterCutoff >= 1.0), "Cluster cutoff (option --cluster) must be at least 1!");
    // The search takes the cutoff as an int.
    ERROR_IF(!(clusterCutoff <= INT_MAX),
             "Cluster cutoff (option --cluster) must be at most " << INT_MAX << "!");
    ERROR_IF(clusterFilterSizeMin < 1,
             "Minimum cluster size (option --cluster-min) must be at least 1!");
    ERROR_IF(resultsFilter != "progressive" && resultsFilter != "exact",
             "Results' filter (option --results-filter) must be progressive or exact!");
    ERROR_IF(corrDistMin < 0, "Minimum distance (option -d) must not be negative!");
    ERROR_IF(expandMax < 0, "Maximum expansion (option --expand-max) must not be negative!");
    ERROR_IF(!(assemblyPairFraction > 0.0 && assemblyPairFraction <= 1.0),
             "Assembly-pair-fraction (parameter -f) must be greater zero and smaller or equal one!");
    ERROR_IF(outIntervall < 0, "Output interval (option -i) must not be negative!");
    ERROR_IF(multi < 0, "Option --multi must not be negative!");
    ERROR_IF(flankLength < 0, "Flank length (option --pad) must not be negative!");
    ERROR_IF(seqMin < 1, "Minimum number of sequences (option -s) must be at least 1!");
    ERROR_IF(stemLengthMin < 1, "Minimum stem length (option --stem) must be at least 1!");
    ERROR_IF(stemPMax < 0.0, "Stem P-value cutoff (option --stem-p) must not be negative!");
    ERROR_IF(searchColumnMax < 0,
             "Maximum number of searched columns (option --search-max) must not be negative!");
    ERROR_IF(strandMode < -1 || strandMode > 1, "Strand (option --strand) must be 1, -1 or 0!");
    ERROR_IF(strandMode2 < -1 || strandMode2 > 1, "Strand (option --strand2) must be 1, -1 or 0!");
    ERROR_IF(verbose < 0, "Verbose level (option -v) must not be negative!");
    // The tree serves only the independent changes of the BEDPE output.
    ERROR_IF(!treeFileName.empty() && bedpeFileName.empty() && interactFileName.empty(),
             "Option --tree is used only with option --bedpe or --interact!");
    // So that a cutoff that is not a number is rejected as well.
    ERROR_IF(!(evalueMax >= 0.0), "E-value cutoff (option --evalue-max) must not be negative!");
}

// Printed when the file name is missing and on request. The text is kept by hand: an option added
// to readOptions does not show up here by itself.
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
        "--anti 0|1|2   : filter checking \"wrong\" diagonals not to be complemtary. 0: off; 2: most strict (default)",
        "-b FILTERFILE  : filter all input alignments by these regions. Must be in UCSC Genome Browser BED format.",
        "--basepairs 2|3|4 : at least this many different types of base pairs for each covarying alignment column pair.",
        "--bedpe FILENAME : output of the clusters in BEDPE format (tab-separated, 0-based starts, exclusive ends, one line per cluster, sorted), with the count of independent compensatory changes, the cluster score and the E-value of each.",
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
        "--evalue-max E : only clusters with E-value at most E go to --bedpe and --interact (the cluster table keeps all). Default: 1",
        "--expand-max VALUE : Maximum allowed length of consecutive sequence covariation. Default: 30",
        "-f FRACTION    : Determines fraction of possible hash tables that are actually generated. Values: (0,1]. Higher values mean faster search and more memory consumption. Default: 1.0",
        "-i INTERVALL   : User output in search step intervals of this size. ",
        "--ignore ASSEMBLY1,ASSEMBLY2,...  : list of genome assemblies that should be ignored during reading of alignment.",
        "--interact FILENAME : output of the clusters of --bedpe as a UCSC interact track (bed5+13, schema in docs/interact.as).",
        "-m 1|0         : Complement mode. If set to 1 (default), search for complementary columns, not matching ones.",
        "--noself       : filter out stems that have equal start and stop position",
        "-o OUTPUTFILE  : output of cluster intervals in UCSC BED file format.",
        "--opposite     : Combination mode: corresonds to --strand 1 --strand2 -1 --noself",
        "--pad N  : Adds flanking regions to red BED format filter intervals. Typical value: 200 for adding 200nt on both sides of each interval. Goes together with options -b, --b1, --b2",
        "--prune N       : If set, read at most this many sequences per alignment block.",
        "-r 1|0         : Reverse mode. If set to 1 (default), looking for stretches of reverse (complementary) columns.",
        "--require ASSEMBLY1,ASSEMBLY2,...  : list of genome assemblies that should be required during reading of alignment. All other genome assemblies are being ignored.",
        "--results-filter progressive|exact : filter of the found column pairs before the stems: progressive (default) or exact single linkage, which keeps a pair whose cluster of pairs within --cluster columns of each other holds at least --cluster-min pairs, two on one diagonal, whatever the order they are found in.",
        "-s SEQMIN      : minimum number of sequences for reading of MAF file. Default: 10",
        "--same-chrom    : force to assume that for two given MAF files, the reference genome is from the same chromosomes.",
        "--seed N       : start the random numbers of the shuffles (option --shuffle) with this seed, so that a run can be repeated. Default: drawn from the clock",
        "--stem 1|2|3|4  : minimum stem length.",
        "-t THREADS     : Maximum number of parallel threads (executable quilvenp). Value must be greater zero. ",
        "--taboo ASSEMBLY1,ASSEMBLY2,...  : Deprecated; use option --ignore instead. list of genome assemblies that should be ignored during reading of alignment.",
        "--tree FILENAME : phylogenetic tree of the assemblies (Newick) for the independent compensatory changes of --bedpe and --interact. Default: neighbour joining on the alignment's Jukes-Cantor distances.",
        "-v 0|1|2|3|4   : set verbose level (0:silent, 1: default)",
        "--help         : write this text and end (also -h)",
        "--version      : write the version and end (also -V)",
    };
    for (const char* line : LINES) os << line << std::endl;
}

// Answers -h and -V, and returns true when it has written something, so that the caller can end
// there. It has to be asked before parseCommandLine, which does not look up these options and
// would refuse them. The first match in the argument list decides, and every word is compared,
// including those that are values of other options.
bool ZentrikMain::writeRequestedInformation(int argc, char** argv, std::ostream& os) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            writeUsageMessage(os);
            return true;
        }
        if (word == "-V" || word == "--version") {
            os << "quilven " << QUILVEN_VERSION << std::endl;
            return true;
        }
    }
    return false;
}

// The set drops repeated names and sorts the rest: "mm9,hg18,mm9" split at commas gives hg18 and
// mm9.
std::set<std::string> ZentrikMain::tokenizeToSet(const std::string& text, std::string delimiters) {
    std::set<std::string> result;
    for (const std::string& token : getTokens(text, delimiters, false)) result.insert(token);
    return result;
}
