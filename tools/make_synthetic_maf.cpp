// tools/make_synthetic_maf.cpp
// Writes a seeded synthetic MAF alignment with planted compensatory helices, and a side table
// of the helices, for tests, benchmarks and the bundled example.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "SyntheticMaf.h"
#include "util/StringTools.h"

namespace {

void usage() {
    std::cerr << "usage: make_synthetic_maf -o FILE [--seed N] [--species N] [--columns N]\n"
                 "       [--helices N] [--helix-length N] [--helix-out FILE]\n"
                 "  writes the alignment to FILE and the planted helices to FILE.helices.tsv\n"
                 "  (or --helix-out); defaults: seed 1, 20 species, 100000 columns, 12 helices\n"
                 "  of length 8\n";
}

}  // namespace

int main(int argc, char** argv) {
    SyntheticMafOptions options;
    std::string out, helixOut;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help is tested before the value check below, so it works as the last or only argument
        // and exits with 0.
        if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        }
        // Every option other than help takes a value, so a flag in last place is a usage error,
        // even an unknown one.
        if (i + 1 >= argc) {
            usage();
            return 1;
        }
        // Advancing i here consumes the value: with "--seed 7" at 1 and 2, the loop resumes at 3.
        // The value is taken as it stands, even if it starts with a dash, and a repeated option
        // keeps its last value.
        std::string value = argv[++i];
        if (arg == "-o" || arg == "--out") out = value;
        else if (arg == "--helix-out") helixOut = value;
        else if (arg == "--seed") options.seed = ::stoul(value);
        else if (arg == "--species") options.species = ::stoi(value);
        else if (arg == "--columns") options.columns = ::stol(value);
        else if (arg == "--helices") options.helices = ::stoi(value);
        else if (arg == "--helix-length") options.helixLength = ::stoi(value);
        else {
            std::cerr << "Unknown option: " << arg << "\n";
            usage();
            return 1;
        }
    }
    if (out.empty()) {
        usage();
        return 1;
    }
    // Checked once after parsing, so defaults and given values meet the same limits. Zero helices
    // is allowed and asks for an alignment with none planted.
    if (options.species < 3 || options.columns < 1 || options.helices < 0 ||
        options.helixLength < 2) {
        std::cerr << "Need at least 3 species, 1 column, 0 helices and a helix length of 2.\n";
        return 1;
    }
    // For example, "-o a.maf" alone gives "a.maf.helices.tsv".
    if (helixOut.empty()) helixOut = out + ".helices.tsv";
    // Opened before the alignment is generated, so an unwritable path fails early. Opening also
    // empties an existing file.
    std::ofstream maf(out);
    if (!maf) {
        std::cerr << "Cannot write " << out << "\n";
        return 1;
    }
    SyntheticAlignment alignment = makeSyntheticAlignment(options);
    writeSyntheticMaf(maf, alignment);
    // A reference into alignment, which must therefore outlive the uses below.
    const std::vector<PlantedHelix>& helices = alignment.helices;
    maf.close();
    std::ofstream side(helixOut);
    // On this failure the MAF file already written stays on disk.
    if (!side) {
        std::cerr << "Cannot write " << helixOut << "\n";
        return 1;
    }
    writePlantedHelices(side, helices, options.refStart);
    std::cout << "Wrote " << out << " (" << options.species << " species, " << options.columns
              << " columns) and " << helices.size() << " planted helices to " << helixOut
              << "\n";
    // Repeats the table on standard output with the same refStart as the side file, so the two
    // agree.
    writePlantedHelices(std::cout, helices, options.refStart);
    return 0;
}
