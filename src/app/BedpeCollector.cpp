// src/app/BedpeCollector.cpp
#include "app/BedpeCollector.h"

#include <algorithm>

#include "stems/PhyloTree.h"

BedpeCollector::BedpeCollector(const PhyloTree& tree, bool guPairs, const MAFAlignment& searched,
                               const Vec<Stem>& stems, const ZentrikMain::StemGeometry& geometry,
                               bool reverse, char strand1, char strand2,
                               const std::string& chrom1, const std::string& chrom2)
    : counter(tree, guPairs), searched(searched), stems(stems), geometry(geometry),
      reverse(reverse), writer(strand1, strand2),
      reference(searched.getAssemblyRows(searched.getRefAssembly())),
      directColumns(searched.size(), 0) {
    counter.setAlignment(searched);
    cluster.chrom1 = chrom1;
    cluster.chrom2 = chrom2;
    // The alignment's search writes messages at verbose 3: it finds every position then.
    if (searched.getVerbose() > 2 || searched.getRefAssembly().empty()) return;
    for (size_t b = 0; b < searched.size(); ++b) {
        const unsigned int row = reference.row[b];
        if (!reference.gapFree[b] || row >= searched[b].size()) continue;
        directColumns[b] = static_cast<int>(std::min<size_t>(
            searched[b].getLength(), searched[b].getSequences()[row].size()));
    }
}

void BedpeCollector::operator()(const InteractionClusterAnalyzer::TableCluster& table) {
    // One cluster object for the run: its strings and list keep their capacity.
    cluster.stems.clear();
    cluster.columnPairs = 0;
    cluster.longestStem = 0;
    // The table's regions are closed and 0-based: BEDPE ends are one past them.
    cluster.start1 = table.region1.getLower();
    cluster.end1 = table.region1.getUpper() + 1;
    cluster.start2 = table.region2.getLower();
    cluster.end2 = table.region2.getUpper() + 1;
    cluster.name = table.name;
    cluster.site = table.site;
    for (const Stem& piece : table.pieces) cluster.columnPairs += piece.getLength();
    for (unsigned int member : table.members) {
        const Stem& stem = stems[member];
        cluster.longestStem = std::max(cluster.longestStem, stem.getLength());
        cluster.stems.push_back({stem.getStart(), stem.getStop(), stem.getLength()});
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
        int columnI = 0, columnJ = 0;
        if (locate(stem.getStart() + k, blockI, columnI) && locate(partner, blockJ, columnJ))
            counter.addBlockColumnPair(blockI, columnI, blockJ, columnJ);
    }
}

bool BedpeCollector::inBlock(int position, int block) const {
    // The blocks are sorted by reference start and do not overlap: the block holds position
    // as the alignment's binary search finds it when it starts at or before position, the next
    // one starts after it, and no block before it starts at the same position.
    const size_t blocks = directColumns.size();
    if (block < 0 || static_cast<size_t>(block) >= blocks || directColumns[block] == 0)
        return false;
    const int start = reference.start[block];
    const bool last = static_cast<size_t>(block) + 1 == blocks;
    return start <= position && static_cast<long>(position) - start < directColumns[block] &&
           (last || reference.start[block + 1] > position) &&
           (start < position || block == 0 || reference.start[block - 1] < position);
}

bool BedpeCollector::locate(int position, int& block, int& column) const {
    if (!inBlock(position, block) && !inBlock(position, block + 1)) {
        const int id = searched.convertAssemblyPositionToColumnId(position, reference);
        if (id < 0) return false;
        searched.findAlignmentIdColumnId(id, &block, &column);
        return true;
    }
    if (!inBlock(position, block)) ++block;
    column = position - reference.start[block];
    return true;
}
