// tools/evolve_maf.cpp
// Writes a seeded alignment evolved down a tree with planted helices, the truth table of the
// helices (with what a search with the given options can reach) and the tree, for scoring
// quilven's clusters with score_clusters.py.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "TreeEvolver.h"
#include "util/StringTools.h"

namespace {

// Command-line front end that simulates one alignment and writes the MAF, the helix table and the
// tree. main reads the options in name and value pairs, checks the basic limits, evolves the
// alignment and marks reachable helices before any table is written. setOption fills the
// simulation and reach settings, while main handles the file names itself. A failed write ends the
// run with status 1, and files written before it stay in place.
void usage() {
    std::cerr
        << "usage: evolve_maf -o FILE.maf [--seed N] [--species N] [--length N]\n"
           "       [--tree-length X] [--helices-per-100kb N] [--compensation X] [--missing X]\n"
           "       [--reach-rows N] [--reach-basepairs N] [--reach-stem N]\n"
           "       [--reach-cluster-min N] [--truth FILE] [--tree-out FILE]\n"
           "  writes FILE.maf, the helices to FILE.maf.truth.tsv and the tree (Newick) to\n"
           "  FILE.maf.nwk; defaults: seed 1, 12 species, 100000 positions, tree length 1.5\n"
           "  substitutions per site, 10 helices per 100 kb, reach options of a default run\n";
}

// Returns false for a name it does not know, leaving both structures unchanged, so that main can
// report it.
bool setOption(const std::string& arg, const std::string& value, EvolverOptions& o,
               ReachOptions& reach) {
    if (arg == "--seed") o.seed = ::stoul(value);
    else if (arg == "--species") o.species = ::stoi(value);
    else if (arg == "--length") o.length = ::stol(value);
    else if (arg == "--tree-length") o.treeLength = ::stod(value);
    else if (arg == "--helices-per-100kb") o.helicesPer100kb = ::stoi(value);
    else if (arg == "--compensation") o.compensation = ::stod(value);
    else if (arg == "--missing") o.missingChance = ::stod(value);
    else if (arg == "--reach-rows") reach.rowsMin = ::stoi(value);
    else if (arg == "--reach-basepairs") reach.basepairs = ::stoi(value);
    else if (arg == "--reach-stem") reach.stem = ::stoi(value);
    else if (arg == "--reach-cluster-min") reach.clusterMin = ::stoi(value);
    else return false;
    return true;
}

bool writeFile(const std::string& name, const std::string& what) {
    std::ofstream os(name);
    os << what;
    // Closing before the test flushes the buffer, so a late write error is caught along with a
    // failure to open.
    os.close();
    if (!os) std::cerr << "Cannot write " << name << "\n";
    return static_cast<bool>(os);
}

}  // namespace

int main(int argc, char** argv) {
    EvolverOptions options;
    ReachOptions reach;
    std::string out, truth, treeOut;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Apart from help, each option takes a value, so a last argument standing alone shows the
        // usage and exits with 1; help exits with 0.
        if (arg == "-h" || arg == "--help" || i + 1 >= argc) {
            usage();
            return arg == "-h" || arg == "--help" ? 0 : 1;
        }
        const std::string value = argv[++i];
        if (arg == "-o") out = value;
        else if (arg == "--truth") truth = value;
        else if (arg == "--tree-out") treeOut = value;
        else if (!setOption(arg, value, options, reach)) {
            std::cerr << "Unknown option: " << arg << "\n";
            usage();
            return 1;
        }
    }
    // Checked before the simulation, which divides by the summed branch lengths and needs room to
    // place helices.
    if (out.empty() || options.species < 3 || options.length < 1000 || options.treeLength < 0) {
        std::cerr << "Need -o, at least 3 species, 1000 positions and a tree length of 0 or more.\n";
        return 1;
    }
    EvolvedAlignment alignment = evolveAlignment(options);
    // Must come before the table and the final count, which both read the marks.
    markReachable(alignment, reach);
    std::ofstream maf(out);
    writeEvolvedMaf(maf, alignment);
    // Closed explicitly so that the check below covers the final flush.
    maf.close();
    if (!maf) {
        std::cerr << "Cannot write " << out << "\n";
        return 1;
    }
    std::ostringstream table;
    writeHelixTruth(table, alignment, reach);
    // An empty name selects the default built from the MAF name. The tree is not attempted if the
    // table could not be written.
    if (!writeFile(truth.empty() ? out + ".truth.tsv" : truth, table.str()) ||
        !writeFile(treeOut.empty() ? out + ".nwk" : treeOut,
                   alignment.tree.newick(alignment.names) + "\n"))
        return 1;
    long reachable = 0;
    for (const EvolvedHelix& h : alignment.helices) reachable += h.isReachable;
    std::cout << "Wrote " << out << ": " << alignment.helices.size() << " helices, " << reachable
              << " reachable\n";
    return 0;
}
