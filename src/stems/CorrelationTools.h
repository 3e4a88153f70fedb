// src/stems/CorrelationTools.h
#pragma once
#include "stems/Correlation.h"
#include "stems/Stem.h"
#include "util/Vec.h"

// Groups covarying column pairs into stems. Both conversions return the stems in the order in
// which their outermost correlations appear in the input; the order of the two indices inside a
// correlation does not matter.
class CorrelationTools {
public:
    // Regular stems: runs (start + k, stop - k). A correlation closer than distanceMin
    // (when distanceMin >= 1) starts no stem but may extend one; stems shorter than lengthMin
    // are dropped. The energy is the largest score along the stem.
    static Vec<Stem> convertCorrelationsToStems(const Vec<Correlation>& correlations,
                                                int distanceMin, int lengthMin);
    // Forward stems: runs (start + k, stop + k); otherwise as above.
    static Vec<Stem> convertCorrelationsToForwardStems(const Vec<Correlation>& correlations,
                                                       int distanceMin, int lengthMin);
    // The same, emptying correlations once they are read: a chromosome's correlations take
    // gigabytes, and the stems made from them need the room.
    static Vec<Stem> convertCorrelationsToStems(Vec<Correlation>&& correlations, int distanceMin,
                                                int lengthMin);
    static Vec<Stem> convertCorrelationsToForwardStems(Vec<Correlation>&& correlations,
                                                       int distanceMin, int lengthMin);
    // The same for pairs of score 0, emptying pairs: their memory becomes the conversion's.
    static Vec<Stem> convertPairsToStems(ColumnPairs&& pairs, int distanceMin, int lengthMin);
    static Vec<Stem> convertPairsToForwardStems(ColumnPairs&& pairs, int distanceMin,
                                                int lengthMin);
};
