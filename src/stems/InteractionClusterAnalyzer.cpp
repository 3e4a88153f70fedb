// src/stems/InteractionClusterAnalyzer.cpp
#include "stems/InteractionClusterAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <sstream>

#include "align/MAFAlignment.h"
#include "stems/clusterAlgorithms.h"
#include "util/Error.h"
#include "util/OrderedParallel.h"
#include "util/ProgressBar.h"
#include "util/StringTools.h"

const char* const InteractionClusterAnalyzer::TABLE_HEADER =
    "# \"Id\"\"Chrom1\"\"Start1\"\"End1\"\"Strand1\"\"Chrom2\"\"Start2\"\"End2\"\"Site\"\"Dist\""
    "\"Name\"\"Covariations\"\"Edens\"\"Pstem\"\"Ecomb\"\"StemCount\"\"Stems\"";

namespace {

// The stems of a cluster are read in place, through their indices: copies would cost an
// allocation per cluster, and a chromosome gives millions of clusters.
struct ClusterStems {
    const Vec<Stem>& stems;
    const unsigned int* index;  // nullptr: all of stems, in order
    size_t count;

    const Stem& operator[](size_t k) const { return stems[index != nullptr ? index[k] : k]; }
};

// True when some group of stems sharing getInvariant(reverse) has a total length of 1 or more.
// Where no length is negative, that is the case exactly when one stem is that long, and the sums
// per invariant are left out.
bool invariantsOk(const ClusterStems& stems, bool reverse) {
    bool negative = false;
    bool positive = false;
    for (size_t k = 0; k < stems.count; ++k) {
        negative = negative || stems[k].getLength() < 0;
        positive = positive || stems[k].getLength() >= 1;
    }
    if (!negative) return positive;
    std::map<long, long> lengthSums;
    for (size_t k = 0; k < stems.count; ++k)
        lengthSums[stems[k].getInvariant(reverse)] += stems[k].getLength();
    for (const auto& entry : lengthSums) {
        if (entry.second >= 1) return true;
    }
    return false;
}

// Calls visit(start, stop, length) for each piece of pieceLength (at least 1) base pairs of the
// stem, the last piece taking the rest; stopStep is -1 for regular stems, +1 for forward ones.
template <typename Visit>
void forEachPiece(const Stem& stem, int pieceLength, int stopStep, Visit visit) {
    const int s = stem.getStart();
    const int t = stem.getStop();
    const int length = stem.getLength();
    // A stem shorter than one piece stays whole rather than shifted before its start.
    const int c = std::max(1, length / pieceLength);
    for (int i = 1; i < c; ++i) {
        const int o = (i - 1) * pieceLength;
        visit(s + o, t + stopStep * o, pieceLength);
    }
    const int o = (c - 1) * pieceLength;
    visit(s + o, t + stopStep * o, length - o);
}

// The regions that pieces cover, grown one piece at a time, and their count.
struct PieceExtent {
    int lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
    size_t count = 0;

