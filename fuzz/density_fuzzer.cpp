// fuzz/density_fuzzer.cpp
// The density input file (option --dif): a count, then that many hash and density pairs.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "FuzzSupport.h"
#include "stems/InteractionClusterAnalyzer.h"
#include "util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        InteractionClusterAnalyzer::readDensities(in);
    } catch (const QuilvenRefusal&) {
        // A refused file is the reader doing its job.
    }
    return 0;
}
