// src/align/MAFAlignment.cpp
#include "align/MAFAlignment.h"

#include <algorithm>
#include <iostream>
#include <istream>
#include <ostream>
#include <utility>

#include "util/Error.h"
#include "util/StringTools.h"
#include "util/TextConstants.h"

namespace {

inline bool isGapChar(char c) { return c == '-' || c == '.'; }

// The assembly is the first blank-separated word of a row name ("hg18 500" after reading).
inline std::string firstWord(const std::string& name) {
    return name.substr(0, name.find(' '));
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string hash;
    for (std::vector<std::string>::size_type i = 0; i < names.size(); ++i) {
        if (i > 0) hash += '_';
        hash += names[i];
    }
    return hash;
}

std::set<std::string> commonKeys(const MAFAlignment::row_map_type& a,
                                 const MAFAlignment::row_map_type& b) {
    std::set<std::string> common;
    MAFAlignment::row_map_type::const_iterator i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (i->first < j->first) {
            ++i;
        } else if (j->first < i->first) {
            ++j;
        } else {
            common.insert(common.end(), i->first);
            ++i;
            ++j;
        }
    }
    return common;
}

std::string commonHash(const std::set<std::string>& common) {
    ERROR_IF(common.empty(),
             "Internal error: could not compute hash for common assemblies between alignment blocks.");
    return joinNames(std::vector<std::string>(common.begin(), common.end()));
}

}  // namespace

MAFAlignment::MAFAlignment()
    : strandMode(1),
      lineCounter(0),
      totalLength(0),
      pruneAfter(0),
      seqMin(0),
      refAssemblyTotLength(0),
      removePropertiesMode(true),
      residues("ACGT"),
      shuffleMode(false),
      verbose(1) {}

MAFAlignment::~MAFAlignment() {}

void MAFAlignment::copy(const MAFAlignment&) {
    ERROR("Copying of MAF Alignments not yet implemented!");
}

MAFAlignment& MAFAlignment::operator=(const MAFAlignment& other) {
    if (this != &other) copy(other);
    return *this;
}

