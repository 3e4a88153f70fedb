// src/app/BedpeCollector.h
#pragma once
#include <string>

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

    void addPairs(const Stem& clustered);
};
