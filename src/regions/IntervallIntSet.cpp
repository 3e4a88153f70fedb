// src/regions/IntervallIntSet.cpp
#include "regions/IntervallIntSet.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <istream>
#include <ostream>

#include "util/Error.h"
#include "util/InputFile.h"
#include "util/StringTools.h"

// ---- IntervallIntSet ----

IntervallIntSet::IntervallIntSet() : spanLower(0), spanUpper(0), cacheValid(false) {}

IntervallIntSet::~IntervallIntSet() {}

// Both ends are inclusive. The list stays sorted by strictly ascending lower, which both this
// search and the one in overlaps() rely on. A new interval first tries the neighbour that starts
// before it, then the one that starts at or after it, and becomes an entry of its own only if it
// shares no position with either. Adjacent intervals such as 1-5 and 6-9 therefore stay separate.
void IntervallIntSet::add(int lower, int upper) {
    if (intervalls.empty()) {
        // The first interval sets the span outright; min and max against the constructor's zeros
        // would stretch a set holding only 100-200 to 0-200.
        spanLower = lower;
        spanUpper = upper;
    } else {
        spanLower = std::min(spanLower, lower);
        spanUpper = std::max(spanUpper, upper);
    }
    // Cleared before the search because the merging branches return early and also change an upper
    // bound.
    cacheValid = false;
    std::vector<IntervallInt>::iterator p = std::lower_bound(
        intervalls.begin(), intervalls.end(), lower,
        [](const IntervallInt& interval, int s) { return interval.lower < s; });
    // Only one neighbour takes the new interval: merging is not carried on along the list.
    if (p != intervalls.begin()) {
        IntervallInt& before = *(p - 1);
        if (before.upper >= lower && before.lower <= upper) {
            before.lower = std::min(before.lower, lower);
            before.upper = std::max(before.upper, upper);
            return;
        }
    }
    // An interval with the same start lands here: with 10-20 stored, adding 10-25 finds that entry
    // and widens it to 10-25. Lowering p->lower keeps the order, since everything before p starts
    // below the new lower.
    if (p != intervalls.end() && p->upper >= lower && p->lower <= upper) {
        p->lower = std::min(p->lower, lower);
        p->upper = std::max(p->upper, upper);
        return;
    }
    intervalls.insert(p, IntervallInt(lower, upper));
}

// Widens each interval by up to flank on both sides without growing into a neighbour or past
// minPos and maxPos. With flank 8, 10-20 and 30-40 become 2-28 and 29-48: going left to right, the
// earlier interval takes its share of a narrow gap first.
void IntervallIntSet::addPadding(int flank, int minPos, int maxPos) {
    // 64 bits: an upper near the int limit plus a flank must not wrap around.
    const size_t n = intervalls.size();
    for (size_t i = 0; i < n; ++i) {
        IntervallInt& interval = intervalls[i];
        long long lower = static_cast<long long>(interval.lower) - flank;
        // The left neighbour has already been padded, so this is its new upper; the right
        // neighbour's lower used further down is still the unpadded one.
        if (i > 0) lower = std::max(lower, static_cast<long long>(intervalls[i - 1].upper) + 1);
        lower = std::max(lower, static_cast<long long>(minPos));
        long long upper = static_cast<long long>(interval.upper) + flank;
        if (i + 1 < n) upper = std::min(upper, static_cast<long long>(intervalls[i + 1].lower) - 1);
        upper = std::min(upper, static_cast<long long>(maxPos));
        // The neighbour limits only hold back growth: an interval that reaches over its
        // neighbour (one widened by a merge) keeps every position it had.
        interval.lower = static_cast<int>(std::min(lower, static_cast<long long>(interval.lower)));
        interval.upper = static_cast<int>(std::max(upper, static_cast<long long>(interval.upper)));
    }
    cacheValid = false;
}

