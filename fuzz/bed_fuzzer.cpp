// fuzz/bed_fuzzer.cpp
// The BED filter (options --b1 / --b2 with the flank of -d): reading, padding as a run pads, and
// the overlap queries the MAF reader makes, near every interval end.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "FuzzSupport.h"
#include "regions/IntervallIntSet.h"
#include "util/Error.h"

namespace {

const int STRAND_MODES[] = {2, 0, 1, -1};
const int FLANKS[] = {0, 1, 10, 100, 1000, 1 << 20, INT_MAX / 2, INT_MAX};

void query(const BEDRegions& regions) {
    for (const auto& chrom : regions.getRegions()) {
        const IntervallIntSet& set = chrom.second;
        for (const IntervallInt& interval : set.getIntervalls()) {
            for (int d : {-1, 0, 1}) {
                const long long a = static_cast<long long>(interval.lower) + d;
                const long long b = static_cast<long long>(interval.upper) + d;
                if (a < INT_MIN || b > INT_MAX) continue;
                regions.overlaps(chrom.first, static_cast<int>(a), static_cast<int>(a));
                regions.overlaps(chrom.first, static_cast<int>(a), static_cast<int>(b));
                regions.overlaps(chrom.first, static_cast<int>(b), static_cast<int>(b));
            }
        }
        regions.overlaps(chrom.first, set.getSpanLower(), set.getSpanUpper());
        regions.overlaps(chrom.first, INT_MIN, INT_MAX);
    }
    regions.overlaps("", 0, INT_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input(data, size, 1);
    const int strandMode = STRAND_MODES[input.settings[0] & 3];
    const int flank = FLANKS[(input.settings[0] >> 2) & 7];
    std::istringstream in(input.text);
    try {
        BEDRegions regions;
        regions.read(in, strandMode);
        regions.setAssembly("hg18");
        query(regions);
        // The run's limits: positions from 0 up to a little below the int limit.
        if (flank > 0) regions.addPadding(flank, 0, 2147483645);
        query(regions);
        std::ostringstream lengths;
        regions.writeLengthCounts(lengths, "# ");
        lengths << regions;
    } catch (const QuilvenRefusal&) {
        // A refused file is the reader doing its job.
    }
    return 0;
}
