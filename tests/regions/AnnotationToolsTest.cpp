// tests/regions/AnnotationToolsTest.cpp
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "regions/AnnotationTools.h"

namespace {

// Checks how annotateRegions appends to a line naming two regions the number of correlations that
// join them, and how annotateRegionsFromFiles wraps this in files. The helpers turn position pairs
// into correlations and push one line through string streams, so a case reads as line, slack and
// count. A randomized test compares many lines with a plain count over every correlation. Progress
// messages go to stdout, so calls made in the test process run between CaptureStdout and
// GetCapturedStdout, while the annotated text is read from its own stream or file.
Vec<Correlation> correlationsOf(std::initializer_list<std::pair<int, int>> pairs) {
    Vec<Correlation> result;
    for (const auto& p : pairs) result.push_back(Correlation(p.first, p.second));
    return result;
}

// The count appended to a single data line.
std::string annotate(const std::string& line, const Vec<Correlation>& correlations, int slack,
                     const std::string& chrom1 = "chr1", const std::string& chrom2 = "chr1") {
    std::istringstream in(line + "\n");
    std::ostringstream out;
    testing::internal::CaptureStdout();
    AnnotationTools().annotateRegions(in, out, correlations, chrom1, chrom2, slack);
    // The captured text is dropped, but the capture must still be ended: googletest allows one
    // stdout capture at a time and aborts on a second.
    testing::internal::GetCapturedStdout();
    const std::string text = out.str();
    EXPECT_EQ(text.compare(0, line.size() + 1, line + " "), 0) << text;
    // Cuts off the line and its space in front and the line feed behind. A line of 31 characters
    // with count 1 gives 34 characters, of which substr(32, 1) is kept. Output shorter than the
    // line and its space makes substr throw, which also fails the test.
    return text.substr(line.size() + 1, text.size() - line.size() - 2);
}

// The process id keeps test processes running at the same time from sharing a file. The file is
// not created here, and each test removes what it wrote.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "annotation_" + std::to_string(::getpid()) + "_" + name;
}

