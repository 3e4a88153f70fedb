// src/stems/InteractionClusterAnalyzer.cpp
#include "stems/InteractionClusterAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

#include "align/MAFAlignment.h"
#include "stems/clusterAlgorithms.h"
#include "util/Error.h"
#include "util/ProgressBar.h"
#include "util/StringTools.h"

const char* const InteractionClusterAnalyzer::TABLE_HEADER =
    "# \"Id\"\"Chrom1\"\"Start1\"\"End1\"\"Strand1\"\"Chrom2\"\"Start2\"\"End2\"\"Site\"\"Dist\""
    "\"Name\"\"Covariations\"\"Edens\"\"Pstem\"\"Ecomb\"\"StemCount\"\"Stems\"";

namespace {

// "CHROM START END 0 " of a region (BED start, end exclusive; strand field 0).
void appendRegion(std::string& line, const std::string& chrom, const IntervallInt& region) {
    line += chrom;
    line += ' ';
    appendNumber(line, region.getLower());
    line += ' ';
    appendNumber(line, region.getUpper() + 1);
    line += " 0 ";
}

// One side of a cluster: its own region first, then the partner region, then the shared fields
// (scores: the three fixed scores as the table's stream formats them). A chromosome gives tens
// of millions of lines: each is put together in line and written in one piece.
void writeTableLine(std::ostream& os, std::string& line, const std::string& chrom,
                    const IntervallInt& region, const std::string& otherChrom,
                    const IntervallInt& otherRegion, const std::string& site, int side,
                    const std::string& name, const std::string& scores, const Vec<Stem>& stems,
                    const Vec<unsigned int>& cluster, const char* indexError) {
    line.clear();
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
    appendNumber(line, cluster.size());
    line += ' ';
    for (size_t k = 0; k < cluster.size(); ++k) {
        ERROR_IF(cluster[k] >= stems.size(), indexError);
        const Stem& stem = stems[cluster[k]];
        if (k > 0) line += ';';
        appendNumber(line, stem.getStart() + 1);
        line += ',';
        appendNumber(line, stem.getStop() + 1);
        line += ',';
        appendNumber(line, stem.getLength());
    }
    // No flush per line: each flush would be a system call.
    line += '\n';
    os.write(line.data(), static_cast<std::streamsize>(line.size()));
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
    const double gap = cutoff + 20.0;
    Vec<Vec<unsigned int> > groupsA;
    {
        Vec<double> x(stems.size());
        for (size_t i = 0; i < stems.size(); ++i) x[i] = stems[i].getStart();
        groupsA = singleLinkage1d(x, gap);
    }
    Vec<unsigned int> cluster;
    FlatClusters groupsC;
    ProgressBar progress("clustering", "stems", stems.size());
    unsigned long done = 0;
    for (Vec<unsigned int>& a : groupsA) {
        done += a.size();
        Vec<Vec<unsigned int> > groupsB;
        {
            // Freed before the group is clustered, as are the lists below once used.
            Vec<double> y(a.size());
            for (size_t k = 0; k < a.size(); ++k) y[k] = stems[a[k]].getStop();
            groupsB = singleLinkage1d(y, gap);
        }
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
                if (dropSingleBasePairs && cluster.size() == 1 &&
                    stems[cluster[0]].getLength() <= 1) {
                    continue;
                }
                visit(cluster);
            }
            Vec<unsigned int>().swap(members);
        }
        Vec<unsigned int>().swap(a);  // the group's indices are not needed again
        progress.update(done);
    }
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
    const ClusterVisitor* onCluster) {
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
    const int pieceLength = std::max(1, stemLengthMin);
    // Every cluster has Edens and Pstem 1, so these gates pass all clusters or none.
    const bool gatesPass = (eMax <= 0.0 || eMax >= 1.0) && stemPMax >= 1.0;
    const std::string namePrefix = chrom1 != chrom2 ? chrom1 + "_" : std::string();
    // Edens, Pstem and Ecomb of every cluster, in the table stream's format for doubles.
    std::string scores;
    {
        std::ostringstream format;
        format.copyfmt(table);
        format << 1.0 << " " << 1.0 << " " << -1.0;
        scores = format.str();
    }
    std::string line;
    // Each cluster is written as soon as it is found: a chromosome can give tens of millions.
    writeClusteringLine(clusterCutoff);
    forEachStemCluster(stems, clusterCutoff, true, [&](const Vec<unsigned int>& cluster) {
        const Vec<Stem> clusterStems = getSubset(stems, cluster);
        if (!stemInvariantsOk(clusterStems, reverseMode)) return;
        const Vec<Stem> pieces = expandStems(clusterStems, pieceLength, reverseMode);
        ERROR_IF(pieces.empty(),
                 "Internal error: this cluster of covarying columns does not contain any data!");
        const std::pair<IntervallInt, IntervallInt> dims = computeClusterDimensions(pieces);
        const IntervallInt& r1 = dims.first;
        const IntervallInt& r2 = dims.second;
        const std::string site = computeSiteClass(r1, r2, sameChrom);
        if (!gatesPass || table.fail() || table.bad()) return;
        if (pieces.size() < clusterSizeMin) {
            ++counts.tooFewPieces;
            return;
        }
        ++counts.written[site];
        const std::string name = namePrefix + chrom2 + "_" + itos(r1.getLower() + 1) + "_" +
                                 itos(r2.getUpper() + 1) + "_" +
                                 itos(r1.getUpper() - r1.getLower() + 1);
        if (onCluster != nullptr) (*onCluster)({cluster, pieces, r1, r2, site, name});
        writeTableLine(table, line, chrom1, r1, chrom2, r2, site, 1, name, scores, stems, cluster,
                       "Internal error in line 603 while clustering stems.");
        writeTableLine(table, line, chrom2, r2, chrom1, r1, site, 2, name, scores, stems, cluster,
                       "Internal error in line 618 while clustering stems.");
    });
    return counts;
}

