// src/app/BedpeCollector.h
#pragma once
#include <string>
#include <vector>

#include "align/MAFAlignment.h"
#include "app/ZentrikMain.h"
#include "stems/BedpeWriter.h"
#include "stems/CompensatoryChangeCounter.h"
#include "stems/InteractionClusterAnalyzer.h"
#include "stems/Stem.h"
#include "util/Vec.h"

class PhyloTree;

// Gathers the BEDPE lines of the clusters as the table step finds them, with the independent
// changes of each counted on the searched alignment.
class BedpeCollector {
public:
    BedpeCollector(const PhyloTree& tree, bool guPairs, const MAFAlignment& searched,
                   const Vec<Stem>& stems, const ZentrikMain::StemGeometry& geometry,
                   bool reverse, char strand1, char strand2, const std::string& chrom1,
                   const std::string& chrom2);

    void operator()(const InteractionClusterAnalyzer::TableCluster& table);

    BedpeWriter& getWriter() { return writer; }

private:
    CompensatoryChangeCounter counter;
    const MAFAlignment& searched;
    const Vec<Stem>& stems;
    const ZentrikMain::StemGeometry geometry;
    const bool reverse;
    BedpeWriter writer;
    BedpeWriter::Cluster cluster;
    const MAFAlignment::AssemblyRows reference;
    // Per block, how many of its columns follow from the reference start (the reference row
    // gap-free), 0 where the block must be searched the alignment's way.
    std::vector<int> directColumns;
    // The blocks of the last positions on either side: a stem's positions step by one and the
    // stems of a cluster lie close together, so most positions fall in the same block again.
    int blockI = -1;
    int blockJ = -1;

    void addPairs(const Stem& clustered);
    // The block of reference position and the position's 0-based column in it, as
    // MAFAlignment::convertAssemblyPositionToColumnId finds it; false where that gives none.
    bool locate(int position, int& block, int& column) const;
    bool inBlock(int position, int block) const;
};
