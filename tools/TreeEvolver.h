// tools/TreeEvolver.h
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// Seeded simulation of a genome alignment for scoring the search: sequences evolve down a tree
// with branch lengths under HKY with discrete gamma rate categories, deletions gap a clade,
// insertions add columns only a clade has, blocks miss species, and planted helices evolve as
// base pairs whose breaking changes are compensated on the same branch. Reference positions are
// 0-based; the reference row keeps every position, so reference position p is column p of the
// read alignment (insertion columns, gapped in the reference, are dropped by the reader).
struct EvolverOptions {
    uint64_t seed = 1;
    int species = 12;
    long length = 100000;           // reference positions
    double treeLength = 1.5;        // expected substitutions per site summed over all branches
    double kappa = 2.0;             // HKY transition / transversion rate ratio
    double baseFreq[4] = {0.3, 0.2, 0.2, 0.3};  // A C G T
    double gammaAlpha = 0.5;
    int gammaCategories = 4;
    double deletionRate = 0.02;     // deletion starts per site and substitution per site
    double insertionRate = 0.01;    // insertion events per site and substitution per site
    double missingChance = 0.08;    // chance that a block lacks a given non-reference species
    int blockLengthMin = 50;
    int blockLengthMax = 800;
    int helicesPer100kb = 10;
    int helixLengthMin = 4;
    int helixLengthMax = 12;
    double compensation = 0.8;      // chance that a pair-breaking change is compensated
    double guKeep = 0.2;            // chance that a change to a G-U pair is kept as it is
    long refStart = 1000000;
    std::string chrom = "chr1";
};

// What the search needs of a column pair and of a helix to be able to report it; the defaults
// are those of a default quilven run.
struct ReachOptions {
    int rowsMin = 10;         // -s, and the search's own minimum of non-gap rows per column
    int basepairs = 2;        // --basepairs
    int stem = 1;             // --stem
    int clusterMin = 2;       // --cluster-min
    double gapFractionMax = 0.2;
    double guFractionMax = 0.5;
};

// A tree with branch lengths, nodes parent-first (node 0 is the root).
struct EvolverTree {
    std::vector<int> parent;          // -1 for the root
    std::vector<double> branch;       // length of the branch above the node
    std::vector<int> species;         // leaf species index, -1 for inner nodes
    std::string newick(const std::vector<std::string>& names) const;
};

// One planted helix: pair k joins reference position left + k with right + length - 1 - k.
struct EvolvedHelix {
    long left;
    long right;
    int length;
    std::string siteClass;        // local (< 200 apart), medium (200 - 5999) or far
    std::vector<bool> reachable;  // per pair, by ReachOptions
    int longestRun = 0;           // longest run of neighbouring reachable pairs
    bool isReachable = false;
};

struct EvolvedAlignment {
    EvolverOptions options;
    std::vector<std::string> names;  // reference first
    EvolverTree tree;
    // Per species the text over reference positions ('-' for gaps and absent blocks).
    std::vector<std::string> rows;
    // Inserted columns after a reference position: one text per species, gaps outside the clade.
    std::map<long, std::vector<std::string> > insertions;
    std::vector<long> blockStarts;                      // reference position of every block
    // Per block and species: the block has a row for it (some letter in the block).
    std::vector<std::vector<bool> > present;
    std::vector<EvolvedHelix> helices;                  // ascending left
    long substitutions = 0;                             // events on all branches, background
};

// The gamma rate categories of mean 1: the mean of each of `categories` equal-probability
// slices of a gamma distribution with shape alpha.
std::vector<double> gammaCategoryRates(double alpha, int categories);

EvolvedAlignment evolveAlignment(const EvolverOptions& options);

// Marks the reachable pairs and helices of `alignment` for a search with `reach`.
void markReachable(EvolvedAlignment& alignment, const ReachOptions& reach);

void writeEvolvedMaf(std::ostream& os, const EvolvedAlignment& alignment);

// The truth table: a "#" comment with the reference length, a "#" header line, one helix a
// line with 0-based half-open arms and the pairs as 0-based left:right reference positions.
void writeHelixTruth(std::ostream& os, const EvolvedAlignment& alignment,
                     const ReachOptions& reach);
