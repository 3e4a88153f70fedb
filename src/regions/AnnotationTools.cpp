// src/regions/AnnotationTools.cpp
#include "regions/AnnotationTools.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>

#include "util/Error.h"
#include "util/InputFile.h"
#include "util/OutputFile.h"
#include "util/StringTools.h"

namespace {

// A half-open window of positions; 64 bits so that an end near the int limit plus the slack
// cannot wrap around.
struct Window {
    long long from;
    long long to;
    bool holds(int position) const { return position >= from && position < to; }
};

Window makeWindow(const std::string& start, const std::string& stop, int slack) {
    return Window{std::max(static_cast<long long>(::stoi(start)) - slack, 0LL),
                  static_cast<long long>(::stoi(stop)) + slack};
}

// The correlations' positions ordered by start, built at the first region pair: a pair then
// reads only the correlations whose start lies in one of its windows, not all of a chromosome's
// hundreds of millions for each line of a file of many pairs.
class StartIndex {
public:
    explicit StartIndex(const Vec<Correlation>& correlations) {
        positions.reserve(correlations.size());
        for (const Correlation& c : correlations)
            positions.push_back(Position{c.getStart(), c.getStop()});
        std::sort(positions.begin(), positions.end(), [](const Position& a, const Position& b) {
            return a.start < b.start || (a.start == b.start && a.stop < b.stop);
        });
    }

    struct Position {
        int start;
        int stop;
    };

    // Calls visit(position) for every correlation whose start lies in the window.
    template <typename Visit>
    void forStartsIn(const Window& window, Visit visit) const {
        auto it = std::lower_bound(
            positions.begin(), positions.end(), window.from,
            [](const Position& p, long long from) { return p.start < from; });
        for (; it != positions.end() && it->start < window.to; ++it) visit(*it);
    }

private:
    std::vector<Position> positions;
};

}  // namespace

void AnnotationTools::annotateRegions(std::istream& in, std::ostream& out,
                                      const Vec<Correlation>& correlations,
                                      const std::string& chrom1, const std::string& chrom2,
                                      int slack) const {
    std::cout << "# " << "Starting annotate regions!" << std::endl;
    const uint64_t lastCol =
        std::max({chrom1Col, start1Col, stop1Col, chrom2Col, start2Col, stop2Col});
    std::unique_ptr<StartIndex> index;
    std::string line;
    while (std::getline(in, line)) {
        // A file with CRLF line ends gives the same output lines as one with LF ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            out << line << "\n";
            continue;
        }
        const std::vector<std::string> tokens = getTokens(line);
        if (tokens.size() <= lastCol) {
            std::cout << "# " << "AnnotateTools: Ignoring weird line in BED format file: " << line
                      << std::endl;
            continue;
        }
        const std::string& c1 = tokens[chrom1Col];
        const std::string& c2 = tokens[chrom2Col];
        const Window w1 = makeWindow(tokens[start1Col], tokens[stop1Col], slack);
        const Window w2 = makeWindow(tokens[start2Col], tokens[stop2Col], slack);
        const bool forward = c1 == chrom1 && c2 == chrom2;
        const bool backward = c2 == chrom1 && c1 == chrom2;
        if (!index) index.reset(new StartIndex(correlations));
        long count = 0;
        if (forward)
            index->forStartsIn(w1, [&](const StartIndex::Position& p) {
                if (w2.holds(p.stop)) ++count;
            });
        // A correlation both orders of the regions take counts once, in the forward order.
        if (backward)
            index->forStartsIn(w2, [&](const StartIndex::Position& p) {
                if (w1.holds(p.stop) && !(forward && w1.holds(p.start) && w2.holds(p.stop)))
                    ++count;
            });
        out << line << " " << count << "\n";
    }
    std::cout << "# " << "Finished annotate regions!" << std::endl;
}

std::string annotationOutputName(const std::string& annotateFileName,
                                 const std::string& annotateOutFileName) {
    return annotateOutFileName.empty() ? annotateFileName + "_anno.bed" : annotateOutFileName;
}

void annotateRegionsFromFiles(const std::string& annotateFileName,
                              std::string& annotateOutFileName,
                              const Vec<Correlation>& correlations, const std::string& chrom1,
                              const std::string& chrom2, double clusterCutoff, int verbose) {
    InputFile in(annotateFileName);
    ERROR_IF(!in.isOpen(), "Error opening annotation file: " << annotateFileName << ": "
                                                               << findReadProblem(annotateFileName));
    annotateOutFileName = annotationOutputName(annotateFileName, annotateOutFileName);
    const std::string problem = OutputFile::findProblem(annotateOutFileName);
    ERROR_IF(!problem.empty(),
             "Error opening annotation output file: " << annotateOutFileName << ": " << problem);
    // Written beside and renamed over the target when complete: an output that names the input
    // (refused before the run, but a link made since would do it) never cuts what is being read.
    OutputFile out(annotateOutFileName, "Error writing annotation output file: ");
    if (verbose > 0) {
        std::cout << "# " << "Annotated regions read from " << annotateFileName
                  << " are written to file " << annotateOutFileName << std::endl;
    }
    const int slack = static_cast<int>(std::ceil(clusterCutoff));
    AnnotationTools tools;
    tools.annotateRegions(in, out, correlations, chrom1, chrom2, slack);
    out.commit();
}
