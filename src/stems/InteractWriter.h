// src/stems/InteractWriter.h
#pragma once
#include <iosfwd>
#include <limits>

class BedpeWriter;

// The clusters of a finished BedpeWriter as a UCSC interact track (bed5+13, schema in
// docs/interact.as): score is the cluster score (0-1000), value -log10 of the E-value, exp
// "quilven", color 0 (the browser shades by score). A cluster within one chromosome is one line
// spanning both regions; one between two chromosomes is two lines, one on each, as the format
// asks. Lines are sorted by chrom and chromStart; starts are 0-based, ends exclusive.
class InteractWriter {
public:
    InteractWriter(char strand1, char strand2);
    // The lines of the clusters with E-value at most evalueMax.
    void write(std::ostream& os, const BedpeWriter& clusters,
               double evalueMax = std::numeric_limits<double>::infinity()) const;

private:
    char strand1;
    char strand2;
};