    void add(int start, int stop, int length) {
        const int first = start + length - 1;
        const int second = stop - length + 1;
        lo1 = count == 0 ? start : std::min(lo1, start);
        hi1 = count == 0 ? first : std::max(hi1, first);
        lo2 = count == 0 ? second : std::min(lo2, second);
        hi2 = count == 0 ? stop : std::max(hi2, stop);
        ++count;
    }
};

// "CHROM START END 0 " of a region (BED start, end exclusive; strand field 0).
void appendRegion(std::string& line, const std::string& chrom, const IntervallInt& region) {
    line += chrom;
    line += ' ';
    appendNumber(line, region.getLower());
    line += ' ';
    appendNumber(line, region.getUpper() + 1);
    line += " 0 ";
}

// The stem count and the stems of a cluster as its table lines end them (1-based start and
// stop, length), appended to text.
void appendStemList(std::string& text, const Vec<Stem>& stems, const Vec<unsigned int>& cluster,
                    const char* indexError) {
    appendNumber(text, cluster.size());
    text += ' ';
    for (size_t k = 0; k < cluster.size(); ++k) {
        ERROR_IF(cluster[k] >= stems.size(), indexError);
        const Stem& stem = stems[cluster[k]];
        if (k > 0) text += ';';
        appendNumber(text, stem.getStart() + 1);
        text += ',';
        appendNumber(text, stem.getStop() + 1);
        text += ',';
        appendNumber(text, stem.getLength());
    }
}

// One side of a cluster up to its stem list: its own region first, then the partner region,
// then the shared fields (scores: the three fixed scores as the table's stream formats them),
// appended to line. A chromosome gives tens of millions of lines: each cluster's two are put
// together in one string and written in one piece.
void appendLineStart(std::string& line, const std::string& chrom, const IntervallInt& region,
                     const std::string& otherChrom, const IntervallInt& otherRegion,
                     const std::string& site, int side, const std::string& name,
                     const std::string& scores) {
    appendRegion(line, chrom, region);
    appendRegion(line, otherChrom, otherRegion);
    line += site;
    line += ' ';
    appendNumber(line, side);
    line += ' ';
    line += name;
    line += side == 1 ? "_A" : "_B";
    line += " 0 0 ";
    line += scores;
    line += ' ';
}

// The groups of the split by starts: stems further apart than gap in starts cannot share a
// cluster. Lists of indices into stems, in clusterStemsFast's order.
Vec<Vec<unsigned int> > startGroups(const Vec<Stem>& stems, double gap) {
    Vec<int> x(stems.size());
    for (size_t i = 0; i < stems.size(); ++i) x[i] = stems[i].getStart();
    return singleLinkage1d(x, gap);
}

// Calls visit(cluster) for every cluster of the start group a, in the order clusterStemsFast
// lists them, and frees the group's lists on the way. Groups are independent of each other, so
// different groups can be clustered at the same time.
template <typename Visit>
void clusterStartGroup(const Vec<Stem>& stems, Vec<unsigned int>& a, double cutoff,
                       bool dropSingleBasePairs, Visit visit) {
    Vec<Vec<unsigned int> > groupsB;
    {
        // Freed before the group is clustered, as are the lists below once used.
        Vec<int> y(a.size());
        for (size_t k = 0; k < a.size(); ++k) y[k] = stems[a[k]].getStop();
        groupsB = singleLinkage1d(y, cutoff + 20.0);
    }
    Vec<unsigned int> cluster;
    FlatClusters groupsC;
    for (Vec<unsigned int>& members : groupsB) {
        for (unsigned int& m : members) m = a[m];  // positions in a become stem indices
        singleLinkageStems(stems, members, cutoff, groupsC);
        for (size_t c = 0; c < groupsC.size(); ++c) {
            cluster.clear();
            for (unsigned int k = groupsC.begin[c]; k < groupsC.begin[c + 1]; ++k) {
                const unsigned int index = members[groupsC.elements[k]];
                ERROR_IF(index >= stems.size(),
                         "Internal error lin line 169 while clustering stems!");
                cluster.push_back(index);
            }
            ERROR_IF(cluster.empty(), "Internal error in line 172 while clustering stems!");
            ERROR_IF(cluster[0] >= stems.size(),
                     "Internal error in line 173 while clustering stems!");
            if (dropSingleBasePairs && cluster.size() == 1 && stems[cluster[0]].getLength() <= 1) {
                continue;
            }
            visit(cluster);
        }
        Vec<unsigned int>().swap(members);
    }
    Vec<unsigned int>().swap(a);  // the group's indices are not needed again
}

// Calls visit(cluster) for every cluster of the stems, in the order clusterStemsFast lists
// them. Stems further apart than cutoff + 20 in starts (or in stops) cannot have end points
// closer than cutoff, so the two-dimensional clustering only runs inside such groups. On a dense
// chromosome one group can hold nearly every stem: groups are lists of indices (no copies of
// stems), the clustering inside a group finds neighbours through a grid, and the clusters are
// handed on one by one instead of being collected.
template <typename Visit>
void forEachStemCluster(const Vec<Stem>& stems, double cutoff, bool dropSingleBasePairs,
                        Visit visit) {
    Vec<Vec<unsigned int> > groupsA = startGroups(stems, cutoff + 20.0);
    ProgressBar progress("clustering", "stems", stems.size());
    unsigned long done = 0;
    for (Vec<unsigned int>& a : groupsA) {
        done += a.size();
        clusterStartGroup(stems, a, cutoff, dropSingleBasePairs, visit);
        progress.update(done);
    }
    progress.finish();
}

// A cluster made ready for the table: everything but the checks of the table stream and the
// counts, so that it can be made on any thread and written later in order.
struct TableEntry {
    Vec<unsigned int> members;  // kept for the visitor only, as are the pieces
    Vec<Stem> pieces;
    IntervallInt region1;
    IntervallInt region2;
    std::string site;
    std::string name;
    bool tooFewPieces = false;
    std::string lines;  // both table lines
};

// The settings of one table, and the two halves of putting a cluster into it: make() reads only
// the stems and may run on several threads at once; write() runs on the calling thread in
// cluster order.
struct ClusterTable {
    const Vec<Stem>& stems;
    std::ostream& table;
    const InteractionClusterAnalyzer::ClusterVisitor* onCluster;
    int pieceLength;
    bool reverseMode;
    bool sameChrom;
    bool gatesPass;
    unsigned long clusterSizeMin;
    std::string chrom1;
    std::string chrom2;
    std::string namePrefix;
    std::string scores;
    InteractionClusterAnalyzer::ClusterCounts counts;