// Tells whether any stored interval shares a position with the inclusive range a to b. Those
// starting at or before b form a prefix of the list, and one of them reaches a exactly when the
// largest upper in that prefix is at least a. The last interval of the prefix alone would not do:
// with 1-100 and 10-20 stored, the range 50-60 is hit only by the first.
bool IntervallIntSet::overlaps(int a, int b) const {
    std::vector<IntervallInt>::const_iterator p = std::upper_bound(
        intervalls.begin(), intervalls.end(), b,
        [](int e, const IntervallInt& interval) { return e < interval.lower; });
    if (p == intervalls.begin()) return false;  // every interval starts after b
    // Running maxima of the uppers, rebuilt at the first query that needs them after a change.
    // This writes to the object inside a const method, so such a query must not run alongside
    // another on the same set.
    if (!cacheValid) {
        maxUpperCache.resize(intervalls.size());
        int running = 0;
        for (size_t i = 0; i < intervalls.size(); ++i) {
            running = i == 0 ? intervalls[i].upper : std::max(running, intervalls[i].upper);
            maxUpperCache[i] = running;
        }
        cacheValid = true;
    }
    return maxUpperCache[static_cast<size_t>(p - intervalls.begin()) - 1] >= a;
}

// ---- BEDRegions ----

BEDRegions::BEDRegions() {}

BEDRegions::~BEDRegions() {}

namespace {

bool startsWithDigit(const std::string& token) {
    return !token.empty() && std::isdigit(static_cast<unsigned char>(token[0]));
}

bool strandSelected(const std::string& strand, int strandMode) {
    switch (strandMode) {
        case 2:
        case 0:
            return true;
        case 1:
            return strand == "+" || strand == "1";
        case -1:
            return strand == "-" || strand == "-1";
        default:
            ERROR("Internal error in BEDRegions.read: Unknown strand mode!");
    }
}

}  // namespace

// Replaces the regions but leaves the assembly as it was. The result is true even when no interval
// was kept, so a caller has to test for that separately.
bool BEDRegions::read(std::istream& in, int strandMode, const std::string& name) {
    regions.clear();
    const std::vector<std::string> lines = getLines(in);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::vector<std::string> tokens = getTokens(line);
        // Testing the first character sends column titles and negative numbers to the skipping
        // branch, so they don't reach the parse error below. An unusable first line is passed over
        // silently as a header.
        if (tokens.size() < 3 || !startsWithDigit(tokens[1]) || !startsWithDigit(tokens[2])) {
            // A line of blanks only has no token; like a header it says nothing worth reporting.
            if (tokens.empty() || tokens[0][0] == '#' || i == 0) continue;
            std::cout << "# " << "Line " << (i + 1)
                      << " Weird line encountered in BED file, ignoring: " << line << std::endl;
            continue;
        }
        // The strand is the sixth column; shorter lines carry none and are kept in every mode.
        // Lines dropped here don't have their numbers checked.
        if (tokens.size() >= 6 && !strandSelected(tokens[5], strandMode)) continue;
        int lower = 0, upper = 0;
        ERROR_IF(!parseInt(tokens[1], lower) || !parseInt(tokens[2], upper),
                 "Error in BED file " << name << ", line " << i + 1 << ": start \"" << tokens[1]
                                      << "\" and end \"" << tokens[2]
                                      << "\" must be whole numbers up to 2147483647.");
        regions[tokens[0]].add(lower, upper);
    }
    return true;
}

long BEDRegions::writeLengthCounts(std::ostream& os, const std::string& prefix) const {
    long total = 0;
    for (const auto& chrom : regions) {
        long sum = 0;
        for (const IntervallInt& interval : chrom.second.getIntervalls()) {
            // Both ends count, so 100-200 adds 101; the cast makes the arithmetic run in long
            // rather than int.
            sum += static_cast<long>(interval.upper) - interval.lower + 1;
        }
        os << prefix << chrom.first << " : " << sum << std::endl;
        total += sum;
    }
    os << prefix << "Total: " << total << std::endl;
    return total;
}

