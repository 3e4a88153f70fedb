// fuzz/annotation_fuzzer.cpp
// The region-pair file of option --annotate, counted against a few fixed correlations.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "FuzzSupport.h"
#include "regions/AnnotationTools.h"
#include "util/Error.h"

namespace {

// Reference positions around the example pairs, and the extremes a long chromosome can reach.
Vec<Correlation> makeCorrelations() {
    const int pairs[][2] = {{0, 0},       {10, 50},       {1000, 2040}, {1020, 2029},
                            {2049, 1000}, {5000, 5000},   {0, INT_MAX}, {INT_MAX - 1, INT_MAX}};
    Vec<Correlation> correlations;
    for (const auto& pair : pairs) correlations.push_back(Correlation(pair[0], pair[1]));
    return correlations;
}

const char* const CHROMS[][2] = {{"chr7", "chr7"}, {"chr1", "chr2"}, {"chr2", "chr1"}, {"", ""}};
const int SLACKS[] = {0, 1, 40, 1000, 1 << 20, INT_MAX / 2, INT_MAX, 3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Vec<Correlation> correlations = makeCorrelations();
    const fuzz::Input input(data, size, 1);
    const char* const* chroms = CHROMS[input.settings[0] & 3];
    const int slack = SLACKS[(input.settings[0] >> 2) & 7];
    std::istringstream in(input.text);
    std::ostringstream out;
    try {
        AnnotationTools tools;
        tools.annotateRegions(in, out, correlations, chroms[0], chroms[1], slack);
    } catch (const QuilvenRefusal&) {
        // A refused file is the reader doing its job.
    }
    return 0;
}
