// bench/ReadBenchmark.cpp
// Reads a MAF file (plain or gzip) the way a run does, up to the finished column index, and
// reports the throughput. Usage: read_bench FILE [-a ASSEMBLY] [-s SEQMIN] [-v LEVEL] [-b BED]
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "align/MAFAlignment.h"
#include "regions/IntervallIntSet.h"
#include "util/InputFile.h"
#include "util/StringTools.h"

// The reading is timed by wall clock and by CPU clock. The filter is loaded before the clocks
// start and the text is counted after they stop, so neither adds to the figures.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Usage: read_bench FILE [-a ASSEMBLY] [-s SEQMIN] [-v LEVEL] [-b BED]"
                  << std::endl;
        return 1;
    }
    const std::string path = argv[1];
    std::string reference, bedFile;
    unsigned long seqMin = 10;
    int verbose = 0;
    // Options come as pairs of name and value, so i steps by two, and the bound on i + 1 keeps the
    // value within argv.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "-a") reference = argv[i + 1];
        else if (option == "-s") seqMin = ::stoul(argv[i + 1]);
        else if (option == "-v") verbose = ::stoi(argv[i + 1]);
        else if (option == "-b") bedFile = argv[i + 1];
        else {
            std::cerr << "Unknown option " << option << std::endl;
            return 1;
        }
    }
    BEDRegions filter, unused;
    if (!bedFile.empty()) readFilterRegions(filter, unused, bedFile, "", reference, 0, verbose);

    // Both clocks start before the file is opened, so opening it counts as part of the reading.
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    InputFile in(path);
    if (!in.isOpen()) {
        std::cerr << "Cannot open " << path << std::endl;
        return 1;
    }
    MAFAlignment maf;
    maf.setVerbose(verbose);
    maf.setSeqMin(seqMin);
    maf.setRefAssembly(reference);
    maf.read(in, filter, 0, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    // Text bytes read: a plain file's size, or the inflated size of a gzip file.
    unsigned long long bytes = 0;
    if (in.isCompressed()) {
        // The first stream has already been used by the reader, so a second one inflates the file
        // again just to count its bytes.
        InputFile again(path);
        static char chunk[1 << 20];
        // The last chunk is usually short and makes read test false, yet gcount still holds its
        // bytes; the loop ends once a read delivers none.
        while (again.read(chunk, sizeof(chunk)) || again.gcount() > 0)
            bytes += static_cast<unsigned long long>(again.gcount());
    } else {
        // Opening at the end lets tellg give the file size without reading the data.
        std::ifstream plain(path, std::ios::binary | std::ios::ate);
        bytes = static_cast<unsigned long long>(plain.tellg());
    }
    // Throughput is text bytes over wall time, with 1e6 bytes to the megabyte: 250000000 bytes in
    // 2 s give 125 MB/s.
    std::cout << "file: " << path << (in.isCompressed() ? " (gzip)" : " (plain)") << "\n"
              << "blocks: " << maf.size() << "  columns: " << maf.getTotalLength()
              << "  stored characters: " << maf.computeCharacterCount() << "\n"
              << "text bytes: " << bytes << "  wall time: " << seconds << " s  cpu time: " << cpuSeconds
              << " s  throughput: "
              << (bytes / 1e6) / seconds << " MB/s" << std::endl;
    return 0;
}