unsigned long MAFAlignment::countOverlapping() const {
    unsigned long count = 0;
    for (size_type i = 1; i < size(); ++i) {
        const SimpleSequenceAlignment& prev = (*this)[i - 1];
        if ((*this)[i].getReferenceSequenceStartCol() <
            prev.getReferenceSequenceStartCol() + prev.getLength())
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------- transformations

void MAFAlignment::append(const MAFAlignment& other) {
    totalLength += other.totalLength;
    reserve(size() + other.size());
    for (const SimpleSequenceAlignment& block : other) push_back(block);
    chromStarts.insert(chromStarts.end(), other.chromStarts.begin(), other.chromStarts.end());
    assemblies.insert(other.assemblies.begin(), other.assemblies.end());
    updateColumnIds();
    updateAssemblyRowIdMaps();
}

void MAFAlignment::addChromStartOffset(int offset, const std::string&) {
    for (Vec<int>& starts : chromStarts)
        for (int& start : starts) start += offset;
    refChromStarts.clear();
    updateRefChromStarts();
}

void MAFAlignment::collapseAssembly(const std::string& assembly) {
    totalLength = 0;
    for (size_type i = 0; i < size(); ++i) {
        SimpleSequenceAlignment& block = (*this)[i];
        const unsigned int row = getAssemblyRowId(static_cast<int>(i), assembly);
        if (row < block.size()) {
            block.collapse(row);
        } else {
            std::cout << "# Warning: could not collapse alignment " << (i + 1)
                      << " because assembly not found: " << assembly << std::endl;
        }
        totalLength += static_cast<int>(block.getLength());
    }
    updateColumnIds();
}

unsigned long MAFAlignment::computeCharacterCount() const {
    unsigned long count = 0;
    for (const SimpleSequenceAlignment& block : *this)
        count += static_cast<unsigned long>(block.size()) * block.getLength();
    return count;
}

void MAFAlignment::dinucleotideShuffle(double, bool) {
    ERROR("Shuffling is not available in this build.");
}

void MAFAlignment::shuffleVertical() {
    ERROR("Shuffling is not available in this build.");
}

std::string MAFAlignment::extractAssemblySequence(int start, int stop) const {
    ERROR_IF(stop < start,
             "Internal error (L108): Start position has to be smaller or equal stop position");
    ERROR_IF(start < getRefAssemblyBegin(),
             "Internal error: start position is smaller than smallest defined assembly coordinate");
    ERROR_IF(stop >= getRefAssemblyEnd(),
             "Internal error: last position is greater than largest defined assembly coordinate");
    if (verbose > 2)
        std::cout << "# Started extractAssemblySequence with parameters " << start << " " << stop
                  << std::endl;
    const int i = convertAssemblyPositionToColumnId(start);
    if (verbose > 2) std::cout << "# The internal start position is: " << i << std::endl;
    if (i < 0 || i >= totalLength) {
        if (verbose > 1)
            std::cout << "# Warning: undefined start column: " << start << " " << i << std::endl;
        return std::string();
    }
    const int j = convertAssemblyPositionToColumnId(stop);
    if (verbose > 2) std::cout << "# The internal end position is: " << j << std::endl;
    if (j < 0 || j >= totalLength) {
        if (verbose > 1)
            std::cout << "# Warning: undefined end column: " << start << " " << j << std::endl;
        return std::string();
    }
    std::string result;
    if (j >= i) result.reserve(static_cast<std::string::size_type>(j - i + 1));
    for (int c = i; c <= j; ++c) {
        if (verbose > 2)
            std::cout << "# Obtaining sequence character from internal position " << c
                      << std::endl;
        int b = 0, k = 0;
        findAlignmentIdColumnId(c, &b, &k);
        const unsigned int row = getAssemblyRowId(b, refAssembly);
        if (row >= (*this)[b].size()) break;
        result += (*this)[b].getChar(row, static_cast<unsigned long>(k));
    }
    if (verbose > 2)
        std::cout << "# Finished extractAssemblySequence with parameters " << start << " " << stop
                  << std::endl;
    return result;
}

// ---------------------------------------------------------------- accessors and settings

int MAFAlignment::getRefAssemblyTotLength() const { return refAssemblyTotLength; }

const std::string& MAFAlignment::getRefAssemblyChrom() const { return refAssemblyChrom; }

std::vector<int> MAFAlignment::getRefChromStarts() const { return refChromStarts; }

const std::string& MAFAlignment::getResidues() const { return residues; }

int MAFAlignment::getStrandMode() const { return strandMode; }

const std::set<std::string>& MAFAlignment::getRequiredAssemblies() const {
    return requiredAssemblies;
}

const std::set<std::string>& MAFAlignment::getTabooAssemblies() const { return tabooAssemblies; }

const std::set<std::string>& MAFAlignment::getAssemblies() const { return assemblies; }

int MAFAlignment::getTotalLength() const { return totalLength; }

const std::string& MAFAlignment::getRefAssembly() const { return refAssembly; }

void MAFAlignment::setPruneAfter(unsigned long n) { pruneAfter = n; }

void MAFAlignment::setRefAssembly(const std::string& assembly) { refAssembly = assembly; }

void MAFAlignment::setRemovePropertiesMode(bool mode) { removePropertiesMode = mode; }

void MAFAlignment::setRequiredAssemblies(const std::set<std::string>& names) {
    requiredAssemblies = names;
}

void MAFAlignment::setTabooAssemblies(const std::set<std::string>& names) {
    tabooAssemblies = names;
}

void MAFAlignment::setSeqMin(unsigned long n) { seqMin = n; }

void MAFAlignment::setShuffleMode(bool mode) { shuffleMode = mode; }

void MAFAlignment::setStrandMode(int mode) { strandMode = mode; }

void MAFAlignment::setVerbose(int level) { verbose = level; }

void MAFAlignment::updateTotalLength() {
    totalLength = 0;
    for (const SimpleSequenceAlignment& block : *this)
        totalLength += static_cast<int>(block.getLength());
}

void MAFAlignment::upperCaseSequences() {
    for (SimpleSequenceAlignment& block : *this) block.upperCaseSequences();
}

// ---------------------------------------------------------------- column index

void MAFAlignment::updateColumnIds() {
    colStarts.resize(size());
    int start = 0;
    for (size_type b = 0; b < size(); ++b) {
        colStarts[b] = start;
        start += static_cast<int>((*this)[b].getLength());
    }
}

void MAFAlignment::updateAssemblyRowIdMaps() {
    assemblyRowIdMaps.resize(size());
    for (size_type b = 0; b < size(); ++b) updateAssemblyRowIdMap(static_cast<int>(b));
}

void MAFAlignment::updateAssemblyRowIdMap(int block) {
    row_map_type& rows = assemblyRowIdMaps[block];
    rows.clear();
    const std::vector<std::string>& names = (*this)[block].getNames();
    for (unsigned int k = 0; k < names.size(); ++k) rows[firstWord(names[k])] = k;
}

void MAFAlignment::updateChromStarts() {
    if (verbose > 1) std::cout << "# Starting updateChromStarts... ";
    chromStarts.resize(size());
    for (size_type b = 0; b < size(); ++b) {
        const std::vector<std::string>& names = (*this)[b].getNames();
        Vec<int>& starts = chromStarts[b];
        starts.resize(names.size());
        for (std::vector<std::string>::size_type k = 0; k < names.size(); ++k) {
            const std::vector<std::string> words = getTokens(names[k], " ", false);
            ERROR_IF(words.size() != 2,
                     "Alignment parsing error: expected two words in sequence name: " << names[k]);
            starts[k] = ::stoi(words[1]);
        }
    }
    if (verbose > 1) std::cout << "done." << std::endl;
}

void MAFAlignment::updateRefChromStarts() const {
    if (empty()) {
        refChromStarts.clear();
        return;
    }
    if (refChromStarts.size() == size()) return;
    if (verbose > 2) std::cout << "# Starting updateRefChromStarts..." << std::endl;
    refChromStarts.resize(size());
    for (size_type b = 0; b < size(); ++b)
        refChromStarts[b] = getChromStart(static_cast<int>(b), refAssembly);
    if (verbose > 2) std::cout << "# Finished updateRefChromStarts." << std::endl;
}

int MAFAlignment::getAlignmentId(int col) const {
    return static_cast<int>(std::upper_bound(colStarts.begin(), colStarts.end(), col) -
                            colStarts.begin()) - 1;
}

int MAFAlignment::getAlignmentColumnId(int col) const {
    return col - colStarts[getAlignmentId(col)];
}

void MAFAlignment::findAlignmentIdColumnId(int col, int* alignmentId, int* blockColumn) const {
    if (size() == 1) {
        *alignmentId = 0;
        *blockColumn = col;
        return;
    }
    const int b = getAlignmentId(col);
    *alignmentId = b;
    if (b < 0) {  // no caller passes a negative column; do not index before the first block
        *blockColumn = col;
        return;
    }
    *blockColumn = col - colStarts[b];
    const SimpleSequenceAlignment& block = (*this)[b];
    if (static_cast<unsigned long>(*blockColumn) >= block.getLength()) {
        std::cout << "# Bad Alignment column conversion: " << col << " " << totalLength << " "
                  << b << " " << size() << " " << *blockColumn << " " << block.getLength() << " "
                  << colStarts[b] << std::endl;
        std::cout << "# ";
        block.writeFasta(std::cout);
    }
}

std::string MAFAlignment::getSlice(int col) const {
    int b = 0, k = 0;
    findAlignmentIdColumnId(col, &b, &k);
    return (*this)[b].getColumn(static_cast<unsigned long>(k));
}

std::string MAFAlignment::getSlice(int col, const std::set<std::string>& names) const {
    int b = 0, k = 0;
    findAlignmentIdColumnId(col, &b, &k);
    const SimpleSequenceAlignment& block = (*this)[b];
    const std::vector<std::string>& texts = block.getSequences();
    const row_map_type& rows = assemblyRowIdMaps[b];
    std::string slice(names.size(), '-');
    std::string::size_type i = 0;
    for (const std::string& name : names) {
        row_map_type::const_iterator it = rows.find(name);
        if (it != rows.end() && static_cast<unsigned long>(k) < texts[it->second].size())
            slice[i] = texts[it->second][k];
        ++i;
    }
    return slice;
}

std::string MAFAlignment::getSequenceAssembly(int block, unsigned long row) const {
    return firstWord((*this)[block].getName(static_cast<unsigned int>(row)));
}

std::vector<std::string> MAFAlignment::getAlignmentAssemblies(int block) const {
    const std::vector<std::string>& names = (*this)[block].getNames();
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const std::string& name : names) result.push_back(firstWord(name));
    return result;
}

std::string MAFAlignment::getAlignmentAssembliesHash(int block) const {
    std::vector<std::string> names = getAlignmentAssemblies(block);
    ERROR_IF(names.empty(),
             "Internal error : number of assemblies in each alignment should be greater zero.");
    std::sort(names.begin(), names.end());
    return joinNames(names);
}

std::map<std::string, unsigned long> MAFAlignment::countAssembliesHashLengths() const {
    std::map<std::string, unsigned long> lengths;
    for (size_type b = 0; b < size(); ++b)
        lengths[getAlignmentAssembliesHash(static_cast<int>(b))] += (*this)[b].getLength();
    return lengths;
}

const MAFAlignment::row_map_type& MAFAlignment::getAssemblyRowIdMap(int block) const {
    return assemblyRowIdMaps[block];
}

std::set<std::string> MAFAlignment::getCommonAssemblies(int block1, int block2) const {
    return commonKeys(assemblyRowIdMaps[block1], assemblyRowIdMaps[block2]);
}

std::set<std::string> MAFAlignment::getCommonAssemblies(int block1, const MAFAlignment& other,
                                                        int block2) const {
    return commonKeys(assemblyRowIdMaps[block1], other.assemblyRowIdMaps[block2]);
}

std::string MAFAlignment::getCommonAssembliesHash(int block1, int block2) const {
    return commonHash(getCommonAssemblies(block1, block2));
}

std::string MAFAlignment::getCommonAssembliesHash(int block1, const MAFAlignment& other,
                                                  int block2) const {
    return commonHash(getCommonAssemblies(block1, other, block2));
}

unsigned int MAFAlignment::getAssemblyRowId(int block, const std::string& assembly) const {
    const row_map_type& rows = assemblyRowIdMaps[block];
    row_map_type::const_iterator it = rows.find(assembly);
    return it == rows.end() ? (*this)[block].size() : it->second;
}

int MAFAlignment::getChromStart(int block, const std::string& assembly) const {
    const unsigned int row = getAssemblyRowId(block, assembly);
    if (row >= (*this)[block].size() || row >= chromStarts[block].size()) return -1;
    return chromStarts[block][row];
}

int MAFAlignment::getRefAssemblyBegin() const {
    if (empty()) return -1;
    return getChromStart(0, refAssembly);
}

int MAFAlignment::getRefAssemblyEnd() const {
    if (empty()) return 0;
    const int last = static_cast<int>(size()) - 1;
    return getChromStart(last, refAssembly) + static_cast<int>(back().getLength());
}

int MAFAlignment::getAssemblyPosition(int col, const std::string& assembly) const {
    int b = 0, k = 0;
    findAlignmentIdColumnId(col, &b, &k);
    const SimpleSequenceAlignment& block = (*this)[b];
    const unsigned int row = getAssemblyRowId(b, assembly);
    if (row >= block.size()) return -1;
    const std::string& text = block.getSequences()[row];
    int position = getChromStart(b, assembly);
    const std::string::size_type end = std::min(static_cast<std::string::size_type>(k), text.size());
    for (std::string::size_type j = 0; j < end; ++j) position += !isGapChar(text[j]);
    if (verbose > 4) {
        const char c = static_cast<std::string::size_type>(k) < text.size() ? text[k] : '-';
        std::cout << "# Back conversion result: " << refAssembly << " " << c << " " << col << " "
                  << position << " " << convertAssemblyPositionToColumnId(position) << std::endl;
    }
    return position;
}

int MAFAlignment::convertAssemblyPositionToColumnId(int position) const {
    return convertAssemblyPositionToColumnIdSlow(position);
}

int MAFAlignment::convertAssemblyPositionToColumnIdSlow(int position) const {
    if (verbose > 2) std::cout << "# Starting convertAssemblyPositionToColumnIdSlow" << std::endl;
    if (refAssembly.empty()) {
        std::cout << "# Warning: no reference assembly specified. Could not generate mapping "
                     "from reference assembly positions to internal column ids. "
                  << std::endl;
        return totalLength;
    }
    if (empty()) {
        std::cout << "# Warning: no alignments specified. Could not generate mapping from "
                     "reference assembly positions to internal column ids. "
                  << std::endl;
        return totalLength;
    }
    updateRefChromStarts();
    std::vector<int>::const_iterator it =
        std::lower_bound(refChromStarts.begin(), refChromStarts.end(), position);
    if (it != refChromStarts.end() && *it == position)
        return colStarts[it - refChromStarts.begin()];
    const int b = static_cast<int>(it - refChromStarts.begin()) - 1;
    if (verbose > 2)
        std::cout << "# Found alignment id " << b << " from defined " << colStarts.size()
                  << std::endl;
    if (b < 0) {
        std::cout << "# Could not find assembly id " << position << " in "
                  << Vec<int>(refChromStarts);
        std::cout << "# Column starts: " << colStarts;
        ERROR("Severe internal error encountered in convertAssemblyPositionToColumnIdSlow");
    }
    const SimpleSequenceAlignment& block = (*this)[b];
    const unsigned int row = getAssemblyRowId(b, refAssembly);
    if (row >= block.size()) return -1;
    const int start = refChromStarts[b];
    const int c0 = colStarts[b];
    if (start == position) return c0;
    const std::string& text = block.getSequences()[row];
    const std::string::size_type len = std::min<std::string::size_type>(block.getLength(),
                                                                       text.size());
    // The answer must stay inside the block: a position behind its last residue is covered by
    // no block, and the next block's first column would be a wrong answer.
    int running = start;
    for (std::string::size_type j = 0; j + 1 < len; ++j) {
        running += !isGapChar(text[j]);
        if (running == position) return c0 + static_cast<int>(j) + 1;
    }
    if (verbose > 1)
        std::cout << "# Warning: problem with computing internal column id for assembly position "
                  << position << std::endl;
    return -1;
}

std::string MAFAlignment::generateAssemblySequence(const std::string& assembly) const {
    std::string result(static_cast<std::string::size_type>(std::max(totalLength, 0)), '-');
    for (size_type b = 0; b < size() && b < colStarts.size(); ++b) {
        const SimpleSequenceAlignment& block = (*this)[b];
        const unsigned int row = getAssemblyRowId(static_cast<int>(b), assembly);
        if (row >= block.size()) continue;
        const std::string& text = block.getSequences()[row];
        const std::string::size_type start = static_cast<std::string::size_type>(colStarts[b]);
        if (start >= result.size()) continue;
        const std::string::size_type n =
            std::min({text.size(), static_cast<std::string::size_type>(block.getLength()),
                      result.size() - start});
        result.replace(start, n, text, 0, n);
    }
    return result;
}

bool MAFAlignment::validate() const {
    return totalLength > 0 && !empty() && assemblyRowIdMaps.size() == size() &&
           chromStarts.size() == size() && colStarts.size() == size() && !assemblies.empty();
}

bool MAFAlignment::validateColumnIds() const {
    if (colStarts.size() != size()) return false;
    int start = 0;
    for (size_type b = 0; b < size(); ++b) {
        if (colStarts[b] != start) return false;
        start += static_cast<int>((*this)[b].getLength());
    }
    return start == totalLength;
}

// ---------------------------------------------------------------- reading

unsigned long MAFAlignment::removeDuplicateStartIdBlocks() {
    unsigned long removed = 0;
    for (;;) {
        std::vector<char> drop(size(), 0);
        bool found = false;
        for (size_type i = 1; i < size(); ++i) {
            const SimpleSequenceAlignment& a = (*this)[i - 1];
            const SimpleSequenceAlignment& b = (*this)[i];
            if (a.getReferenceSequenceStartCol() != b.getReferenceSequenceStartCol()) continue;
            found = true;
            drop[a.getScore() <= b.getScore() ? i - 1 : i] = 1;
        }
        if (!found) break;
        size_type w = 0;
        for (size_type i = 0; i < size(); ++i) {
            if (drop[i]) {
                ++removed;
                continue;
            }
            if (w != i) (*this)[w] = std::move((*this)[i]);
            ++w;
        }
        resize(w);
    }
    return removed;
}

unsigned long MAFAlignment::pruneOverlapping() {
    unsigned long pruned = 0;
    for (size_type i = 1; i < size(); ++i) {
        SimpleSequenceAlignment& prev = (*this)[i - 1];
        const long prevStart = static_cast<long>(prev.getReferenceSequenceStartCol());
        const long start = static_cast<long>((*this)[i].getReferenceSequenceStartCol());
        const long end = prevStart + static_cast<long>(prev.getLength());
        if (start >= end) continue;
        const long d = start - prevStart;
        ERROR_IF(d < 0, "Internal error in readMAF: cannot prune overlapping alignment");
        ERROR_IF(d == 0,
                 "Error in readMAF: cannot prune overlapping alignment because it would lead to "
                 "an empty MAF block.");
        prev.prune(0, static_cast<unsigned long>(d));
        if (verbose > 0)
            std::cout << "# Pruning MAF block (first)" << i << " to new length: " << d
                      << std::endl;
        ++pruned;
    }
    return pruned;
}

void MAFAlignment::read(std::istream& in) {
    (void)in;
    ERROR("MAF reading is not available yet.");
}

void MAFAlignment::read(std::istream& in, const BEDRegions& filter) {
    (void)in;
    (void)filter;
    ERROR("MAF reading is not available yet.");
}

void MAFAlignment::read(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                        unsigned long blockMax) {
    (void)in;
    (void)filter;
    (void)blockMin;
    (void)blockMax;
    ERROR("MAF reading is not available yet.");
}

void MAFAlignment::readMAF(std::istream& in) { read(in); }

void MAFAlignment::readMAF(std::istream& in, const BEDRegions& filter) {
    readMAF(in, filter, 0, 0);
}

void MAFAlignment::readMAF(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                           unsigned long blockMax) {
    read(in, filter, blockMin, blockMax);
}

void MAFAlignment::readFASTA(std::istream& in) {
    (void)in;
    ERROR("MAF reading is not available yet.");
}
