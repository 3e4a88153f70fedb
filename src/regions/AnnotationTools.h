// src/regions/AnnotationTools.h
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "stems/Correlation.h"
#include "util/Vec.h"

// Counts, for each pair of regions of a BED-like file, the correlations that join the two regions.
class AnnotationTools {
public:
    // 0-based token positions of the two regions in a line; the fourth column is not read.
    uint64_t chrom1Col = 0;
    uint64_t start1Col = 1;
    uint64_t stop1Col = 2;
    uint64_t chrom2Col = 4;
    uint64_t start2Col = 5;
    uint64_t stop2Col = 6;

    // Copies comment lines, leaves out (and reports) lines too short to hold both regions, and
    // writes every other line followed by one blank and its count. Correlation positions are
    // 0-based reference positions; a region [start, end] is widened to the half-open window
    // [max(start - slack, 0), end + slack). chrom1 and chrom2 are the reference chromosomes of
    // the first and second alignment (equal with one alignment).
    void annotateRegions(std::istream& in, std::ostream& out, const Vec<Correlation>& correlations,
                         const std::string& chrom1, const std::string& chrom2, int slack) const;
};

// The file option --annotate-out names, or the input name + "_anno.bed" when it names none.
std::string annotationOutputName(const std::string& annotateFileName,
                                 const std::string& annotateOutFileName);

// Run hook of option --annotate: reads annotateFileName (plain or gzipped) and writes the
// annotated lines to annotateOutFileName (see annotationOutputName), which is set to the name
// used; the output replaces its target only when complete. The slack is clusterCutoff rounded up.
void annotateRegionsFromFiles(const std::string& annotateFileName,
                              std::string& annotateOutFileName,
                              const Vec<Correlation>& correlations, const std::string& chrom1,
                              const std::string& chrom2, double clusterCutoff, int verbose);
