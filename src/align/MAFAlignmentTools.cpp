// src/align/MAFAlignmentTools.cpp
#include "align/MAFAlignmentTools.h"

#include <cctype>
#include <ostream>
#include <set>
#include <string>

#include "align/MAFAlignment.h"

namespace {

inline bool isGapChar(char c) { return c == '-' || c == '.'; }

// Bit of a base-pair type (upper case): Watson-Crick pairs first, then the four G-U pairs; 0 for
// a combination that cannot pair.
unsigned int pairTypeBit(char a, char b) {
    // The pair is ordered: A-T sets bit 0 and T-A bit 4, so the two count as distinct types. T and
    // U have separate bits as well.
    switch (a) {
    case 'A': return b == 'T' ? 1u << 0 : b == 'U' ? 1u << 1 : 0u;
    case 'C': return b == 'G' ? 1u << 2 : 0u;
    case 'G': return b == 'C' ? 1u << 3 : b == 'T' ? 1u << 6 : b == 'U' ? 1u << 7 : 0u;
    case 'T': return b == 'A' ? 1u << 4 : b == 'G' ? 1u << 8 : 0u;
    case 'U': return b == 'A' ? 1u << 5 : b == 'G' ? 1u << 9 : 0u;
    default: return 0u;
    }
}

// Must match bits 6 to 9 of pairTypeBit, or G-U pairs would escape the fraction limit.
const unsigned int GU_TYPES = (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9);

std::set<std::string> commonAssembliesOfColumns(const MAFAlignment& maf, int col1, int col2) {
    return maf.getCommonAssemblies(maf.getAlignmentId(col1), maf.getAlignmentId(col2));
}

}  // namespace

void MAFAlignmentTools::writeCommonColumnPair(std::ostream& os, const MAFAlignment& maf,
                                              int col1, int col2) {
    // The set's order fixes the order of both slices and of the names, so character k of each
    // slice belongs to name k.
    const std::set<std::string> common = commonAssembliesOfColumns(maf, col1, col2);
    os << maf.getSlice(col1, common) << " " << maf.getSlice(col2, common);
    for (const std::string& name : common) os << " " << name;
}

bool MAFAlignmentTools::isColumnPairAlmostComplementary(const MAFAlignment& maf, int i, int j,
                                                        double guFractionMax,
                                                        double gapFractionMax,
                                                        bool complementFirst,
                                                        unsigned long basepairTypeMin) {
    // Using one shared set makes index k the same assembly in both slices.
    const std::set<std::string> common = commonAssembliesOfColumns(maf, i, j);
    std::string s1 = maf.getSlice(i, common);
    const std::string s2 = maf.getSlice(j, common);
    if (complementFirst) s1 = NucleotideTools::dnaComplement(s1);
    // Without a shared assembly nothing supports a pairing, and the fractions below would divide
    // by zero.
    if (s1.empty()) return false;
    unsigned int types = 0;
    unsigned long guCount = 0, gapCount = 0;
    for (std::string::size_type k = 0; k < s1.size(); ++k) {
        if (isGapChar(s1[k]) || isGapChar(s2[k])) {
            ++gapCount;
            continue;
        }
        const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(s1[k])));
        const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(s2[k])));
        const unsigned int bit = pairTypeBit(a, b);
        if (bit != 0) {
            types |= bit;
            if (bit & GU_TYPES) ++guCount;
        } else if (s1[k] == 'N' || s2[k] == 'N') {
            ++gapCount;
        } else {
            // A single assembly that cannot pair rejects the columns, whatever the fractions
            // allow.
            return false;
        }
    }
    const double n = static_cast<double>(s1.size());
    unsigned long typeCount = 0;
    // Each round clears the lowest set bit: types 1001 in binary becomes 1000, then 0, giving a
    // count of 2.
    for (unsigned int t = types; t != 0; t &= t - 1) ++typeCount;
    // The denominator counts every shared assembly, gaps included: with 5 assemblies, one G-U pair
    // and one gap give 0.2 each. The limits are inclusive.
    return static_cast<double>(guCount) / n <= guFractionMax &&
           static_cast<double>(gapCount) / n <= gapFractionMax && typeCount >= basepairTypeMin;
}
