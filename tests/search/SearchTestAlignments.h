// tests/search/SearchTestAlignments.h
#pragma once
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
