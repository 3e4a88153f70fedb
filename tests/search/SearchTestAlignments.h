// tests/search/SearchTestAlignments.h
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SyntheticMaf.h"
#include "align/MAFAlignment.h"

// Small genome alignments built in code for the search tests: blocks laid end to end, each
// given column by column (one character per row, top to bottom), reference rows gap-free.
struct TestBlock {
    std::vector<std::string> assemblies;  // row names, in row order
    std::vector<std::string> columns;     // each one character per row
};

// Rows given as texts: one (assembly names, row texts) pair per block.
typedef std::pair<std::vector<std::string>, std::vector<std::string> > TestRows;

inline void buildTestAlignmentFromRows(MAFAlignment& maf, const std::vector<TestRows>& blocks,
                                       const std::string& reference = "hg18") {
    maf.clear();
    maf.setRefAssembly(reference);
    maf.setVerbose(0);
    int start = 0;
    for (const TestRows& block : blocks) {
        SimpleSequenceAlignment alignment;
        for (size_t r = 0; r < block.first.size(); ++r)
            alignment.addSequence(block.second[r], block.first[r] + " " + std::to_string(start));
        alignment.setReferenceSequenceStartCol(static_cast<unsigned long>(start));
        start += static_cast<int>(alignment.getLength());
        maf.push_back(std::move(alignment));
    }
    maf.updateTotalLength();
    maf.updateColumnIds();
    maf.updateAssemblyRowIdMaps();
    maf.updateChromStarts();
}

inline void buildTestAlignment(MAFAlignment& maf, const std::vector<TestBlock>& blocks,
                               const std::string& reference = "hg18") {
    std::vector<TestRows> rows;
    for (const TestBlock& block : blocks) {
        std::vector<std::string> texts(block.assemblies.size());
        for (const std::string& column : block.columns)
            for (size_t r = 0; r < texts.size(); ++r) texts[r] += column[r];
        rows.push_back(TestRows(block.assemblies, texts));
    }
    buildTestAlignmentFromRows(maf, rows, reference);
}

inline std::set<std::string> testAssemblies(const std::vector<TestBlock>& blocks) {
    std::set<std::string> names;
    for (const TestBlock& block : blocks) names.insert(block.assemblies.begin(), block.assemblies.end());
    return names;
}

// The blocks of a synthetic alignment as rows for buildTestAlignmentFromRows; names receives
// every species that has a row.
inline std::vector<TestRows> syntheticRows(const SyntheticAlignment& synthetic,
                                           std::set<std::string>& names) {
    std::vector<TestRows> rows;
    for (const SyntheticBlock& block : synthetic.blocks) {
        TestRows r;
        for (const std::pair<int, std::string>& row : block.rows) {
            r.first.push_back(synthetic.species[row.first]);
            r.second.push_back(row.second);
            names.insert(synthetic.species[row.first]);
        }
        rows.push_back(r);
    }
    return rows;
}

// A small synthetic alignment: the generator's defaults but for these settings.
inline SyntheticAlignment smallSyntheticAlignment(uint64_t seed, int species, long columns,
                                                  int helices, int helixLength) {
    SyntheticMafOptions options;
    options.seed = seed;
    options.species = species;
    options.columns = columns;
    options.helices = helices;
    options.helixLength = helixLength;
    return makeSyntheticAlignment(options);
}

// Deterministic pseudo-random letters, the same on every platform.
struct Lcg {
    uint64_t state;
    int next(int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
    }
};

// Blocks of the given layouts in turn, block b with columnsOf(b) columns drawn from three letter
// patterns per assembly and their complements, so that pairs and neighbouring pairs are common;
// one letter in changeOneIn is drawn anew (a gap too where gaps is set, but for the reference).
template <typename ColumnsOf>
inline std::vector<TestBlock> patternBlocks(Lcg& rng, const std::vector<std::string>& names,
                                     const std::vector<std::vector<std::string> >& layouts,
                                     int blockCount, ColumnsOf columnsOf, int changeOneIn,
                                     bool gaps) {
    std::map<std::string, std::string> patterns;
    for (const std::string& name : names)
        for (int k = 0; k < 3; ++k) patterns[name] += "ACGT"[rng.next(4)];
    std::vector<TestBlock> blocks;
    for (int b = 0; b < blockCount; ++b) {
        TestBlock block{layouts[b % layouts.size()], {}};
        for (int c = 0; c < columnsOf(b); ++c) {
            const int k = rng.next(3);
            const bool complement = rng.next(2) == 0;
            std::string column;
            for (const std::string& name : block.assemblies) {
                char x = patterns[name][k];
                if (complement) x = NucleotideTools::dnaComplement(std::string(1, x))[0];
                if (rng.next(changeOneIn) == 0)
                    x = gaps && name != names[0] ? "ACGT-"[rng.next(5)] : "ACGT"[rng.next(4)];
                column += x;
            }
            block.columns.push_back(column);
        }
        blocks.push_back(block);
    }
    return blocks;
}
