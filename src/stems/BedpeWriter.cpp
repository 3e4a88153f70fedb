// src/stems/BedpeWriter.cpp
#include "stems/BedpeWriter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string_view>
#include <tuple>

#include "stems/ClusterSignificance.h"
#include "util/Error.h"
#include "util/StringTools.h"

namespace {

// A field and the tab that ends it; numbers without a stream, as lines number in the millions.
void appendField(std::string& line, std::string_view text) {
    line += text;
    line += '\t';
}

// Takes whatever is not already a std::string_view. A std::string would match this template better
// than the overload above, which needs a conversion, so callers wrap strings in a view first.
template <typename T>
void appendField(std::string& line, T number) {
    appendNumber(line, number);
    line += '\t';
}

}  // namespace

// The titles must stay in the order in which appendLine() writes the fields.
const char* const BedpeWriter::HEADER =
    "#chrom1\tstart1\tend1\tchrom2\tstart2\tend2\tname\tscore\tstrand1\tstrand2\tsite"
    "\tcolumn_pairs\tlongest_stem\tstems\tindependent_changes\tevalue\tstem_list";

BedpeWriter::BedpeWriter(char strand1, char strand2) : strand1(strand1), strand2(strand2) {}

// Any mode but 1 and -1, zero included, gives the dot that BEDPE uses for an unknown strand.
char BedpeWriter::strandChar(int strandMode) {
    return strandMode == 1 ? '+' : strandMode == -1 ? '-' : '.';
}

// Returns the place of text in list, appending it when new, so equal texts share one index. The
// last index that fits is 65535: a new text is still accepted at 65535 entries and refused at
// 65536.
uint16_t BedpeWriter::indexOf(std::vector<std::string>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return static_cast<uint16_t>(i);
    ERROR_IF(list.size() > UINT16_MAX, "Internal error: too many chromosomes or site classes!");
    list.push_back(text);
    return static_cast<uint16_t>(list.size() - 1);
}

// Names and stems go into shared buffers, and the record keeps offsets rather than pointers, which
// stay right when the buffers grow. Each offset is read before its append: after the name "ab",
// the name "cde" gets begin 2 and length 3. Score and E-value are left to finish().
void BedpeWriter::add(const Cluster& cluster) {
    Record record;
    record.chrom1 = indexOf(chroms, cluster.chrom1);
    record.chrom2 = indexOf(chroms, cluster.chrom2);
    record.site = indexOf(sites, cluster.site);
    record.start1 = cluster.start1;
    record.end1 = cluster.end1;
    record.start2 = cluster.start2;
    record.end2 = cluster.end2;
    record.columnPairs = cluster.columnPairs;
    record.longestStem = cluster.longestStem;
    record.independentChanges = cluster.independentChanges;
    record.nameBegin = names.size();
    record.nameLength = static_cast<unsigned int>(cluster.name.size());
    names += cluster.name;
    record.stemsBegin = stems.size();
    record.stemCount = static_cast<int>(cluster.stems.size());
    stems.insert(stems.end(), cluster.stems.begin(), cluster.stems.end());
    records.push_back(record);
}

// Chromosomes are compared by text, since their indices only reflect the order of first
// appearance; "chr10" thus sorts before "chr2". Unequal indices always mean unequal texts, so the
// index test is enough to detect a tie.
bool BedpeWriter::before(const Record& a, const Record& b) const {
    if (a.chrom1 != b.chrom1) return chroms[a.chrom1] < chroms[b.chrom1];
    if (a.start1 != b.start1) return a.start1 < b.start1;
    if (a.chrom2 != b.chrom2) return chroms[a.chrom2] < chroms[b.chrom2];
    if (std::tie(a.start2, a.end1, a.end2) != std::tie(b.start2, b.end1, b.end2))
        return std::tie(a.start2, a.end1, a.end2) < std::tie(b.start2, b.end1, b.end2);
    return nameOf(a) < nameOf(b);
}

// The view points into names, so a later add() may invalidate it.
std::string_view BedpeWriter::nameOf(const Record& r) const {
    return std::string_view(names).substr(r.nameBegin, r.nameLength);
}

// Three significant digits: 0.00012345 becomes 0.000123 and 1234.5 becomes 1.23e+03. The longest
// such text fits the buffer easily.
void BedpeWriter::appendEValue(std::string& line, double evalue) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%.3g", evalue);
    line.append(buffer, static_cast<size_t>(length));
}

// Call after the last add() and before getSummary() or write(), which read the order, scores and
// E-values set here.
void BedpeWriter::finish(uint64_t seed) {
    std::sort(records.begin(), records.end(),
              [this](const Record& a, const Record& b) { return before(a, b); });
    std::vector<int> scores(records.size());
    std::vector<long> columnPairs(records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].score =
            ClusterSignificance::score(records[k].independentChanges, records[k].longestStem);
        scores[k] = records[k].score;
        columnPairs[k] = records[k].columnPairs;
    }
    // Sorted first, so that the seeded draws fall to the same clusters however they were added.
    const ClusterSignificance null(scores);
    // Scores, column pairs and E-values are matched to records by position, so the records must
    // not be reordered in between.
    const std::vector<double> evalues = null.computeEValues(scores, columnPairs, seed);
    for (size_t k = 0; k < records.size(); ++k) records[k].evalue = evalues[k];
}

// Here k is a position in the sorted order once finish() has run; it is not range-checked.
BedpeWriter::Summary BedpeWriter::getSummary(size_t k) const {
    const Record& r = records[k];
    return Summary{chroms[r.chrom1], chroms[r.chrom2], nameOf(r), r.start1, r.end1,
                   r.start2,         r.end2,          r.score,   r.evalue};
}

void BedpeWriter::appendLine(std::string& line, const Record& r) const {
    appendField(line, std::string_view(chroms[r.chrom1]));
    appendField(line, r.start1);
    appendField(line, r.end1);
    appendField(line, std::string_view(chroms[r.chrom2]));
    appendField(line, r.start2);
    appendField(line, r.end2);
    appendField(line, nameOf(r));
    appendField(line, r.score);
    line += strand1;
    line += '\t';
    line += strand2;
    line += '\t';
    appendField(line, std::string_view(sites[r.site]));
    appendField(line, r.columnPairs);
    appendField(line, r.longestStem);
    appendField(line, r.stemCount);
    appendField(line, r.independentChanges);
    appendEValue(line, r.evalue);
    // appendEValue() adds no tab of its own. Without stems the line still ends in this tab and an
    // empty last field.
    line += '\t';
    for (int k = 0; k < r.stemCount; ++k) {
        const ListedStem& stem = stems[r.stemsBegin + static_cast<size_t>(k)];
        if (k > 0) line += ';';
        // Stem positions are written one higher than stored, unlike the cluster's starts and ends:
        // start 9, stop 29, length 4 reads 10,30,4.
        appendNumber(line, stem.start + 1);
        line += ',';
        appendNumber(line, stem.stop + 1);
        line += ',';
        appendNumber(line, stem.length);
    }
    line += '\n';
}

size_t BedpeWriter::write(std::ostream& os, double evalueMax) const {
    os << HEADER << '\n';
    std::string line;
    size_t written = 0;
    for (const Record& record : records) {
        // The negated test also drops a NaN E-value, while one equal to the limit is kept.
        if (!(record.evalue <= evalueMax)) continue;
        ++written;
        line.clear();
        appendLine(line, record);
        os.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    // The header is not counted, and it is written even when no record passes.
    return written;
}