// Stream buffer iterators keep blanks and line feeds, so contents compare exactly. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// With slack 40 the regions 1040 to 1100 and 4900 to 4961 become the windows [1000, 1140) and
// [4860, 5001), so the correlation (1000, 5000) sits on the first position of one and the last of
// the other. Moving either border by one loses it.
TEST(AnnotationTools, CountsCorrelationsInsideBothWindows) {
    const Vec<Correlation> one = correlationsOf({{1000, 5000}});
    struct Case {
        const char* line;
        int slack;
        const char* count;
    } cases[] = {
        {"chr1 1040 1100 x chr1 4900 4961", 40, "1"},  // 1000 >= 1040 - 40, 5000 < 4961 + 40
        {"chr1 1041 1100 x chr1 4900 4961", 40, "0"},
        {"chr1 1040 1100 x chr1 4900 4960", 40, "0"},  // the window end is excluded
        {"chr1 4900 4961 x chr1 1040 1100", 40, "1"},  // regions swapped
        {"chr1 1041 1100 x chr1 4900 4960", 41, "1"},  // --cluster 40.2
        {"chr1 1040 1100 x chr2 4900 4961", 40, "0"},
        {"chr1 1040 1100 x chr1 4900 4961 name 7 extra", 40, "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(annotate(c.line, one, c.slack), c.count) << c.line;

    // A window never starts below 0, so unconvertible positions (-1) count nowhere.
    EXPECT_EQ(annotate("chr1 10 20 x chr1 4900 4961", correlationsOf({{0, 5000}, {-1, 5000}}), 40),
              "1");
    // Each correlation counts once, even where both orders of the regions take it.
    EXPECT_EQ(annotate("chr1 990 1010 x chr1 990 1010",
                       correlationsOf({{1000, 1001}, {995, 1005}, {2000, 1000}}), 0),
              "2");
}

TEST(AnnotationTools, CountsOfManyLinesEqualThoseOfEveryCorrelationTestedOnItsOwn) {
    // Random correlations (unconvertible ones, repeats, both orders) and random region pairs
    // (some empty, on three chromosomes), of one alignment and of two: each line's count is the
    // number of correlations that one of the two orders of its regions takes.
    std::mt19937 random(7);
    // The seed fixes the generator's sequence, but the mapping to these ranges is left to the
    // standard library, so the numbers can differ between platforms. Expected counts are therefore
    // computed, not written down.
    std::uniform_int_distribution<int> position(-1, 3000), width(0, 300), pick(0, 2);
    Vec<Correlation> correlations;
    for (int k = 0; k < 4000; ++k)
        correlations.push_back(Correlation(position(random), position(random)));
    // Repeats of the first 200 correlations must each add to the count, as they do in the
    // reference loop below.
    for (int k = 0; k < 200; ++k) correlations.push_back(correlations[k]);
    const std::string names[] = {"chrA", "chrB", "chrC"};
    // With one chromosome on both sides a line can match in both orders; with two different ones
    // at most one order can fit.
    const std::pair<std::string, std::string> alignments[] = {{"chrA", "chrA"}, {"chrA", "chrB"}};
    for (const auto& chroms : alignments) {
        for (int slack : {0, 40}) {
            std::ostringstream lines;
            std::vector<long> expected;
            for (int k = 0; k < 300; ++k) {
                const int s1 = position(random), s2 = position(random);
                // The end lies 20 before to 280 after the start. Start 100 and end 80 give an
                // empty window at slack 0 but [60, 120) at slack 40.
                const int e1 = s1 + width(random) - 20, e2 = s2 + width(random) - 20;
                const std::string& c1 = names[pick(random)];
                const std::string& c2 = names[pick(random)];
                lines << c1 << " " << s1 << " " << e1 << " x " << c2 << " " << s2 << " " << e2
                      << "\n";
                // The reference window is half open, with its start held at 0, so a position of -1
                // falls outside even when the region starts near 0.
                auto holds = [slack](int from, int to, int p) {
                    return p >= std::max(from - slack, 0) && p < to + slack;
                };
                long count = 0;
                for (const Correlation& c : correlations) {
                    const bool forward = c1 == chroms.first && c2 == chroms.second &&
                                         holds(s1, e1, c.getStart()) && holds(s2, e2, c.getStop());
                    const bool backward = c2 == chroms.first && c1 == chroms.second &&
                                          holds(s2, e2, c.getStart()) && holds(s1, e1, c.getStop());
                    // One increment for either order, so a correlation that fits both ways is not
                    // counted twice.
                    if (forward || backward) ++count;
                }
                expected.push_back(count);
            }
            std::istringstream in(lines.str());
            std::ostringstream out;
            testing::internal::CaptureStdout();
            AnnotationTools().annotateRegions(in, out, correlations, chroms.first, chroms.second,
                                              slack);
            testing::internal::GetCapturedStdout();
            std::istringstream written(out.str());
            std::string line;
            size_t k = 0;
            long nonZero = 0;
            for (; std::getline(written, line) && k < expected.size(); ++k) {
                // The count is whatever follows the last space; stol throws if that is no number.
                const long count = std::stol(line.substr(line.rfind(' ') + 1));
                EXPECT_EQ(count, expected[k]) << line << " (slack " << slack << ")";
                nonZero += count > 0;
            }
            // A k below the expected size means that lines were lost from the output.
            EXPECT_EQ(k, expected.size());
            EXPECT_GT(nonZero, 10);  // the windows do catch correlations
        }
    }
}

// The chromosomes are tied to the sides of a correlation: 1000 belongs to chrA and 5000 to chrB.
// The last line has the right positions on the wrong chromosomes, so neither order fits.
TEST(AnnotationTools, MatchesChromosomesOfBothAlignments) {
    const Vec<Correlation> one = correlationsOf({{1000, 5000}});
    EXPECT_EQ(annotate("chrA 1000 1001 x chrB 5000 5001", one, 0, "chrA", "chrB"), "1");
    EXPECT_EQ(annotate("chrB 5000 5001 x chrA 1000 1001", one, 0, "chrA", "chrB"), "1");
    EXPECT_EQ(annotate("chrB 1000 1001 x chrA 5000 5001", one, 0, "chrA", "chrB"), "0");
}

// Comment lines are copied without a count, even one that would parse as a region pair after its
// first character. The empty line vanishes silently, lines with fewer than seven tokens are
// reported on stdout and left out, and the carriage return is dropped before the count is
// appended.
TEST(AnnotationTools, CopiesCommentsAndReportsWeirdLines) {
    std::istringstream in(
        "# my pairs\n"
        "\n"
        "chr1 10 20\n"
        "chr1 1040 1100 x chr1 4900 4961\r\n"
        "#chr1 1040 1100 x chr1 4900 4961\n"
        "chr1 1 2 x chr1 3");  // six tokens and no final line feed
    std::ostringstream out;
    testing::internal::CaptureStdout();
    AnnotationTools().annotateRegions(in, out, correlationsOf({{1000, 5000}}), "chr1", "chr1", 40);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Starting annotate regions!\n"
              "# AnnotateTools: Ignoring weird line in BED format file: chr1 10 20\n"
              "# AnnotateTools: Ignoring weird line in BED format file: chr1 1 2 x chr1 3\n"
              "# Finished annotate regions!\n");
    EXPECT_EQ(out.str(),
              "# my pairs\n"
              "chr1 1040 1100 x chr1 4900 4961 1\n"
              "#chr1 1040 1100 x chr1 4900 4961\n");
}

// An empty output name is filled in through the reference argument, so the caller learns which
// file was written.
TEST(AnnotationTools, HookWritesBesideTheInputByDefault) {
    const std::string input = tempPath("pairs.bed");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the hook opens it.
    std::ofstream(input) << "chr1 1040 1100 x chr1 4900 4961\n";
    std::string outName;
    testing::internal::CaptureStdout();
    annotateRegionsFromFiles(input, outName, correlationsOf({{1000, 5000}}), "chr1", "chr1", 40.0,
                             1);
    const std::string stdoutText = testing::internal::GetCapturedStdout();
    EXPECT_EQ(outName, input + "_anno.bed");
    EXPECT_EQ(stdoutText.substr(0, stdoutText.find('\n')),
              "# Annotated regions read from " + input + " are written to file " + outName);
    EXPECT_EQ(slurp(outName), "chr1 1040 1100 x chr1 4900 4961 1\n");

    std::string named = tempPath("named.out");  // an existing output is replaced
    std::ofstream(named) << "old content that is longer than the new\n";
    testing::internal::CaptureStdout();
    // Without correlations the line is still written, with count 0. The last argument 0 also
    // silences the message naming the two files, which 1 printed above.
    annotateRegionsFromFiles(input, named, correlationsOf({}), "chr1", "chr1", 40.2, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "# Starting annotate regions!\n# Finished annotate regions!\n");
    EXPECT_EQ(slurp(named), "chr1 1040 1100 x chr1 4900 4961 0\n");
    std::remove(input.c_str());
    std::remove(outName.c_str());
    std::remove(named.c_str());
}

// EXPECT_EXIT runs its statement in a child process and matches the text against stderr. The
// parent's noName therefore stays empty from one check to the next.
TEST(AnnotationToolsDeathTest, HookEndsOnFilesItCannotUse) {
    const std::string input = tempPath("bad.bed");
    std::ofstream(input) << "chr1 10.5 20 x chr1 30 40\n";
    std::string outName = "/nonexistent/out.bed";
    std::string noName;
    const Vec<Correlation> none;
    EXPECT_EXIT(annotateRegionsFromFiles("/nonexistent/in.bed", noName, none, "c", "c", 40, 1),
                ::testing::ExitedWithCode(1), "Error opening annotation file: /nonexistent/in.bed");
    // The input holds a malformed number too, yet the output error is the one reported, so the
    // output must be opened before the lines are parsed.
    EXPECT_EXIT(annotateRegionsFromFiles(input, outName, none, "c", "c", 40, 1),
                ::testing::ExitedWithCode(1),
                "Error opening annotation output file: /nonexistent/out.bed");
    EXPECT_EXIT(annotateRegionsFromFiles(input, noName, none, "c", "c", 40, 1),
                ::testing::ExitedWithCode(1), "Wrong format");
    std::remove(input.c_str());
    // The child that stopped on the malformed number had already been given this default output
    // name, so its file is cleared away here.
    std::remove((input + "_anno.bed").c_str());
}