void BEDRegions::addPadding(int flank, int minPos, int maxPos) {
    for (auto& chrom : regions) chrom.second.addPadding(flank, minPos, maxPos);
}

void BEDRegions::clear() {
    assembly.clear();
    regions.clear();
}

bool BEDRegions::overlaps(const std::string& chrom, int a, int b) const {
    std::map<std::string, IntervallIntSet>::const_iterator it = regions.find(chrom);
    // Looked up with find because operator[] would insert a missing chromosome; a chromosome
    // without regions overlaps nothing.
    return it != regions.end() && it->second.overlaps(a, b);
}

std::ostream& operator<<(std::ostream& os, const BEDRegions& regions) {
    for (const auto& chrom : regions.getRegions()) {
        for (const IntervallInt& interval : chrom.second.getIntervalls()) {
            os << chrom.first << "\t" << interval.lower << "\t" << interval.upper << std::endl;
        }
    }
    return os;
}

// ---- run hook ----

namespace {

void readFilterFile(BEDRegions& filter, const std::string& fileName,
                    const std::string& refAssembly, int verbose) {
    std::cout << "# " << "Reading BED Format data for filtering from " << fileName << std::endl;
    {
        InputFile file(fileName);
        ERROR_IF(!file.isOpen(), "Error opening BED format file: " << fileName);
        // Strand mode 2 keeps the intervals of both strands.
        filter.read(file, 2, fileName);
    }
    ERROR_IF(refAssembly.empty(),
             "If BED filter is specified with -b, the reference assembly (example: hg18) has to "
             "be specified with option -a");
    filter.setAssembly(refAssembly);
    std::cout << "# " << "Reading BED Format data finished." << std::endl;
    if (verbose > 1) std::cout << "# " << std::endl << filter << std::endl;
    ERROR_IF(!filter.isDefined(), "Error in BED file " << fileName
                                      << ": no interval read; every line needs a chromosome, a "
                                         "start and an end, separated by blanks or tabs.");
}

void writePadded(const BEDRegions& filter, int number) {
    std::cout << "# " << "Filter intervals (" << number
              << ") after addition of flanking regions: " << std::endl
              << "# " << std::endl
              << filter << std::endl;
}

}  // namespace

void readFilterRegions(BEDRegions& filter1, BEDRegions& filter2, const std::string& bedFileName1,
                       const std::string& bedFileName2, const std::string& refAssembly,
                       int flankLength, int verbose) {
    if (!bedFileName1.empty()) readFilterFile(filter1, bedFileName1, refAssembly, verbose);
    // One name for both filters means the file is read once and copied. The copy is taken before
    // padding, so each filter gets its flanks exactly once. Two empty names also come through
    // here.
    if (bedFileName2 == bedFileName1) {
        filter2 = filter1;
    } else if (!bedFileName2.empty()) {
        readFilterFile(filter2, bedFileName2, refAssembly, verbose);
    }
    if (flankLength > 0) {
        if (verbose > 0) {
            std::cout << "# " << "Adding flanking regions of up to " << flankLength
                      << " nt to all filter intervals" << std::endl;
        }
        filter1.addPadding(flankLength, 0, 2147483645);
        filter2.addPadding(flankLength, 0, 2147483645);
        if (verbose > 1) {
            writePadded(filter1, 1);
            writePadded(filter2, 2);
        }
    }
    // Counted after padding, so the reported lengths include the flanks.
    if (filter1.isDefined() && verbose > 0) {
        std::cout << "# " << "Total lengths of filtered regions (1) (per chromosome):" << std::endl;
        filter1.writeLengthCounts(std::cout, "# ");
    }
    if (filter2.isDefined() && verbose > 0) {
        std::cout << "# " << "Total lengths of filtered regions (2) (per chromosome):" << std::endl;
        filter2.writeLengthCounts(std::cout, "# ");
    }
}
