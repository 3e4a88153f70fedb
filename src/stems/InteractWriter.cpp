// src/stems/InteractWriter.cpp
#include "stems/InteractWriter.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "stems/BedpeWriter.h"
#include "util/StringTools.h"

namespace {

// A finished output line with its sort keys. start is kept as a number so that 900 sorts before
// 1000, and chrom is only a view, so its characters must stay alive until the sort is done.
struct Line {
    std::string_view chrom;
    long start;
    std::string text;
};

void appendTab(std::string& line, std::string_view field) {
    line += field;
    line += '\t';
}

void appendTab(std::string& line, long number) {
    appendNumber(line, number);
    line += '\t';
}

// A source or target region: chrom, start, end, name and strand.
void appendRegion(std::string& line, std::string_view chrom, long start, long end,
                  std::string_view name, char strand) {
    appendTab(line, chrom);
    appendTab(line, start);
    appendTab(line, end);
    appendTab(line, name);
    line += strand;
}

// chrom, chromStart and chromEnd of a line, then the fields every line of the cluster shares.
Line makeLine(const BedpeWriter::Summary& c, std::string_view chrom, long start, long end,
              char strand1, char strand2) {
    Line line{chrom, start, std::string()};
    std::string& t = line.text;
    appendTab(t, chrom);
    appendTab(t, start);
    appendTab(t, end);
    appendTab(t, c.name);
    appendTab(t, static_cast<long>(c.score));
    // An E-value of 0 has no logarithm: the largest value a double can tell stands for it.
    BedpeWriter::appendEValue(t, c.evalue > 0.0 ? -std::log10(c.evalue) : 308.0);
    // The leading tab ends the value field; exp and color follow.
    t += "\tquilven\t0\t";
    appendRegion(t, c.chrom1, c.start1, c.end1, c.name, strand1);
    // appendRegion leaves no tab after the strand, so the separator is added here.
    t += '\t';
    appendRegion(t, c.chrom2, c.start2, c.end2, c.name, strand2);
    t += '\n';
    return line;
}

}  // namespace

InteractWriter::InteractWriter(char strand1, char strand2) : strand1(strand1), strand2(strand2) {}

void InteractWriter::write(std::ostream& os, const BedpeWriter& clusters,
                           double evalueMax) const {
    std::vector<Line> lines;
    for (size_t k = 0; k < clusters.size(); ++k) {
        const BedpeWriter::Summary c = clusters.getSummary(k);
        // Written as a negation so that a NaN E-value is skipped too, even with the infinite
        // default limit.
        if (!(c.evalue <= evalueMax)) continue;
        if (c.chrom1 == c.chrom2) {
            // Either region may come first: 500-530 and 100-120 give the span 100-530, while
            // source and target keep their own order.
            lines.push_back(makeLine(c, c.chrom1, std::min(c.start1, c.start2),
                                     std::max(c.end1, c.end2), strand1, strand2));
        } else {
            // Both lines carry the same source and target fields and differ only in chrom,
            // chromStart and chromEnd.
            lines.push_back(makeLine(c, c.chrom1, c.start1, c.end1, strand1, strand2));
            lines.push_back(makeLine(c, c.chrom2, c.start2, c.end2, strand1, strand2));
        }
    }
    // Names compare character by character, so chr10 precedes chr2; lines with equal keys stay in
    // cluster order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.chrom, a.start) < std::tie(b.chrom, b.start);
    });
    for (const Line& line : lines)
        os.write(line.text.data(), static_cast<std::streamsize>(line.text.size()));
}
