// src/align/MAFAlignmentTools.h
#pragma once
#include <iosfwd>

class MAFAlignment;  // used by reference only

// Column-pair helpers over a whole genome alignment; columns are column ids.
class MAFAlignmentTools {
public:
    // The two columns restricted to the assemblies their blocks share: slice 1, blank, slice 2,
    // then blank and name of each common assembly in name order; no line end.
    static void writeCommonColumnPair(std::ostream& os, const MAFAlignment& maf, int col1,
                                      int col2);
    // Whether the columns can pair in every shared assembly: Watson-Crick or G-U pairs, at most
    // guFractionMax G-U and gapFractionMax gap positions (N counts as a gap), at least
    // basepairTypeMin distinct pair types. complementFirst complements column i first, turning
    // the test into one for equal columns. The plain reference form of the search's own test.
    static bool isColumnPairAlmostComplementary(const MAFAlignment& maf, int i, int j,
                                                double guFractionMax, double gapFractionMax,
                                                bool complementFirst,
                                                unsigned long basepairTypeMin);
};