bool InteractionClusterAnalyzer::stemInvariantsOk(const Vec<Stem>& stems, bool reverse) {
    std::map<long, long> lengthSums;
    for (const Stem& stem : stems) lengthSums[stem.getInvariant(reverse)] += stem.getLength();
    for (const auto& entry : lengthSums) {
        if (entry.second >= 1) return true;
    }
    return false;
}

Vec<Stem> InteractionClusterAnalyzer::expandStems(const Vec<Stem>& stems, int pieceLength,
                                                  bool reverse) {
    Vec<Stem> pieces;
    if (pieceLength < 1) pieceLength = 1;
    const int stopStep = reverse ? -1 : 1;
    for (const Stem& stem : stems) {
        const int s = stem.getStart();
        const int t = stem.getStop();
        const int length = stem.getLength();
        // A stem shorter than one piece stays whole rather than shifted before its start.
        const int c = std::max(1, length / pieceLength);
        for (int i = 1; i < c; ++i) {
            const int o = (i - 1) * pieceLength;
            pieces.push_back(Stem(s + o, t + stopStep * o, pieceLength));
        }
        const int o = (c - 1) * pieceLength;
        pieces.push_back(Stem(s + o, t + stopStep * o, length - o));
    }
    return pieces;
}

std::pair<IntervallInt, IntervallInt> InteractionClusterAnalyzer::computeClusterDimensions(
    const Vec<Stem>& stems) {
    ERROR_IF(stems.empty(),
             "Internal error: this cluster of covarying columns does not contain any data!");
    int lo1 = stems[0].getStart();
    int hi1 = stems[0].getStart() + stems[0].getLength() - 1;
    int lo2 = stems[0].getStop() - stems[0].getLength() + 1;
    int hi2 = stems[0].getStop();
    for (const Stem& stem : stems) {
        lo1 = std::min(lo1, stem.getStart());
        hi1 = std::max(hi1, stem.getStart() + stem.getLength() - 1);
        lo2 = std::min(lo2, stem.getStop() - stem.getLength() + 1);
        hi2 = std::max(hi2, stem.getStop());
    }
    return std::make_pair(IntervallInt(lo1, hi1), IntervallInt(lo2, hi2));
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