    // False when the cluster gets no table entry at all.
    bool make(const Vec<unsigned int>& cluster, TableEntry& entry) const;
    void write(const TableEntry& entry);
};

bool ClusterTable::make(const Vec<unsigned int>& cluster, TableEntry& entry) const {
    const ClusterStems clusterStems{stems, cluster.data(), cluster.size()};
    if (!invariantsOk(clusterStems, reverseMode)) return false;
    // Only the visitor reads the pieces; the table needs no more than their extent and count.
    entry.pieces.clear();
    PieceExtent extent;
    for (size_t k = 0; k < clusterStems.count; ++k) {
        forEachPiece(clusterStems[k], pieceLength, reverseMode ? -1 : 1,
                     [&](int start, int stop, int length) {
                         extent.add(start, stop, length);
                         if (onCluster != nullptr) entry.pieces.push_back(Stem(start, stop, length));
                     });
    }
    ERROR_IF(extent.count == 0,
             "Internal error: this cluster of covarying columns does not contain any data!");
    const IntervallInt r1(extent.lo1, extent.hi1);
    const IntervallInt r2(extent.lo2, extent.hi2);
    entry.region1 = r1;
    entry.region2 = r2;
    entry.site = InteractionClusterAnalyzer::computeSiteClass(r1, r2, sameChrom);
    if (!gatesPass) return false;
    entry.tooFewPieces = extent.count < clusterSizeMin;
    entry.lines.clear();
    if (entry.tooFewPieces) return true;
    entry.name = namePrefix;
    entry.name += chrom2;
    entry.name += '_';
    appendNumber(entry.name, r1.getLower() + 1);
    entry.name += '_';
    appendNumber(entry.name, r2.getUpper() + 1);
    entry.name += '_';
    appendNumber(entry.name, r1.getUpper() - r1.getLower() + 1);
    appendLineStart(entry.lines, chrom1, r1, chrom2, r2, entry.site, 1, entry.name, scores);
    const size_t stemListFrom = entry.lines.size();
    appendStemList(entry.lines, stems, cluster,
                   "Internal error in line 603 while clustering stems.");
    const size_t stemListLength = entry.lines.size() - stemListFrom;
    entry.lines += '\n';
    appendLineStart(entry.lines, chrom2, r2, chrom1, r1, entry.site, 2, entry.name, scores);
    entry.lines.append(entry.lines, stemListFrom, stemListLength);  // both lines end alike
    entry.lines += '\n';
    if (onCluster != nullptr) entry.members = cluster;
    return true;
}

void ClusterTable::write(const TableEntry& entry) {
    if (table.fail() || table.bad()) return;
    if (entry.tooFewPieces) {
        ++counts.tooFewPieces;
        return;
    }
    ++counts.written[entry.site];
    if (onCluster != nullptr) {
        (*onCluster)({entry.members, entry.pieces, entry.region1, entry.region2, entry.site,
                      entry.name});
    }
    // No flush per cluster: each flush would be a system call.
    table.write(entry.lines.data(), static_cast<std::streamsize>(entry.lines.size()));
}

// At least this many stems go to a thread in one piece, so that the hand-over between threads
// costs little next to the clustering, even where most groups hold a single stem.
const size_t STEMS_PER_BATCH = 4096;
// Batches made ahead of the table per thread: enough to keep the threads busy while one large
// group is written, few enough that the waiting table lines stay a small part of the table.
const size_t BATCHES_AHEAD_PER_THREAD = 4;

// The clusters of the stems into the table, one cluster at a time.
void writeClusters(ClusterTable& out, double cutoff) {
    TableEntry entry;  // one for the run: its strings keep their capacity
    forEachStemCluster(out.stems, cutoff, true, [&](const Vec<unsigned int>& cluster) {
        if (out.make(cluster, entry)) out.write(entry);
    });
}

// A thread's table entries of one batch: the first used of them hold its clusters. The lists
// go back and forth between the threads and keep their entries, whose strings keep their room,
// so that a cluster costs no allocation once the lists have grown (a chromosome gives millions).
struct EntryBatch {
    Vec<TableEntry> entries;
    size_t used = 0;
};

class EntryLists {
public:
    Vec<TableEntry> take() {
        std::lock_guard<std::mutex> lock(mutex);
        if (free.empty()) return Vec<TableEntry>();
        Vec<TableEntry> list = std::move(free.back());
        free.pop_back();
        return list;
    }
    void give(Vec<TableEntry>&& list) {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(std::move(list));
    }

private:
    std::mutex mutex;
    Vec<Vec<TableEntry> > free;
};

// The same table and visits as writeClusters: batches of start groups are clustered on
// threadCount threads and written in group order on the calling thread.
void writeClustersOnThreads(ClusterTable& out, double cutoff, int threadCount) {
    Vec<Vec<unsigned int> > groups = startGroups(out.stems, cutoff + 20.0);
    Vec<size_t> batchBegin(1, 0);
    Vec<unsigned long> batchStems(1, 0);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (batchStems.back() >= STEMS_PER_BATCH) {
            batchBegin.push_back(g);
            batchStems.push_back(0);
        }
        batchStems.back() += groups[g].size();
    }
    batchBegin.push_back(groups.size());
    ProgressBar progress("clustering", "stems", out.stems.size());
    unsigned long done = 0;
    EntryLists lists;
    orderedParallel<EntryBatch>(
        batchStems.size(), threadCount, BATCHES_AHEAD_PER_THREAD * threadCount,
        [&](size_t b) {
            EntryBatch batch{lists.take(), 0};
            for (size_t g = batchBegin[b]; g < batchBegin[b + 1]; ++g) {
                // Each batch frees only its own groups' lists.
                clusterStartGroup(out.stems, groups[g], cutoff, true,
                                  [&](const Vec<unsigned int>& cluster) {
                                      if (batch.used == batch.entries.size())
                                          batch.entries.emplace_back();
                                      if (out.make(cluster, batch.entries[batch.used]))
                                          ++batch.used;
                                  });
            }
            return batch;
        },
        [&](size_t b, EntryBatch& batch) {
            for (size_t k = 0; k < batch.used; ++k) out.write(batch.entries[k]);
            lists.give(std::move(batch.entries));
            done += batchStems[b];
            progress.update(done);
        });
    progress.finish();
}

