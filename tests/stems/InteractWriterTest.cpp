// tests/stems/InteractWriterTest.cpp
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stems/BedpeWriter.h"
#include "stems/InteractWriter.h"

namespace {

// The field types of docs/interact.as in order, read from the schema itself.
std::vector<std::string> schemaTypes() {
    // A line counts when its second word ends in a semicolon, as in a field declaration, and all
    // other lines are skipped. If the file cannot be opened the list stays empty, and the check
    // for 18 fields in the test reports it.
    std::ifstream in(std::string(QUILVEN_SOURCE_DIR) + "/docs/interact.as");
    std::vector<std::string> types;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string type, name;
        if (words >> type >> name && name.back() == ';') types.push_back(type);
    }
    return types;
}

// An empty field fits no type, and neither does a field whose type is not handled below, so a new
// type in the schema fails the test until it is added here.
bool fits(const std::string& type, const std::string& field) {
    if (field.empty()) return false;
    if (type == "string") return field.find('\t') == std::string::npos;
    char* end = nullptr;
    if (type == "uint") {
        // strtoul accepts leading blanks and a minus sign, so digits are checked first. The limit
        // after it is the largest unsigned 32-bit value.
        if (field.find_first_not_of("0123456789") != std::string::npos) return false;
        return std::strtoul(field.c_str(), &end, 10) <= 4294967295UL;
    }
    if (type == "double") {
        std::strtod(field.c_str(), &end);
        // The end pointer reaches the terminator only if the whole field was read as a number;
        // 1.5x stops at the x.
        return *end == '\0';
    }
    return false;
}

// With a longest stem of 5, the number of changes alone sets how the clusters of a test differ in
// score.
BedpeWriter::Cluster cluster(const std::string& chrom2, long start1, long start2, int changes) {
    BedpeWriter::Cluster c;
    c.chrom1 = "chr1";
    c.chrom2 = chrom2;
    c.start1 = start1;
    c.end1 = start1 + 5;
    c.start2 = start2;
    c.end2 = start2 + 5;
    c.name = "c" + std::to_string(start1);
    c.site = "intergenic";
    c.columnPairs = 5;
    c.longestStem = 5;
    c.independentChanges = changes;
    c.stems = {{0, 1, 5}};
    return c;
}

}  // namespace

TEST(InteractWriter, EveryLineFitsTheSchema) {
    const std::vector<std::string> types = schemaTypes();
    // Asserted, because the loop over the types relies on this list, and an empty one would leave
    // nothing to compare.
    ASSERT_EQ(types.size(), 18u);  // bed5+13
    BedpeWriter clusters('+', '-');
    // The regions are 900-905 and 100-105 on one chromosome, so the line starts at 100, the lower
    // of the two.
    clusters.add(cluster("chr1", 900, 100, 12));  // second region first: spans both
    clusters.add(cluster("chr2", 50, 70, 0));     // two chromosomes: two lines
    clusters.finish(7);
    std::ostringstream os;
    InteractWriter('+', '-').write(os, clusters);
    std::istringstream lines(os.str());
    std::string line;
    std::vector<std::string> starts;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        ASSERT_EQ(fields.size(), types.size()) << line;
        for (size_t k = 0; k < types.size(); ++k)
            EXPECT_TRUE(fits(types[k], fields[k])) << "field " << k + 1 << " of " << line;
        EXPECT_LE(std::stol(fields[1]), std::stol(fields[2])) << line;
        starts.push_back(fields[0] + ":" + fields[1]);
    }
    // The cluster on two chromosomes gives a line at each of its ends, and the lines come sorted
    // by chromosome and start, not in the order of the add calls.
    EXPECT_EQ(starts, (std::vector<std::string>{"chr1:50", "chr1:100", "chr2:70"}));
}

TEST(InteractWriter, KeepsOnlyClustersUpToTheEValueCutoff) {
    BedpeWriter clusters('+', '+');
    // These 40 clusters have equal changes and stems, so they form the chance level against which
    // the one below stands out.
    for (long k = 0; k < 40; ++k) clusters.add(cluster("chr1", 100 * k, 100 * k + 5000, 1));
    clusters.add(cluster("chr1", 99999, 200000, 30));  // far above the chance clusters
    clusters.finish(1);
    std::ostringstream os;
    InteractWriter('+', '+').write(os, clusters, 1.0);
    // The eleven characters are chr1, a tab, 99999 and a tab.
    EXPECT_EQ(os.str().substr(0, 11), "chr1\t99999\t");
    EXPECT_EQ(os.str().find('\n'), os.str().size() - 1);  // one line
}
