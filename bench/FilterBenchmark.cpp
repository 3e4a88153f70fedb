// bench/FilterBenchmark.cpp
// Times the progressive cluster filter on a stream shaped like the one the search hands out:
// column after column, each with its partners in ascending order, many of them scattered
// noise and some on planted helices. Seeded, so every run sees the same pairs.
// Usage: filter_bench [columns [partnersPerColumn [yRange [seed]]]]
//        (defaults 30000 1200 2700000 1)
#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <iostream>
#include <random>

#include "stems/SingleLinkage2DProgressiveFilter.h"
#include "util/Vec.h"

int main(int argc, char** argv) {
    const int columns = argc > 1 ? std::atoi(argv[1]) : 30000;
    const int partnersPerColumn = argc > 2 ? std::atoi(argv[2]) : 1200;
    const int yRange = argc > 3 ? std::atoi(argv[3]) : 2700000;
    const unsigned long seed = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> partner(1, yRange);
    std::uniform_int_distribution<int> helixLength(3, 12);

    // A helix (x, y), (x + 1, y - 1), ... starts in one column of ten.
    struct Helix {
        int x, y, length;
    };
    Vec<Helix> helices;
    for (int x = 0; x < columns; x += 10)
        helices.push_back(Helix{x, x + partner(random), helixLength(random)});

    // The stream is made up front, so only the filter is timed.
    Vec<int> firstOfColumn(columns + 1, 0);
    Vec<int> ys;
    Vec<int> column;
    for (int x = 0; x < columns; ++x) {
        column.clear();
        for (int k = 0; k < partnersPerColumn; ++k) column.push_back(x + partner(random));
        for (int h = std::max(0, x / 10 - 1); h <= x / 10; ++h) {  // a helix is at most 12 long
            const Helix& helix = helices[h];
            if (x < helix.x + helix.length) column.push_back(helix.y - (x - helix.x));
        }
        std::sort(column.begin(), column.end());
        column.erase(std::unique(column.begin(), column.end()), column.end());
        ys.insert(ys.end(), column.begin(), column.end());
        firstOfColumn[x + 1] = static_cast<int>(ys.size());
    }

    SingleLinkage2DProgressiveFilter filter(40);
    filter.setSizeMin(2);
    unsigned long emitted = 0;
    // CPU time, not wall-clock time: the machine is shared with other work.
    const std::clock_t start = std::clock();
    // As the search's feeder does: the table places a few pairs ahead are loaded early, and
    // the released pairs come in one list.
    const size_t ahead = 8;
    for (size_t k = 0; k < std::min(ahead, ys.size()); ++k) filter.prefetch(ys[k]);
    for (int x = 0; x < columns; ++x) {
        for (int k = firstOfColumn[x]; k < firstOfColumn[x + 1]; ++k) {
            if (k + ahead < ys.size()) filter.prefetch(ys[k + ahead]);
            if (filter.getPc() != x) emitted += filter.movePcPairs(x).size();
            filter.add(ys[k]);
        }
    }
    emitted += filter.flushAllPairs().size();
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::cout << "progressive filter, getResults-like stream: " << ys.size() << " pairs over "
              << columns << " columns (" << partnersPerColumn << " scattered partners each over "
              << yRange << " columns, seed " << seed << "): " << emitted << " emitted, "
              << filter.getDiscardCount() << " discarded in " << seconds << " CPU s, "
              << seconds * 1e9 / ys.size() << " ns per pair" << std::endl;
    return 0;
}