void writeClusteringLine(double cutoff) {
    std::cout << "# " << "Clustering stems (single-linkage, cutoff: " << cutoff << " )"
              << std::endl;
}

}  // namespace

InteractionClusterAnalyzer::~InteractionClusterAnalyzer() {}

Vec<Vec<unsigned int> > InteractionClusterAnalyzer::clusterStemsFast(const Vec<Stem>& stems,
                                                                     double cutoff,
                                                                     bool dropSingleBasePairs) {
    writeClusteringLine(cutoff);
    Vec<Vec<unsigned int> > result;
    forEachStemCluster(stems, cutoff, dropSingleBasePairs,
                       [&result](const Vec<unsigned int>& cluster) { result.push_back(cluster); });
    return result;
}

InteractionClusterAnalyzer::ClusterCounts InteractionClusterAnalyzer::analyzeClustersFast(
    std::ostream& log, std::ostream& table, const Vec<Stem>& stems, double clusterCutoff,
    double /*length1*/, double /*length2*/, bool sameChrom, double /*globalDensity*/, double eMax,
    double stemPMax, int stemLengthMin, unsigned long clusterSizeMin, int /*expandMax*/,
    bool /*complementMode*/, bool reverseMode, const MAFAlignment& maf1,
    const MAFAlignment& maf2, const std::map<std::string, unsigned long>& /*matchPairCountHash*/,
    const std::map<std::string, unsigned long>& /*assemblyLengths1*/,
    const std::map<std::string, unsigned long>& /*assemblyLengths2*/, bool /*constantMode*/,
    int multi, const std::map<std::string, double>& /*densities*/,
    const ClusterVisitor* onCluster, int threadCount) {
    ClusterCounts counts;
    if (multi == 0) return counts;
    const std::string& chrom1 = maf1.getRefAssemblyChrom();
    const std::string& chrom2 = maf2.size() > 0 ? maf2.getRefAssemblyChrom() : chrom1;
    if (stems.empty()) {
        log << "# " << "No stems found." << std::endl;
        return counts;
    }
    if (!table.fail() && !table.bad()) table << TABLE_HEADER << std::endl;
    // A piece length below 1 would cut nothing; such a minimum means "every base pair".
    // Every cluster has Edens and Pstem 1, so the gates pass all clusters or none.
    ClusterTable out{stems, table, onCluster, std::max(1, stemLengthMin), reverseMode, sameChrom,
                     (eMax <= 0.0 || eMax >= 1.0) && stemPMax >= 1.0, clusterSizeMin, chrom1,
                     chrom2, chrom1 != chrom2 ? chrom1 + "_" : std::string(), std::string(),
                     ClusterCounts()};
    {
        // Edens, Pstem and Ecomb of every cluster, in the table stream's format for doubles.
        std::ostringstream format;
        format.copyfmt(table);
        format << 1.0 << " " << 1.0 << " " << -1.0;
        out.scores = format.str();
    }
    writeClusteringLine(clusterCutoff);
    // One thread writes each cluster as soon as it is found: a chromosome can give tens of
    // millions, and one group can hold nearly every stem.
    if (threadCount <= 1)
        writeClusters(out, clusterCutoff);
    else
        writeClustersOnThreads(out, clusterCutoff, threadCount);
    return out.counts;
}

