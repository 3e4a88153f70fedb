// tools/SyntheticMaf.h
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

// A seeded synthetic genome alignment: species related by a simple tree, blocks of varied length
// and row count, some gaps, and planted compensatory helices whose two arms covary across the
// species and stay complementary. Columns are 0-based and laid end to end; the reference row has
// no gaps, so a column id of the read alignment equals the reference position minus refStart.
struct SyntheticMafOptions {
    uint64_t seed = 1;
    int species = 20;
    long columns = 100000;
    int helices = 12;
    int helixLength = 8;
    int blockLengthMin = 40;
    int blockLengthMax = 600;
    double edgeMutationRate = 0.012;  // per tree edge and column, before rate variation
    double gapRate = 0.004;           // chance that a gap run starts at a column of a non-reference row
    double guShare = 0.25;            // chance that one species pairs G-U at a helix base pair
    long refStart = 1000000;
};

// One planted helix: pair k joins column leftStart + k with column rightStart + length - 1 - k.
struct PlantedHelix {
    std::string siteClass;  // local (distance < 200), medium (200 - 5999) or far (>= 6000)
    long leftStart;
    long rightStart;
    int length;
    std::vector<bool> hasGU;  // per pair: some species shows a G-U pair there
};

// Names like those of a real vertebrate alignment, reference first; beyond the list: "speciesN".
std::vector<std::string> syntheticSpeciesNames(int count);

// One block: (species index, aligned text) per row, reference (species 0) first.
struct SyntheticBlock {
    std::vector<std::pair<int, std::string> > rows;
};

struct SyntheticAlignment {
    SyntheticMafOptions options;
    std::vector<std::string> species;  // names, reference first
    std::vector<SyntheticBlock> blocks;
    std::vector<PlantedHelix> helices;  // ascending leftStart
};

SyntheticAlignment makeSyntheticAlignment(const SyntheticMafOptions& options);

// The alignment as MAF text.
void writeSyntheticMaf(std::ostream& os, const SyntheticAlignment& alignment);

// Tab-separated table of the helices, one header line starting with "#".
void writePlantedHelices(std::ostream& os, const std::vector<PlantedHelix>& helices,
                         long refStart);
