// src/app/BedpeCollector.cpp
#include "app/BedpeCollector.h"

#include <algorithm>

#include "stems/PhyloTree.h"
#include "util/StringTools.h"

BedpeCollector::BedpeCollector(const PhyloTree& tree, bool guPairs, const MAFAlignment& searched,
                               const Vec<Stem>& stems, const ZentrikMain::StemGeometry& geometry,
                               bool reverse, char strand1, char strand2,
                               const std::string& chrom1, const std::string& chrom2)
    : counter(tree, guPairs), searched(searched), stems(stems), geometry(geometry),
      reverse(reverse), writer(strand1, strand2),
      reference(searched.getAssemblyRows(searched.getRefAssembly())) {
    counter.setAlignment(searched);
    cluster.chrom1 = chrom1;
    cluster.chrom2 = chrom2;
}

void BedpeCollector::operator()(const InteractionClusterAnalyzer::TableCluster& table) {
    // One cluster object for the run: its strings keep their capacity.
    cluster.stemList.clear();
    cluster.columnPairs = 0;
    cluster.longestStem = 0;
    // The table's regions are closed and 0-based: BEDPE ends are one past them.
    cluster.start1 = table.region1.getLower();
    cluster.end1 = table.region1.getUpper() + 1L;
    cluster.start2 = table.region2.getLower();
    cluster.end2 = table.region2.getUpper() + 1L;
    cluster.name = table.name;
    cluster.site = table.site;
    cluster.stemCount = static_cast<long>(table.members.size());
    for (const Stem& piece : table.pieces) cluster.columnPairs += piece.getLength();
    for (size_t k = 0; k < table.members.size(); ++k) {
        const Stem& stem = stems[table.members[k]];
        cluster.longestStem = std::max(cluster.longestStem, stem.getLength());
        if (k > 0) cluster.stemList += ';';
        appendNumber(cluster.stemList, stem.getStart() + 1);
        cluster.stemList += ',';
        appendNumber(cluster.stemList, stem.getStop() + 1);
        cluster.stemList += ',';
        appendNumber(cluster.stemList, stem.getLength());
        addPairs(stem);
    }
    cluster.independentChanges = counter.finishCluster();
    writer.add(cluster);
}

void BedpeCollector::addPairs(const Stem& clustered) {
    if (clustered.getStart() < 0 || clustered.getStop() < 0) return;  // no reference position
    const Stem stem = ZentrikMain::toSearchedPositions(clustered, geometry);
    for (int k = 0; k < stem.getLength(); ++k) {
        const int partner = reverse ? stem.getStop() - k : stem.getStop() + k;
        const int first = stem.getStart() + k;
        const int i = searched.convertAssemblyPositionToColumnId(first, reference);
        const int j = searched.convertAssemblyPositionToColumnId(partner, reference);
        if (i >= 0 && j >= 0) counter.addColumnPair(i, j);
    }
}