bool InteractionClusterAnalyzer::stemInvariantsOk(const Vec<Stem>& stems, bool reverse) {
    return invariantsOk(ClusterStems{stems, nullptr, stems.size()}, reverse);
}

Vec<Stem> InteractionClusterAnalyzer::expandStems(const Vec<Stem>& stems, int pieceLength,
                                                  bool reverse) {
    Vec<Stem> pieces;
    for (const Stem& stem : stems) {
        forEachPiece(stem, std::max(1, pieceLength), reverse ? -1 : 1,
                     [&pieces](int start, int stop, int length) {
                         pieces.push_back(Stem(start, stop, length));
                     });
    }
    return pieces;
}

std::pair<IntervallInt, IntervallInt> InteractionClusterAnalyzer::computeClusterDimensions(
    const Vec<Stem>& stems) {
    ERROR_IF(stems.empty(),
             "Internal error: this cluster of covarying columns does not contain any data!");
    PieceExtent extent;
    for (const Stem& stem : stems)
        extent.add(stem.getStart(), stem.getStop(), stem.getLength());
    return std::make_pair(IntervallInt(extent.lo1, extent.hi1),
                          IntervallInt(extent.lo2, extent.hi2));
}

std::string InteractionClusterAnalyzer::computeSiteClass(const IntervallInt& region1,
                                                         const IntervallInt& region2,
                                                         bool sameChrom) {
    if (!sameChrom) return "interchrom";
    if (region2.getUpper() >= region1.getLower() && region2.getLower() <= region1.getUpper()) {
        return "overlapping";
    }
    // Region 2 can come first (forward stems on a reversed strand): measure the real gap.
    const long gap = region2.getLower() > region1.getUpper()
                         ? static_cast<long>(region2.getLower()) - region1.getUpper()
                         : static_cast<long>(region1.getLower()) - region2.getUpper();
    if (gap <= 199) return "local";
    if (gap <= 5999) return "medium";
    return "far";
}

std::map<std::string, double> InteractionClusterAnalyzer::readDensities(std::istream& is) {
    std::map<std::string, double> densities;
    unsigned long count = 0;
    is >> count;
    ERROR_IF(is.fail(), "Error reading density input file!");
    std::string hash, density;
    for (unsigned long i = 0; i < count; ++i) {
        ERROR_IF(is.fail(), "Error reading density input file!");
        is >> hash >> density;
        ERROR_IF(is.fail(), "Error reading density input file!");
        densities.emplace(hash, ::stod(density));  // a repeated hash keeps its first density
    }
    return densities;
}
