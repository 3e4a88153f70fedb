// bench/ShuffleBenchmark.cpp
// Reads a MAF file (plain or gzip) the way a run does and times the shuffles of the run's shuffle
// modes on it: shuffleVertical (mode 3) and dinucleotideShuffle(0.1, true) (mode 1).
//
//   shuffle_bench FILE [-a ASSEMBLY] [-s SEQMIN] [-m vertical|dinucleotide|both] [-n BLOCKS]
//
// The dinucleotide shuffle makes 2L x L column turns per block of length L. With -n it runs on
// the first BLOCKS blocks only and projects the time of the whole alignment from its rate of
// turns per second.
#include <chrono>
#include <ctime>
#include <iostream>
#include <string>

#include "align/MAFAlignment.h"
#include "regions/IntervallIntSet.h"
#include "util/InputFile.h"
#include "util/StringTools.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double cpuSecondsSince(std::clock_t start) {
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Column turns of the dinucleotide shuffle: 2L iterations over the L columns of every block.
double countTurns(const MAFAlignment& maf, std::size_t blocks) {
    double turns = 0.0;
    for (std::size_t b = 0; b < blocks && b < maf.size(); ++b) {
        const double length = static_cast<double>(maf[b].getLength());
        turns += 2.0 * length * length;
    }
    return turns;
}

void benchVertical(MAFAlignment& maf) {
    // The shuffle ends the process at the first block whose reference row is not row 0; such
    // an alignment is timed with the same per-block shuffle on all blocks instead.
    std::size_t firstOther = maf.size();
    for (std::size_t b = 0; b < maf.size() && firstOther == maf.size(); ++b)
        if (maf.getAssemblyRowId(static_cast<int>(b), maf.getRefAssembly()) != 0) firstOther = b;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    if (firstOther == maf.size()) {
        maf.shuffleVertical();
        std::cout << "shuffleVertical: " << secondsSince(start) << " s (cpu "
                  << cpuSecondsSince(cpuStart) << " s)" << std::endl;
        return;
    }
    for (SimpleSequenceAlignment& block : maf) block.randomShuffleColumnsGapPreserving(true);
    std::cout << "shuffleVertical would stop at block " << (firstOther + 1)
              << " (reference not the first row); the same column shuffle of every block: "
              << secondsSince(start) << " s (cpu " << cpuSecondsSince(cpuStart) << " s)"
              << std::endl;
}

void benchDinucleotide(MAFAlignment& maf, std::size_t blocks) {
    const double allTurns = countTurns(maf, maf.size());
    const std::size_t countBlocks = maf.size();
    if (blocks > 0 && blocks < maf.size()) maf.erase(maf.begin() + blocks, maf.end());
    const double turns = countTurns(maf, maf.size());
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    maf.dinucleotideShuffle(0.1, true);
    const double seconds = secondsSince(start), cpuSeconds = cpuSecondsSince(cpuStart);
    std::cout << "dinucleotideShuffle(0.1, true) on " << maf.size() << " blocks: " << seconds
              << " s (cpu " << cpuSeconds << " s) for " << turns << " column turns ("
              << 1e9 * cpuSeconds / turns << " cpu ns per turn)";
    if (turns < allTurns)
        std::cout << "; all " << countBlocks << " blocks (" << allTurns
                  << " turns) projected: " << allTurns * cpuSeconds / turns << " cpu s";
    std::cout << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Usage: shuffle_bench FILE [-a ASSEMBLY] [-s SEQMIN] "
                     "[-m vertical|dinucleotide|both] [-n BLOCKS]"
                  << std::endl;
        return 1;
    }
    const std::string path = argv[1];
    std::string reference, mode = "both";
    unsigned long seqMin = 10, blocks = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "-a") reference = argv[i + 1];
        else if (option == "-s") seqMin = ::stoul(argv[i + 1]);
        else if (option == "-m") mode = argv[i + 1];
        else if (option == "-n") blocks = ::stoul(argv[i + 1]);
        else {
            std::cerr << "Unknown option " << option << std::endl;
            return 1;
        }
    }
    InputFile in(path);
    if (!in.isOpen()) {
        std::cerr << "Cannot open " << path << std::endl;
        return 1;
    }
    MAFAlignment maf;
    maf.setVerbose(0);
    maf.setSeqMin(seqMin);
    maf.setRefAssembly(reference);
    const auto start = std::chrono::steady_clock::now();
    maf.read(in, BEDRegions(), 0, 0);
    std::cout << "file: " << path << "\nblocks: " << maf.size()
              << "  columns: " << maf.getTotalLength() << "  read: " << secondsSince(start) << " s"
              << std::endl;
    if (mode == "vertical" || mode == "both") benchVertical(maf);
    if (mode == "dinucleotide" || mode == "both") benchDinucleotide(maf, blocks);
    return 0;
}
