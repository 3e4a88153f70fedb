// src/shuffle/SequenceAlignmentTools.h
#pragma once
#include <string>

#include "util/Vec.h"

class SequenceAlignment;  // used by reference only

// Shuffles of one alignment block that keep its dinucleotide content.
class SequenceAlignmentTools {
public:
    // Moves whole columns (each shuffled on its way when shuffleColumns is set) by random swaps,
    // keeping only swaps after which every dinucleotide frequency stays within normLimit of the
    // block's own before any change. Returns the number of accepted swaps over all iterations.
    static unsigned int dinucleotideShuffle(SequenceAlignment& alignment,
                                            const std::string& residues, double normLimit,
                                            unsigned int iterations, bool shuffleColumns);
    // Frequencies F[a][b] of residue a directly followed by residue b within a row, with a
    // pseudocount of 1 per cell, normalised to sum 1; a, b index residues, case-sensitive.
    static Vec<Vec<double> > computeDinucleotideFrequencies(const SequenceAlignment& alignment,
                                                            const std::string& residues);
};
