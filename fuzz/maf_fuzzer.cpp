// fuzz/maf_fuzzer.cpp
// The alignment reader (MAF, or FASTA when the text starts with '>') under the settings a run
// can give it, followed by the column lookups a run makes next.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "align/MAFAlignment.h"
#include "regions/IntervallIntSet.h"
#include "util/Error.h"

namespace {

// Assemblies of the fixtures, one that none has, and none (the reader then takes the first row's).
const char* const REFERENCES[] = {"", "hg18", "hg38", "panTro2", "mm8", "rheMac2", "chr7", "x"};
const int STRAND_MODES[] = {1, -1, 0, 1};

// Settings from the last byte: reference (bits 0-2), seqMin (3-4), strand mode (5-6); bit 7
// takes the byte before it for block numbers (bits 0-1 blockMin, 2-3 blockMax) and a filter (4).
struct Settings {
    std::string reference;
    unsigned long seqMin;
    int strandMode;
    unsigned long blockMin = 0;
    unsigned long blockMax = 0;
    bool filtered = false;

    explicit Settings(const fuzz::Input& input)
        : reference(REFERENCES[input.settings[0] & 7]),
          seqMin((input.settings[0] >> 3) & 3),
          strandMode(STRAND_MODES[(input.settings[0] >> 5) & 3]) {
        if (!(input.settings[0] & 0x80)) return;
        blockMin = input.settings[1] & 3;
        blockMax = (input.settings[1] >> 2) & 3;
        filtered = (input.settings[1] & 0x10) != 0;
    }
};

// What a run asks of the alignment once it is read: block and column of a column id, the
// reference position of a column and the way back, for the first, last and a few between.
void lookUpColumns(const MAFAlignment& maf) {
    const int total = maf.getTotalLength();
    if (total <= 0 || maf.empty()) return;
    const std::string& reference = maf.getRefAssembly();
    const MAFAlignment::AssemblyRows rows = maf.getAssemblyRows(reference);
    const int step = total / 8 + 1;
    for (int col = 0; col < total; col += step) {
        for (int c : {col, total - 1 - col / 2}) {
            int block = 0, blockColumn = 0;
            maf.findAlignmentIdColumnId(c, &block, &blockColumn);
            maf.getAlignmentColumnId(c);
            const int position = maf.getAssemblyPosition(c, reference);
            maf.getAssemblyPosition(c, reference, rows);
            if (position < 0) continue;
            maf.convertAssemblyPositionToColumnId(position);
            maf.convertAssemblyPositionToColumnId(position, rows);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Input input(data, size, 2);
    const Settings settings(input);
    std::istringstream in(input.text);
    try {
        BEDRegions filter;
        if (settings.filtered) {
            std::istringstream bed("chr7\t1000\t1030\nchr1\t0\t100\n");
            filter.read(bed, 2);
            filter.setAssembly(settings.reference.empty() ? "hg18" : settings.reference);
        }
        MAFAlignment maf;
        if (!settings.reference.empty()) maf.setRefAssembly(settings.reference);
        maf.setSeqMin(settings.seqMin);
        maf.setStrandMode(settings.strandMode);
        maf.read(in, filter, settings.blockMin, settings.blockMax);
        lookUpColumns(maf);
    } catch (const QuilvenRefusal&) {
        // A refused alignment is the reader doing its job.
    }
    return 0;
}
