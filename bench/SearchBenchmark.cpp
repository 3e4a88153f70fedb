// bench/SearchBenchmark.cpp
// Times the building of the search tables and the column-pair search on the real alignments of
// ../shared/data and on a seeded synthetic alignment with planted helices, with the settings the
// run pipeline uses by default. Each input runs in a child process of its own, so that the peak
// memory reported (VmHWM) belongs to that input alone.
//
//   search_bench [--data DIR] [--only NAME] [--columns N] [--species N] [--seed N]
//                [--helices N] [--ambiguity 1|2] [--list]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "SyntheticMaf.h"
#include "align/MAFAlignment.h"
#include "index/MAFSearchTables3.h"
#include "search/HashCorrelationFinder3.h"
#include "util/InputFile.h"
#include "util/StringTools.h"

namespace {

// One row of the input table in main. An empty path makes runInput generate the alignment instead
// of looking in the data folder.
struct Input {
    std::string name;
    std::string path;  // relative to the data folder; empty for the synthetic alignment
    std::string reference;
    // Goes both to the reader (setSeqMin) and to the finder (setNonGapMin), so the two steps work
    // with the same threshold.
    unsigned long seqMin;
};

// Command line values and their defaults. The fields columns, species, seed and helices shape the
// synthetic alignment alone, while ambiguity applies to every input.
struct Settings {
    std::string data = std::string(QUILVEN_SOURCE_DIR) + "/../shared/data";
    // Empty means that all inputs run, each in its own child.
    std::string only;
    long columns = 1000000;
    int species = 20;
    unsigned long seed = 1;
    int helices = 30;
    int ambiguity = 1;
};

// The earlier point goes first; swapped arguments would give a negative time.
double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Peak resident memory of this process in kB.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // For a line such as "VmHWM:   51200 kB", atol starts behind the six characters of the label,
    // skips the blanks and stops before the unit, which gives 51200. If no such line is found, or
    // the file cannot be opened, the result is -1.
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Takes one input through reading, table building, search and the result filter, then prints the
// figures of each stage. The time points t0 to t4 and the CPU readings beside them mark the
// borders between stages. An input that cannot be opened is reported and still returns 0, so main
// does not list it as failed.
int runInput(const Input& input, const Settings& settings) {
    std::cout.setf(std::ios::fixed);
    std::cout << std::setprecision(2);
    MAFAlignment maf;
    maf.setVerbose(0);
    maf.setRefAssembly(input.reference);
    maf.setSeqMin(input.seqMin);
    SyntheticAlignment synthetic;
    std::string path = settings.data + "/" + input.path;
    auto t0 = std::chrono::steady_clock::now();
    if (input.path.empty()) {
        SyntheticMafOptions options;
        options.seed = settings.seed;
        options.species = settings.species;
        options.columns = settings.columns;
        options.helices = settings.helices;
        synthetic = makeSyntheticAlignment(options);
        // The process id keeps benchmarks that run at the same time from writing to one file. The
        // stream goes out of scope with this block, so the text is fully written before the reader
        // opens it.
        path = "/tmp/quilven_search_bench_" + std::to_string(getpid()) + ".maf";
        std::ofstream out(path);
        writeSyntheticMaf(out, synthetic);
    }
    auto t1 = std::chrono::steady_clock::now();
    {
        // The inner scope closes the input before the temporary file is removed.
        InputFile in(path);
        if (!in.isOpen()) {
            std::cout << input.name << ": cannot open " << path << " (skipped)\n";
            return 0;
        }
        std::streambuf* saved = std::cout.rdbuf(nullptr);  // the reader's progress lines
        maf.read(in);
        std::cout.rdbuf(saved);
        std::cout.clear();  // writing without a buffer set the bad bit
    }
    if (input.path.empty()) std::remove(path.c_str());
    auto t2 = std::chrono::steady_clock::now();

    // CPU readings start here, after the reading stage, which is reported in wall time only.
    const std::clock_t cpu2 = std::clock();
    MAFSearchTables3 tables;
    tables.setAmbiguityMode(settings.ambiguity);
    tables.setMAF(&maf);
    tables.setAssemblyPairFraction(1.0);
    tables.setVerbose(0);
    tables.run(maf.getRefAssembly());
    auto t3 = std::chrono::steady_clock::now();
    const std::clock_t cpu3 = std::clock();

    const int length = maf.getTotalLength();
    ResultBins bins(length);
    // The finder gets the addresses of maf, tables and bins. They are declared before it and so
    // are destroyed after it.
    HashCorrelationFinder3 finder(&maf, &tables, &bins);
    finder.setBasepairTypeMin(2);
    finder.setClusterCutoffAndInit(40);
    finder.setCheckAntiNeighborMode(0);
    finder.setClusterFilterActive(false);
    finder.setClusterFilterSizeMin(2);
    finder.setComplementMode(true);
    finder.setCorrDistMin(3);
    finder.setNonGapMin(input.seqMin);
    finder.setOutIntervall(0);
    finder.setSearchColumnMax(100000);
    finder.setStemLengthMin(1);
    finder.setReverseMode(true);
    finder.setVerbose(0);
    // A single range covers all columns of the alignment; the stored pairs are then read back from
    // bins.
    finder.run(ser_blocked_range<int>(0, length));
    auto t4 = std::chrono::steady_clock::now();
    const std::clock_t cpu4 = std::clock();

    unsigned long pairs = 0;
    for (size_t i = 0; i < bins.size(); ++i) pairs += bins.count(i);
    // The working cluster filter of the results: every stored pair passes through it.
    const std::clock_t cpu5 = std::clock();
    // Despite its name, quiet holds the real output buffer, which has to be put back before the
    // report is printed.
    std::streambuf* quiet = std::cout.rdbuf(nullptr);  // its count line
    const size_t correlations = finder.getResults().size();
    std::cout.rdbuf(quiet);
    std::cout.clear();
    const double resultSeconds = static_cast<double>(std::clock() - cpu5) / CLOCKS_PER_SEC;
    // CPU seconds: on a shared machine the wall clock says more about the neighbours.
    const double tableSeconds = static_cast<double>(cpu3 - cpu2) / CLOCKS_PER_SEC;
    const double searchSeconds = static_cast<double>(cpu4 - cpu3) / CLOCKS_PER_SEC;
    unsigned long storedIds = 0;
    // Each entry maps to a list of column ids; their sum is the divisor of the bytes per id
    // printed below.
    for (const auto& entry : tables.getPositionHash()) storedIds += entry.second.size();
    std::cout << "== " << input.name << " (-a " << maf.getRefAssembly() << " -s " << input.seqMin
              << " --ambiguity " << settings.ambiguity << ")\n"
              << "  blocks " << maf.size() << ", columns " << length << ", assemblies "
              << maf.getAssemblies().size() << "\n";
    if (input.path.empty())
        std::cout << "  generating and writing the MAF: " << seconds(t0, t1) << " s\n";
    // The ratios are guarded against a zero divisor, since the tables can be empty and a short
    // search can take less than one clock tick; they then print 0. As an example, 1000000 columns
    // searched in 4 s give 250000 columns/s.
    std::cout << "  reading: " << seconds(t1, t2) << " s\n"
              << "  tables: " << tables.getPositionHash().size() << " sets, "
              << storedIds << " column ids in " << tables.computeTableBytes() << " bytes ("
              << (storedIds > 0 ? static_cast<double>(tables.computeTableBytes()) / storedIds : 0)
              << " per id), built in " << tableSeconds << " s CPU (" << seconds(t2, t3)
              << " s wall)\n"
              << "  search: " << searchSeconds << " s CPU (" << seconds(t3, t4) << " s wall), "
              << (searchSeconds > 0 ? length / searchSeconds : 0) << " columns/s, "
              << finder.getCandidateTestCount() << " candidate tests ("
              << (searchSeconds > 0 ? finder.getCandidateTestCount() / searchSeconds : 0)
              << " /s), match count " << finder.getMatchCount() << ", stored pairs " << pairs
              << "\n"
              << "  results: " << correlations << " correlations through the cluster filter in "
              << resultSeconds << " s CPU\n";
    if (input.path.empty()) {
        // Planted base pairs with a G-U pair in some species are found only with --ambiguity 2.
        int planted = 0, plantedWC = 0, found = 0, foundWC = 0;
        for (const PlantedHelix& h : synthetic.helices)
            for (int k = 0; k < h.length; ++k) {
                // The strands pair antiparallel, so left moves up while right moves down. With
                // leftStart 100, rightStart 200 and length 5, k = 0 tests the pair 100 and 204,
                // and k = 4 tests 104 and 200. The planted positions serve directly as column ids
                // in bins.
                int left = static_cast<int>(h.leftStart) + k;
                int right = static_cast<int>(h.rightStart) + h.length - 1 - k;
                const bool hit = bins.contains(left, right);
                ++planted;
                found += hit;
                // Pairs without G-U are counted apart, so that the search can also be judged on
                // them when ambiguity is 1.
                if (!h.hasGU[k]) {
                    ++plantedWC;
                    foundWC += hit;
                }
            }
        std::cout << "  planted helices " << synthetic.helices.size() << ": base pairs found "
                  << found << " of " << planted << " (without G-U: " << foundWC << " of "
                  << plantedWC << ")\n";
    }
    // The peak covers everything this process has done so far, including memory that has been
    // freed since.
    std::cout << "  peak memory (VmHWM): " << peakKilobytes() << " kB\n" << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that stands last gets an empty value, which avoids reading past argv.
        std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--list") {
            list = true;
            continue;
        }
        // Steps over the value; --list has none and therefore continues before this line.
        ++i;
        if (arg == "--data") settings.data = value;
        else if (arg == "--only") settings.only = value;
        else if (arg == "--columns") settings.columns = ::stol(value);
        else if (arg == "--species") settings.species = ::stoi(value);
        else if (arg == "--seed") settings.seed = ::stoul(value);
        else if (arg == "--helices") settings.helices = ::stoi(value);
        else if (arg == "--ambiguity") settings.ambiguity = ::stoi(value);
        else {
            std::cerr << "Unknown option " << arg << "\n";
            return 1;
        }
    }
    const std::vector<Input> inputs = {
        {"mm9_chr10", "biopython/ucsc_mm9_chr10.maf", "mm9", 6},
        {"mm9_chr10_big", "biopython/ucsc_mm9_chr10_big.maf.gz", "mm9", 10},
        {"phast_chr22", "phast_chr22/chr22.14500000-15500000.maf.gz", "hg17", 3},
        {"ztritici_chr21", "ztritici/Ztritici_IPO323.chr_21.maf.gz", "Ztritici_IPO323", 6},
        {"ztritici_chr3", "ztritici/Ztritici_IPO323.chr_3.maf.gz", "Ztritici_IPO323", 10},
        {"ztritici_chr1", "ztritici/Ztritici_IPO323.chr_1.maf.gz", "Ztritici_IPO323", 10},
        {"primates_chr22", "primates_chr22/compara_epo5_catarrhini_Hsap_chr22.maf.gz", "Hsap", 4},
        {"synthetic", "", "hg38", 10},
    };
    for (const Input& input : inputs) {
        // Listing comes before the --only test, so all names are printed even when both options
        // are given.
        if (list) {
            std::cout << input.name << "\n";
            continue;
        }
        if (!settings.only.empty() && settings.only != input.name) continue;
        // A single chosen input needs no child: nothing else has run in this process that could
        // raise its peak memory.
        if (!settings.only.empty()) return runInput(input, settings);
        // Text still buffered at the fork would be copied into the child and printed twice.
        std::cout.flush();
        pid_t child = fork();
        if (child == 0) {
            int status = runInput(input, settings);
            // _exit runs no destructors or exit handlers and so does not flush std::cout. Without
            // this flush the message about a skipped input could be lost.
            std::cout.flush();
            _exit(status);
        }
        int status = 0;
        // Waiting here runs the inputs one after another, so they do not compete for the processor
        // and their reports stay in table order.
        waitpid(child, &status, 0);
        // A child ended by a signal fails the first test, one that returned nonzero fails the
        // second. The number printed is the raw wait status, so on Linux an exit code of 1 appears
        // as 256. The loop goes on with the next input either way.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::cout << input.name << ": failed (status " << status << ")\n";
    }
    return 0;
}
