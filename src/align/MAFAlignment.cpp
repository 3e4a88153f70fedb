// src/align/MAFAlignment.cpp
#include "align/MAFAlignment.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <utility>

#include "regions/IntervallIntSet.h"
#include "shuffle/SequenceAlignmentTools.h"
#include "util/Error.h"
#include "util/ProgressBar.h"
#include "util/StringTools.h"
#include "util/TextConstants.h"

namespace {

// Both '-' and '.' count as gaps. Position arithmetic, letter counts and the gap test of the
// reference row go through this test, so a further gap sign would have to be added here and agree
// with GAP_CHARS, which storeBlock uses.
inline bool isGapChar(char c) { return c == '-' || c == '.'; }

// The assembly is the first blank-separated word of a row name ("hg18 500" after reading).
inline std::string firstWord(const std::string& name) {
    // Without a blank, find gives npos and substr returns the whole name. A row still called
    // "hg18.chr1" would therefore be looked up under that full name, which is why prepareAlignment
    // has to rename the rows before any row map is built.
    return name.substr(0, name.find(' '));
}

// The order of the names decides the result, so callers hand them over sorted when the same group
// of assemblies has to give the same text. An empty vector gives an empty string.
std::string joinNames(const std::vector<std::string>& names) {
    std::string hash;
    for (std::vector<std::string>::size_type i = 0; i < names.size(); ++i) {
        if (i > 0) hash += '_';
        hash += names[i];
    }
    return hash;
}

// Both maps are sorted by key, so one walk over the two finds the shared keys in linear time: the
// iterator with the smaller key moves on, and on equal keys both do. For keys {hg18, mm9} and
// {mm9, rn4} the walk passes hg18, takes mm9 and ends as the first map runs out.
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
            // Keys turn up in ascending order, so the end of the set is the right hint and saves a
            // search for each insertion.
            common.insert(common.end(), i->first);
            ++i;
            ++j;
        }
    }
    return common;
}

// A set iterates in sorted order, so the same shared assemblies give the same hash whatever the
// row order in the two blocks. Two blocks with nothing in common count as an internal error and
// not as an empty hash.
std::string commonHash(const std::set<std::string>& common) {
    ERROR_IF(common.empty(),
             "Internal error: could not compute hash for common assemblies between alignment blocks.");
    return joinNames(std::vector<std::string>(common.begin(), common.end()));
}

}  // namespace

// Out of the box, blocks are turned so that the reference lies on the plus strand (strandMode 1),
// identical rows are kept (pruneAfter 0), no block is dropped for having few rows (seqMin 0), and
// row properties are thrown away once a block is stored. A null pending means that messages go
// straight to the message stream, which is not owned.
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
      verbose(1),
      inputName("input"),
      messages(&std::cout),
      pending(nullptr),
      fileLine(0) {}

MAFAlignment::~MAFAlignment() {}

// Raises an error whatever it is given, so assigning one alignment to another ends here. Blocks of
// another alignment are taken over with append instead.
void MAFAlignment::copy(const MAFAlignment&) {
    ERROR("Copying of MAF Alignments not yet implemented!");
}

// Assigning an object to itself passes without error, because copy is reached only for a different
// object.
MAFAlignment& MAFAlignment::operator=(const MAFAlignment& other) {
    if (this != &other) copy(other);
    return *this;
}

// Compares neighbours only, so the blocks must be ordered by reference start. A block's end is its
// start plus its column count, which is a reference position only while the reference row has no
// gaps. With a block at 100 of 20 columns, a next block at 115 is counted and one at 120 is not.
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
    // The other blocks go behind the present ones, without sorting or a check for overlap.
    // Position lookups search the reference starts by bisection, so the other alignment has to lie
    // behind this one on the reference. The cached refChromStarts need no clearing when blocks
    // were added: updateRefChromStarts refills them once their number differs from the block
    // count.
    totalLength += other.totalLength;
    reserve(size() + other.size());
    for (const SimpleSequenceAlignment& block : other) push_back(block);
    chromStarts.insert(chromStarts.end(), other.chromStarts.begin(), other.chromStarts.end());
    assemblies.insert(other.assemblies.begin(), other.assemblies.end());
    // Column starts and row maps are derived from the blocks, so they are rebuilt after the last
    // block is in. The chromosome starts were copied along above, because they are plain values
    // that do not depend on a block's place in the list.
    updateColumnIds();
    updateAssemblyRowIdMaps();
}

// The offset goes to the starts of every row in every block, not only to those of one assembly;
// the unnamed string has no influence on it. The starts inside the row names and the blocks' own
// reference start columns stay as they were.
void MAFAlignment::addChromStartOffset(int offset, const std::string&) {
    // Checked before any start moves; a block's rows end at most its length behind their start.
    for (size_type b = 0; b < chromStarts.size(); ++b) {
        const long length = b < size() ? static_cast<long>((*this)[b].getLength()) : 0;
        for (int start : chromStarts[b]) {
            // The sum is formed as a long so that it can exceed the int range and be seen to do
            // so. A start of 2147483600 shifted by 100 gives 2147483700, above INT_MAX, and is
            // refused here instead of overflowing in the second loop.
            const long moved = static_cast<long>(start) + offset;
            ERROR_IF(moved < 0, "Positions of alignment " << inputName << " cannot be shifted by "
                                << offset << ": the block at " << start
                                << " would start before position 0.");
            ERROR_IF(moved + length > INT_MAX,
                     "Positions of alignment " << inputName << " cannot be shifted by " << offset
                     << ": the block at " << start << " would end past position " << INT_MAX
                     << ", the largest the tool can hold.");
        }
    }
    for (Vec<int>& starts : chromStarts)
        for (int& start : starts) start += offset;
    // The cache has to be emptied first: updateRefChromStarts takes a cache with one entry per
    // block as current and would return with the unshifted starts.
    refChromStarts.clear();
    updateRefChromStarts();
}

void MAFAlignment::collapseAssembly(const std::string& assembly) {
    // Collapsing can change a block's length, so the total is summed afresh inside the loop, after
    // each block's turn. Blocks without the assembly keep their length and are still added.
    totalLength = 0;
    for (size_type i = 0; i < size(); ++i) {
        SimpleSequenceAlignment& block = (*this)[i];
        const unsigned int row = getAssemblyRowId(static_cast<int>(i), assembly);
        // A row number equal to the block's row count is getAssemblyRowId's way of saying that the
        // assembly is absent, so this test must come before the row is used.
        if (row < block.size()) {
            block.collapse(row);
        } else {
            out() << "# Warning: could not collapse alignment " << (i + 1)
                      << " because assembly not found: " << assembly << std::endl;
        }
        totalLength += static_cast<int>(block.getLength());
    }
    // The blocks behind a shortened one now begin at smaller column ids, so the column index is
    // rebuilt once all lengths are final.
    updateColumnIds();
}

// Gaps count as characters too: a block of 3 rows and 10 columns adds 30. The row count is widened
// before the multiplication so that the product is formed as an unsigned long.
unsigned long MAFAlignment::computeCharacterCount() const {
    unsigned long count = 0;
    for (const SimpleSequenceAlignment& block : *this)
        count += static_cast<unsigned long>(block.size()) * block.getLength();
    return count;
}

void MAFAlignment::dinucleotideShuffle(double normLimit, bool shuffleColumns) {
    // The work of a block grows with the square of its length: the time left is a rough guide.
    ProgressBar progress("shuffle", "columns", static_cast<unsigned long>(getTotalLength()));
    unsigned long done = 0;
    for (size_type b = 0; b < size(); ++b) {
        SimpleSequenceAlignment& block = (*this)[b];
        const unsigned long length = block.getLength();
        progress.update(done);
        // The counter moves on only after the progress bar was updated, so the bar shows the
        // columns of finished blocks and not those of the block about to be shuffled.
        done += length;
        if (verbose > 2)
            out() << "# Shuffling alignment " << (b + 1) << " of length " << length << " with "
                      << 2 * length << " iterations." << std::endl;
        SequenceAlignmentTools::dinucleotideShuffle(block, residues, normLimit,
                                                    static_cast<unsigned int>(2 * length),
                                                    shuffleColumns);
    }
    progress.finish();
}

void MAFAlignment::shuffleVertical() {
    if (verbose > 2) out() << "# Starting shuffleVertical" << std::endl;
    // Where the reference assembly has several rows in a block, the row map names the last of
    // them. Such a block fails the test below even if its first row is a reference row too.
    for (size_type b = 0; b < size(); ++b) {
        // Row 0 is the row kept in place, so it has to be the reference.
        ERROR_IF(getAssemblyRowId(static_cast<int>(b), getRefAssembly()) != 0,
                 "Vertical shuffling is only implemented for the case that the reference "
                 "assignment is the first sequence of each alignment block.");
        (*this)[b].randomShuffleColumnsGapPreserving(true);
    }
    if (verbose > 2) out() << "# Finished shuffleVertical" << std::endl;
}

// Both ends are inclusive and are reference positions. They are turned into column ids, and the
// reference row is read over that column range. Column ids run on from block to block without a
// hole, so stretches between blocks are left out: with blocks at 100 and 150 of 10 columns each,
// 105 to 154 becomes columns 5 to 14 and gives 10 characters, not 50.
std::string MAFAlignment::extractAssemblySequence(int start, int stop) const {
    ERROR_IF(stop < start,
             "Internal error (L108): Start position has to be smaller or equal stop position");
    ERROR_IF(start < getRefAssemblyBegin(),
             "Internal error: start position is smaller than smallest defined assembly coordinate");
    // The assembly end is exclusive, one behind the last covered position, so a stop equal to it
    // is already outside.
    ERROR_IF(stop >= getRefAssemblyEnd(),
             "Internal error: last position is greater than largest defined assembly coordinate");
    if (verbose > 2)
        out() << "# Started extractAssemblySequence with parameters " << start << " " << stop
                  << std::endl;
    const int i = convertAssemblyPositionToColumnId(start);
    if (verbose > 2) out() << "# The internal start position is: " << i << std::endl;
    // Two values mean "no column": -1 for a position that no block covers, and totalLength when
    // there is no reference assembly or no block to search. Testing both bounds catches either
    // one, and the caller gets an empty string.
    if (i < 0 || i >= totalLength) {
        if (verbose > 1)
            out() << "# Warning: undefined start column: " << start << " " << i << std::endl;
        return std::string();
    }
    const int j = convertAssemblyPositionToColumnId(stop);
    if (verbose > 2) out() << "# The internal end position is: " << j << std::endl;
    if (j < 0 || j >= totalLength) {
        if (verbose > 1)
            out() << "# Warning: undefined end column: " << start << " " << j << std::endl;
        return std::string();
    }
    std::string result;
    // With j below i the difference would be negative, and the cast would turn it into a huge
    // size. The guard leaves such a range to the loop, which then runs zero times.
    if (j >= i) result.reserve(static_cast<std::string::size_type>(j - i + 1));
    for (int c = i; c <= j; ++c) {
        if (verbose > 2)
            out() << "# Obtaining sequence character from internal position " << c
                      << std::endl;
        int b = 0, k = 0;
        findAlignmentIdColumnId(c, &b, &k);
        const unsigned int row = getAssemblyRowId(b, refAssembly);
        // A block without the reference ends the extraction, and what was gathered up to there is
        // returned.
        if (row >= (*this)[b].size()) break;
        result += (*this)[b].getChar(row, static_cast<unsigned long>(k));
    }
    if (verbose > 2)
        out() << "# Finished extractAssemblySequence with parameters " << start << " " << stop
                  << std::endl;
    return result;
}

// ---------------------------------------------------------------- accessors and settings

int MAFAlignment::getRefAssemblyTotLength() const { return refAssemblyTotLength; }

const std::string& MAFAlignment::getRefAssemblyChrom() const { return refAssemblyChrom; }

// Returns a copy of the cache as the last updateRefChromStarts left it. Reading a MAF or FASTA
// text empties it, and it is filled again at the first position lookup or shift.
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

void MAFAlignment::setInputName(const std::string& name) { inputName = name; }

// Only the address is kept, so the stream has to live as long as this alignment writes messages or
// until another stream is set.
void MAFAlignment::setMessageStream(std::ostream& os) { messages = &os; }

// With 0, identical rows are kept. With n above 0, a row whose text was already seen in its block
// is left out once the block holds n rows.
void MAFAlignment::setPruneAfter(unsigned long n) { pruneAfter = n; }

// Has to be set before reading if a certain assembly is wanted: the reader orients, sorts and
// degaps the blocks by it. If it is empty, the assembly of the first row kept from the text
// becomes the reference.
void MAFAlignment::setRefAssembly(const std::string& assembly) { refAssembly = assembly; }

void MAFAlignment::setRemovePropertiesMode(bool mode) { removePropertiesMode = mode; }

void MAFAlignment::setRequiredAssemblies(const std::set<std::string>& names) {
    requiredAssemblies = names;
}

void MAFAlignment::setTabooAssemblies(const std::set<std::string>& names) {
    tabooAssemblies = names;
}

// Blocks with fewer rows than this are dropped on reading. The rows are counted after taboo,
// non-required and identical rows have been left out.
void MAFAlignment::setSeqMin(unsigned long n) { seqMin = n; }

void MAFAlignment::setShuffleMode(bool mode) { shuffleMode = mode; }

// Accepts 1 (turn blocks so that the reference is on the plus strand), -1 (on the minus strand)
// and 0 (leave them as read). Another value is not refused here but by orientBlock, at the first
// block that holds the reference.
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
    // Running sum of the block lengths: lengths 5, 3 and 4 give starts 0, 5 and 8. The bisection
    // in getAlignmentId depends on this ascending order, so the index must be rebuilt after each
    // change to the number, order or length of blocks.
    colStarts.resize(size());
    int start = 0;
    for (size_type b = 0; b < size(); ++b) {
        colStarts[b] = start;
        start += static_cast<int>((*this)[b].getLength());
    }
}

void MAFAlignment::updateAssemblyRowIdMaps() {
    // Works on the renamed rows ("hg18 500"), so prepareAlignment must have run on the blocks
    // before.
    assemblyRowIdMaps.resize(size());
    for (size_type b = 0; b < size(); ++b) updateAssemblyRowIdMap(static_cast<int>(b));
}

void MAFAlignment::updateAssemblyRowIdMap(int block) {
    row_map_type& rows = assemblyRowIdMaps[block];
    rows.clear();
    const std::vector<std::string>& names = (*this)[block].getNames();
    // A later row of the same assembly overwrites the earlier one, so lookups lead to the last
    // row. storeBlock picks its reference row by the same rule; if the two differed, the gaps
    // would be taken out by one row and positions counted on another.
    for (unsigned int k = 0; k < names.size(); ++k) rows[firstWord(names[k])] = k;
}

void MAFAlignment::updateChromStarts() {
    if (verbose > 1) out() << "# Starting updateChromStarts... ";
    // Builds one list per block, parallel to its rows, from the number behind the blank in the row
    // name: "hg18 500" gives 500. A name without exactly two words is an error, so rows that
    // prepareAlignment has not renamed cannot get through.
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
    if (verbose > 1) out() << "done." << std::endl;
}

void MAFAlignment::updateRefChromStarts() const {
    // Fills the cache from a const method on first need. An equal number of entries and blocks is
    // taken to mean that it is current, so code that changes starts or blocks without changing
    // their number has to clear it first, as addChromStartOffset and readMAF do. Blocks without
    // the reference get -1.
    if (empty()) {
        refChromStarts.clear();
        return;
    }
    if (refChromStarts.size() == size()) return;
    if (verbose > 2) out() << "# Starting updateRefChromStarts..." << std::endl;
    refChromStarts.resize(size());
    for (size_type b = 0; b < size(); ++b)
        refChromStarts[b] = getChromStart(static_cast<int>(b), refAssembly);
    if (verbose > 2) out() << "# Finished updateRefChromStarts." << std::endl;
}

int MAFAlignment::getAlignmentId(int col) const {
    // Looks for the first block that starts behind the column and steps back one. With starts 0, 5
    // and 8, column 5 finds the start 8 at index 2 and gives block 1. A column past the end gives
    // the last block, a negative one gives -1.
    return static_cast<int>(std::upper_bound(colStarts.begin(), colStarts.end(), col) -
                            colStarts.begin()) - 1;
}

int MAFAlignment::getAlignmentColumnId(int col) const {
    // Indexes colStarts with the block found, so the column must not be negative and there must be
    // at least one block.
    return col - colStarts[getAlignmentId(col)];
}

void MAFAlignment::findAlignmentIdColumnId(int col, int* alignmentId, int* blockColumn) const {
    // With a single block the global column is the block's own column. This shortcut skips the
    // search and also the range check below, so a column past the end comes back without a
    // message.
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
    // The results are already set at this point. A column behind the last block is reported with
    // the block's text, but the caller still receives the too large block column.
    if (static_cast<unsigned long>(*blockColumn) >= block.getLength()) {
        out() << "# Bad Alignment column conversion: " << col << " " << totalLength << " "
                  << b << " " << size() << " " << *blockColumn << " " << block.getLength() << " "
                  << colStarts[b] << std::endl;
        out() << "# ";
        block.writeFasta(out());
    }
}

std::string MAFAlignment::getSlice(int col) const {
    // Gives one character per row of the block that holds the column, in row order, so the length
    // of the slice changes from block to block. The overload with names gives slices of equal
    // length.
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
    // Begins with a gap for each name, so an assembly missing from the block, or a row too short
    // for the column, simply stays '-'. The characters follow the sorted order of the names: for
    // {hg18, mm9} and a block with only hg18 = A, the slice is "A-".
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
    // Keeps the row order and names an assembly once for each of its rows, so entry i belongs to
    // row i.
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
    // Sorting makes the hash independent of the row order. An assembly with two rows stays in it
    // twice, so such a block is told apart from one that has a single row of it; the hash of
    // common assemblies does not make this difference.
    std::sort(names.begin(), names.end());
    return joinNames(names);
}

std::map<std::string, unsigned long> MAFAlignment::countAssembliesHashLengths() const {
    // Adds up the columns of all blocks that hold the same group of assemblies. The first access
    // to a hash creates its entry with 0, so no separate start value is needed.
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

// A missing assembly is answered with the block's row count, not with an error. Callers have to
// test for row >= size() before they use the number as an index.
unsigned int MAFAlignment::getAssemblyRowId(int block, const std::string& assembly) const {
    const row_map_type& rows = assemblyRowIdMaps[block];
    row_map_type::const_iterator it = rows.find(assembly);
    return it == rows.end() ? (*this)[block].size() : it->second;
}

int MAFAlignment::getChromStart(int block, const std::string& assembly) const {
    const unsigned int row = getAssemblyRowId(block, assembly);
    // Gives -1 both for an assembly missing from the block and for a row that has no start
    // recorded, so no index leaves the lists.
    if (row >= (*this)[block].size() || row >= chromStarts[block].size()) return -1;
    return chromStarts[block][row];
}

int MAFAlignment::getRefAssemblyBegin() const {
    // Takes the start of the first block as the smallest position, which holds because
    // finishReading sorts the blocks by reference start. Without blocks the answer is -1.
    if (empty()) return -1;
    return getChromStart(0, refAssembly);
}

int MAFAlignment::getRefAssemblyEnd() const {
    if (empty()) return 0;
    const int last = static_cast<int>(size()) - 1;
    // The end is exclusive: a last block at 500 with 20 columns gives 520, and 519 is the last
    // covered position. Columns stand for positions here because reading a MAF text removes the
    // reference gaps.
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
    // Counts the residues in front of the column and adds them to the row's start. With start 100
    // and the text "AC-GT", column 4 has A, C and G before it and gives 103. A gap column gets the
    // position of the next residue: column 2 gives 102. The minimum keeps the count inside a row
    // shorter than the block.
    const std::string::size_type end = std::min(static_cast<std::string::size_type>(k), text.size());
    for (std::string::size_type j = 0; j < end; ++j) position += !isGapChar(text[j]);
    if (verbose > 4) {
        const char c = static_cast<std::string::size_type>(k) < text.size() ? text[k] : '-';
        out() << "# Back conversion result: " << refAssembly << " " << c << " " << col << " "
                  << position << " " << convertAssemblyPositionToColumnId(position) << std::endl;
    }
    return position;
}

MAFAlignment::AssemblyRows MAFAlignment::getAssemblyRows(const std::string& assembly) const {
    // Collects per block what the fast conversions need, so that a long run of lookups does not
    // repeat the map search and the gap count. It is a snapshot: after a change to blocks, rows or
    // starts it has to be built again.
    AssemblyRows rows;
    rows.row.resize(size());
    rows.start.resize(size());
    rows.gapFree.resize(size());
    for (size_t b = 0; b < size(); ++b) {
        const int block = static_cast<int>(b);
        rows.row[b] = getAssemblyRowId(block, assembly);
        rows.start[b] = getChromStart(block, assembly);
        if (rows.row[b] >= (*this)[b].size()) continue;
        const std::string& text = (*this)[b].getSequences()[rows.row[b]];
        rows.gapFree[b] = std::none_of(text.begin(), text.end(), isGapChar);
    }
    return rows;
}

// Gives the same answers as the overload without the table, provided the table was built for this
// assembly and the present blocks. The name itself is used only at verbosity above 4.
int MAFAlignment::getAssemblyPosition(int col, const std::string& assembly,
                                      const AssemblyRows& rows) const {
    if (verbose > 4) return getAssemblyPosition(col, assembly);  // it writes each conversion
    int b = 0, k = 0;
    findAlignmentIdColumnId(col, &b, &k);
    const SimpleSequenceAlignment& block = (*this)[b];
    const unsigned int row = rows.row[b];
    if (row >= block.size()) return -1;
    const std::string& text = block.getSequences()[row];
    const std::string::size_type end = std::min(static_cast<std::string::size_type>(k), text.size());
    // Without gaps, each column in front is one residue, so the count is the column itself: start
    // 100 and block column 7 give 107 without a look at the text.
    if (rows.gapFree[b]) return rows.start[b] + static_cast<int>(end);
    int position = rows.start[b];
    for (std::string::size_type j = 0; j < end; ++j) position += !isGapChar(text[j]);
    return position;
}

int MAFAlignment::convertAssemblyPositionToColumnId(int position) const {
    return convertAssemblyPositionToColumnIdSlow(position);
}

bool MAFAlignment::findReferenceBlock(int position, int& block) const {
    updateRefChromStarts();
    // Finds the last block that starts at or before the position, and returns true only for an
    // exact start. With starts 100, 200 and 300, position 200 gives block 1 and true, 250 gives
    // block 1 and false, and 50 gives block -1. The bisection needs ascending starts.
    std::vector<int>::const_iterator it =
        std::lower_bound(refChromStarts.begin(), refChromStarts.end(), position);
    block = static_cast<int>(it - refChromStarts.begin());
    if (it != refChromStarts.end() && *it == position) return true;
    --block;
    return false;
}

int MAFAlignment::convertAssemblyPositionToColumnId(int position,
                                                   const AssemblyRows& reference) const {
    // The walk keeps its messages and every case but the common one.
    if (verbose > 2 || refAssembly.empty() || empty() || reference.row.size() != size())
        return convertAssemblyPositionToColumnIdSlow(position);
    int b = 0;
    if (findReferenceBlock(position, b)) return colStarts[b];
    // A position before the first block is left to the slow version, which reports it and raises
    // the error. Blocks whose reference row has gaps go there too, since their columns have to be
    // counted.
    if (b < 0 || !reference.gapFree[b]) return convertAssemblyPositionToColumnIdSlow(position);
    const SimpleSequenceAlignment& block = (*this)[b];
    const unsigned int row = reference.row[b];
    if (row >= block.size()) return -1;
    const long length = static_cast<long>(
        std::min<std::string::size_type>(block.getLength(), block.getSequences()[row].size()));
    // On a gap-free row the walk reaches position start + k after column k - 1 and answers
    // column k, as long as that is not past the block's last column.
    const long k = static_cast<long>(position) - refChromStarts[b];
    if (k < length) return colStarts[b] + static_cast<int>(k);
    return verbose > 1 ? convertAssemblyPositionToColumnIdSlow(position) : -1;  // its warning
}

int MAFAlignment::convertAssemblyPositionToColumnIdSlow(int position) const {
    if (verbose > 2) out() << "# Starting convertAssemblyPositionToColumnIdSlow" << std::endl;
    // A missing reference and an alignment without blocks are both answered with totalLength, one
    // past the last column. A position that no block covers gives -1 further down. Callers must
    // reject both values.
    if (refAssembly.empty()) {
        out() << "# Warning: no reference assembly specified. Could not generate mapping "
                     "from reference assembly positions to internal column ids. "
                  << std::endl;
        return totalLength;
    }
    if (empty()) {
        out() << "# Warning: no alignments specified. Could not generate mapping from "
                     "reference assembly positions to internal column ids. "
                  << std::endl;
        return totalLength;
    }
    int b = 0;
    if (findReferenceBlock(position, b)) return colStarts[b];
    if (verbose > 2)
        out() << "# Found alignment id " << b << " from defined " << colStarts.size()
                  << std::endl;
    if (b < 0) {
        out() << "# Could not find assembly id " << position << " in "
                  << Vec<int>(refChromStarts);
        out() << "# Column starts: " << colStarts;
        ERROR("Severe internal error encountered in convertAssemblyPositionToColumnIdSlow");
    }
    const SimpleSequenceAlignment& block = (*this)[b];
    const unsigned int row = getAssemblyRowId(b, refAssembly);
    if (row >= block.size()) return -1;
    const int start = refChromStarts[b];
    const int c0 = colStarts[b];
    if (start == position) return c0;
    const std::string& text = block.getSequences()[row];
    // Uses the shorter of the block length and the row text, so a row that ends early is not read
    // past its end.
    const std::string::size_type len = std::min<std::string::size_type>(block.getLength(),
                                                                       text.size());
    // The answer must stay inside the block: a position behind its last residue is covered by
    // no block, and the next block's first column would be a wrong answer.
    int running = start;
    // Stops one column short of the end so that the answer j + 1 is still a column of this block.
    // With start 100 and the text "A-CG", position 102 is reached after column 2 (A and C
    // counted), and the answer is block column 3, the G.
    for (std::string::size_type j = 0; j + 1 < len; ++j) {
        running += !isGapChar(text[j]);
        if (running == position) return c0 + static_cast<int>(j) + 1;
    }
    if (verbose > 1)
        out() << "# Warning: problem with computing internal column id for assembly position "
                  << position << std::endl;
    return -1;
}

std::string MAFAlignment::generateAssemblySequence(const std::string& assembly) const {
    // Starts as a row of gaps as long as the whole alignment and overwrites the stretches where
    // the assembly has a row. Two blocks of 3 and 2 columns, with the assembly only in the second
    // as "AC", give "---AC".
    std::string result(static_cast<std::string::size_type>(std::max(totalLength, 0)), '-');
    for (size_type b = 0; b < size() && b < colStarts.size(); ++b) {
        const SimpleSequenceAlignment& block = (*this)[b];
        const unsigned int row = getAssemblyRowId(static_cast<int>(b), assembly);
        if (row >= block.size()) continue;
        const std::string& text = block.getSequences()[row];
        const std::string::size_type start = static_cast<std::string::size_type>(colStarts[b]);
        if (start >= result.size()) continue;
        // The copied length is limited by the row text, the block and the room left in the result.
        // As many characters are replaced as are put in, so the result keeps its length and later
        // blocks still land at their column starts.
        const std::string::size_type n =
            std::min({text.size(), static_cast<std::string::size_type>(block.getLength()),
                      result.size() - start});
        result.replace(start, n, text, 0, n);
    }
    return result;
}

bool MAFAlignment::validate() const {
    // Compares only the sizes of the per-block lists with the block count, not their contents.
    // validateColumnIds recomputes the column starts themselves.
    return totalLength > 0 && !empty() && assemblyRowIdMaps.size() == size() &&
           chromStarts.size() == size() && colStarts.size() == size() && !assemblies.empty();
}

bool MAFAlignment::validateColumnIds() const {
    if (colStarts.size() != size()) return false;
    // Repeats the running sum of updateColumnIds and compares. The final sum has to equal
    // totalLength as well, which shows up a block whose length changed after the total was taken.
    int start = 0;
    for (size_type b = 0; b < size(); ++b) {
        if (colStarts[b] != start) return false;
        start += static_cast<int>((*this)[b].getLength());
    }
    return start == totalLength;
}

// ---------------------------------------------------------------- reading

unsigned long MAFAlignment::removeDuplicateStartIdBlocks() {
    // Expects the blocks sorted, since only neighbours are compared. Of two neighbours with the
    // same start the one with the lower score goes, and on equal scores the earlier one. One pass
    // may not be enough: scores 5, 3 and 4 at one start lose the 3 in the first pass, and only
    // then do 5 and 4 meet. The loop ends when no neighbours share a start.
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
            // The kept blocks are moved forward over the dropped ones, which keeps their order and
            // copies no sequence text. The test avoids moving a block onto itself.
            if (w != i) (*this)[w] = std::move((*this)[i]);
            ++w;
        }
        resize(w);
    }
    return removed;
}

unsigned long MAFAlignment::pruneOverlapping() {
    // Cuts each block where the next one starts: a block at 100 with 30 columns, followed by one
    // at 120, keeps 20 columns. This needs strictly ascending starts and reference rows without
    // gaps, so that a difference of positions is also a number of columns. Comparing neighbours is
    // enough, because a block cut at its successor's start cannot reach the blocks behind it.
    unsigned long pruned = 0;
    for (size_type i = 1; i < size(); ++i) {
        SimpleSequenceAlignment& prev = (*this)[i - 1];
        // Start columns are taken as signed numbers so that blocks in the wrong order give a
        // negative difference, which is reported, and not a huge unsigned one.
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
            out() << "# Pruning MAF block (first)" << i << " to new length: " << d
                      << std::endl;
        ++pruned;
    }
    return pruned;
}

namespace {

// The row texts of a large alignment are written once into fresh memory. In 4 KiB pages that
// costs one page fault per page, which on common virtual machines is a large share of the whole
// reading time. While a MAF text is read, the heap therefore grows in large steps, and each new
// stretch is offered to the system for transparent huge pages (taken where the system grants
// them on request; elsewhere the advice changes nothing).
class HeapGrowth {
public:
    HeapGrowth() {
        mallopt(M_TOP_PAD, static_cast<int>(GROWTH_STEP));
        // Setting the pad fixes the mmap threshold; keep it where it would have adapted to.
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(MMAP_THRESHOLD));
        // Begins at the present end of the heap, so memory in use before the reading started is
        // not advised.
        advisedEnd = heapEnd();
    }
    ~HeapGrowth() { mallopt(M_TOP_PAD, static_cast<int>(DEFAULT_TOP_PAD)); }

    // Advises the whole huge pages between the last advised end and the heap's end.
    void update() {
        // The end is rounded down and the start up to a page border; the masks work because the
        // page size is a power of two. With 2 MiB pages, an advised end at 3 MiB and a heap end at
        // 9 MiB, the range is 4 to 8 MiB. If no whole page fits, the advised end stays, and the
        // remainder is looked at again in the next call.
        const uintptr_t end = heapEnd() & ~(HUGE_PAGE - 1);
        const uintptr_t start = (advisedEnd + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        if (end <= start) return;
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
        advisedEnd = end;
    }

private:
    // A call of sbrk with 0 moves nothing and only returns the current end of the heap.
    static uintptr_t heapEnd() { return reinterpret_cast<uintptr_t>(sbrk(0)); }

    static const uintptr_t HUGE_PAGE = 2u << 20;
    static const size_t GROWTH_STEP = 64u << 20;
    static const size_t MMAP_THRESHOLD = 32u << 20;
    static const size_t DEFAULT_TOP_PAD = 128u << 10;
    uintptr_t advisedEnd;
};

// A block header is "a" alone or "a" and a blank: the score is optional in MAF.
inline bool isBlockHeader(const std::string& line) {
    // The second character has to be a blank, so that other lines starting with the letter a are
    // not taken for headers.
    return !line.empty() && line[0] == 'a' && (line.size() == 1 || line[1] == ' ');
}

// Lines of a MAF text as the reader numbers them, read one at a time into one buffer: a carriage
// return at the end is dropped (CRLF files read like LF files) and empty lines are left out.
// number follows the lines of the file, empty ones included: it is the line being read, then
// the last line read. A stream that stops in a failed state (a line too long for the memory
// left, a read error) has not reached its end, so fetch calls onFailure instead of ending.
class StreamLines {
public:
    // The line number is a reference to a counter outside, so that a failure raised elsewhere can
    // still name the line. The stream is not owned and must outlive this reader.
    StreamLines(std::istream& in, unsigned long& number, std::function<void()> onFailure)
        : in(in), number(number), onFailure(std::move(onFailure)), count(0), ended(false),
          broken(false) {}

    // Makes line index current; indices only move forward, by one at a time.
    bool fetch(unsigned long index) {
        // Asking again for the line already held reads nothing, since count is then index + 1.
        // parseBlock relies on this: it stops on the line that ends its block without moving on,
        // and readBlocks fetches the same line once more as the next header.
        while (count <= index) {
            if (!readNext()) {
                if (broken) onFailure();
                return false;
            }
            ++count;
        }
        return true;
    }
    const std::string& line() const { return buffer; }
    unsigned long lineNumber() const { return number; }
    // Ends the text here: drain() then reads no further.
    void stop() { ended = true; }
    // Reads the rest of the text; the number of lines in all.
    unsigned long drain() {
        while (readNext()) ++count;
        // Counts the lines handed out, without empty ones, while the line number includes them:
        // two text lines with an empty one between give a count of 2 and the number 3. The current
        // line is lost by this call.
        return count;
    }

private:
    bool readNext() {
        if (ended) return false;
        // The number is raised before the read, so if memory runs out inside getline it already
        // names the line that failed. A line holding only a carriage return becomes empty and is
        // skipped like the other empty ones.
        for (++number; std::getline(in, buffer); ++number) {
            if (!buffer.empty() && buffer.back() == '\r') buffer.pop_back();
            if (!buffer.empty()) return true;
        }
        ended = true;
        // At a normal end getline sets the end-of-file state. A failed read without it, or with
        // the bad state, means that text was left unread. In the normal case the number was raised
        // for a line that does not exist and is taken back.
        broken = in.bad() || !in.eof();
        if (!broken) --number;  // no line was begun
        return false;
    }

    std::istream& in;
    unsigned long& number;
    std::function<void()> onFailure;
    std::string buffer;
    unsigned long count;
    bool ended;
    bool broken;
};

// The same for lines already held, numbered from 1.
class HeldLines {
public:
    explicit HeldLines(const Vec<std::string>& lines) : lines(lines), current(0) {}
    // Unlike the stream reader, this one can move to an arbitrary index and keeps empty lines, so
    // an empty line gets a number here and ends the block in parseBlock.
    bool fetch(unsigned long index) {
        if (index >= lines.size()) return false;
        current = index;
        return true;
    }
    const std::string& line() const { return lines[current]; }
    unsigned long lineNumber() const { return current + 1; }

private:
    // Refers to the caller's lines without copying them, so they have to outlive this object.
    const Vec<std::string>& lines;
    unsigned long current;
};

// Points into the line it was cut from and owns nothing. It holds only until the reader fetches
// the next line; what is needed longer is copied with str().
struct Word {
    const char* begin;
    std::string::size_type size;
    std::string str() const { return std::string(begin, size); }
};

// Up to max words of the line, split at runs of blanks; the number found.
unsigned int splitWords(const std::string& line, Word* words, unsigned int max) {
    // Only the blank separates words; a tab stays part of its word. Stopping at max words means
    // that the result cannot say how many more there are, so parseBlock asks for 8 to notice a
    // line with more than 7.
    unsigned int n = 0;
    const char* p = line.data();
    const char* end = p + line.size();
    while (n < max) {
        while (p < end && *p == ' ') ++p;
        // Reached when only blanks were left, so trailing blanks do not produce an empty word.
        if (p == end) break;
        const char* wordStart = p;
        // Row texts are long: look for the blank that ends a word with memchr.
        const void* blank = std::memchr(p, ' ', static_cast<size_t>(end - p));
        p = blank ? static_cast<const char*>(blank) : end;
        words[n].begin = wordStart;
        words[n].size = static_cast<std::string::size_type>(p - wordStart);
        ++n;
    }
    return n;
}

// The first two parts of a row name split at '.' (empty parts left out); the number of parts,
// counted up to 2.
unsigned int splitName(const std::string& name, std::string& first, std::string& second) {
    // For "hg18.chr1.2" this gives hg18 and chr1; later parts are dropped. If the name has no dot,
    // first gets the whole name and second keeps its former value, so the caller has to look at
    // the returned number.
    const std::vector<std::string> parts = getTokens(name, ".", false);
    if (!parts.empty()) first = parts[0];
    if (parts.size() > 1) second = parts[1];
    return static_cast<unsigned int>(std::min<std::vector<std::string>::size_type>(parts.size(), 2));
}

// Row text upper-cased into text (whose storage is reused).
void assignUpperCase(const Word& word, std::string& text) {
    text.resize(word.size);
    const unsigned char* from = reinterpret_cast<const unsigned char*>(word.begin);
    unsigned char* to = reinterpret_cast<unsigned char*>(&text[0]);
    // Branch-free so that the compiler copies and converts many characters per step.
    for (std::string::size_type i = 0; i < word.size; ++i) {
        const unsigned char c = from[i];
        // The difference to 'a' is taken as an unsigned char, so characters below 'a' wrap to
        // large values and a single comparison finds the lower-case letters. For 'g' it is 6,
        // which gives 1 << 5 = 32, and 103 - 32 = 71 is 'G'. For '-' it is 204, so nothing is
        // subtracted.
        to[i] = static_cast<unsigned char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
    }
}

// The non-gap characters of a row text.
unsigned long countLetters(const Word& text) {
    // Every row of a large alignment passes here. Counted in stretches of 255 characters into a
    // one-byte count, the compiler tests many characters per instruction; a wide count per
    // character costs ten times as much.
    unsigned long gaps = 0;
    std::string::size_type i = 0;
    while (i < text.size) {
        const std::string::size_type end = std::min<std::string::size_type>(i + 255, text.size);
        // A stretch has at most 255 characters, so even one made up of gaps fits into the byte.
        // One character more could wrap it to 0 and lose 256 gaps.
        unsigned char stretch = 0;
        for (; i < end; ++i) stretch += isGapChar(text.begin[i]);
        gaps += stretch;
    }
    return text.size - gaps;
}

// The numbers of an "s" line and the letters of its text.
struct RowFields {
    long start;
    long size;
    long srcSize;
    unsigned long letters;
};

std::string numberFault(const char* field, const Word& word, long& value) {
    if (parseLong(word.str(), value)) return std::string();
    return std::string(field) + " \"" + word.str() + "\" is not a whole number";
}

// Why the numbers or the strand of a seven-word "s" line cannot be taken; empty when they can.
// Positions are ints, so every position of the row (start + size, or + letters where the text
// holds more) and the source size must fit one; the row must also lie inside its source, or
// turning it onto the other strand would give it a negative start.
std::string rowFault(const Word* words, RowFields& row) {
    // Expects row.letters to be filled already, and reports the first fault it meets. The numbers
    // are parsed first because the later tests compare them.
    std::string fault = numberFault("start", words[2], row.start);
    if (fault.empty()) fault = numberFault("size", words[3], row.size);
    if (fault.empty()) fault = numberFault("srcSize", words[5], row.srcSize);
    if (!fault.empty()) return fault;
    const std::string strand = words[4].str();
    if (strand != "+" && strand != "-") return "strand \"" + strand + "\" is neither + nor -";
    if (row.start < 0) return "start " + std::to_string(row.start) + " is negative";
    if (row.size < 0) return "size " + std::to_string(row.size) + " is negative";
    if (row.srcSize < 1) return "srcSize " + std::to_string(row.srcSize) + " is below 1";
    // The larger of the declared size and the counted letters, since positions are later counted
    // along the letters. With srcSize 100, a row at 95 with 5 letters reaches exactly 100 and is
    // accepted; at 96 it is refused.
    const long extent = std::max(row.size, static_cast<long>(row.letters));
    // The texts are made only for a refused row: every row of a genome passes through here.
    auto extentText = [&] {
        return (row.size >= extent ? " + size " : " + letters ") + std::to_string(extent);
    };
    auto beyondInt = [] {
        return " beyond " + std::to_string(INT_MAX) + ", the largest position the tool can hold";
    };
    if (row.start > INT_MAX) return "start " + std::to_string(row.start) + " is" + beyondInt();
    // Subtracting from INT_MAX avoids forming a sum that might overflow. The tests above ensure
    // that start lies between 0 and INT_MAX, so the difference is not negative.
    if (extent > INT_MAX - row.start)
        return "start " + std::to_string(row.start) + extentText() + " reaches" + beyondInt();
    if (row.srcSize > INT_MAX)
        return "srcSize " + std::to_string(row.srcSize) + " is" + beyondInt();
    if (row.start + extent > row.srcSize)
        return "start " + std::to_string(row.start) + extentText() + " reaches beyond srcSize " +
               std::to_string(row.srcSize);
    return std::string();
}

// Column ranges [first, second) at which the guide row has residues.
void residueRuns(const std::string& guide, std::vector<std::pair<size_t, size_t> >& runs) {
    // For the guide "AC--G-T" the runs are [0,2), [4,5) and [6,7). Gaps at the end leave start and
    // c equal, and such an empty range is not stored.
    runs.clear();
    size_t c = 0;
    while (c < guide.size()) {
        while (c < guide.size() && isGapChar(guide[c])) ++c;
        const size_t start = c;
        while (c < guide.size() && !isGapChar(guide[c])) ++c;
        if (c > start) runs.push_back(std::make_pair(start, c));
    }
}

// The row without the guide's gap columns, in storage of exactly its size.
std::string collapsedCopy(const std::string& text, const std::string& guide,
                          const std::vector<std::pair<size_t, size_t> >& runs) {
    // The first loop only adds up the final length, so that the result is allocated once. The
    // second appends the pieces run by run: the guide "AC--G" has the runs [0,2) and [4,5), and
    // turns the text "TTAAC" into "TTC". Columns of the text behind the end of the guide are kept
    // as they are.
    size_t n = text.size() > guide.size() ? text.size() - guide.size() : 0;
    for (const auto& run : runs) {
        if (run.first >= text.size()) break;
        n += std::min(run.second, text.size()) - run.first;
    }
    std::string result;
    result.reserve(n);
    for (const auto& run : runs) {
        if (run.first >= text.size()) break;
        result.append(text, run.first, std::min(run.second, text.size()) - run.first);
    }
    if (text.size() > guide.size()) result.append(text, guide.size(), std::string::npos);
    return result;
}

// The order has to be strict: two equal starts already give false. Sorted blocks that fail this
// test therefore contain duplicates.
bool startsAscend(const MAFAlignment& maf) {
    for (MAFAlignment::size_type i = 1; i < maf.size(); ++i)
        if (maf[i - 1].getReferenceSequenceStartCol() >= maf[i].getReferenceSequenceStartCol())
            return false;
    return true;
}

}  // namespace

// While a MAF text is streamed at verbosity above 0, the messages of the reading loop are held
// back: the line count comes first, and it is known only at the end of the text. A fatal error
// on the way reads the rest of the text to count it, then shows everything.
struct MAFAlignment::PendingOutput {
    std::ostringstream text;
    // Set in readMAF to the drain of its line reader. It refers to local variables there, so it
    // may be called only while that function runs.
    std::function<unsigned long()> countLines;
};

// The methods of this class write their messages through this one, so while pending is set they
// land in the held text, in order. Writing to the message stream directly during the reading loop
// would put a message ahead of the line count.
std::ostream& MAFAlignment::out() const {
    if (pending) return pending->text;
    return *messages;
}

void MAFAlignment::writePendingOutput(bool countLines) const {
    // Does nothing when no messages are held, so the failure methods can call it at any time. The
    // held text is neither emptied nor detached here; readMAF resets pending itself right after
    // the call.
    if (!pending) return;
    if (countLines) *messages << "#  Read " << pending->countLines() << " lines" << std::endl;
    *messages << pending->text.str() << std::flush;
}

void MAFAlignment::failRead(const std::string& message) const {
    // The held messages have to go out before the error is raised, since they tell how far the
    // reading came.
    writePendingOutput(true);
    ERROR(message);
}

namespace {

[[noreturn]] void failInInput(const std::string& input, unsigned long line,
                              const std::string& what) {
    if (line == 0) ERROR("Error in alignment file " << input << ": " << what);
    ERROR("Error in alignment file " << input << ", line " << line << ": " << what);
}

}  // namespace

void MAFAlignment::failAt(unsigned long line, const std::string& what) const {
    writePendingOutput(true);
    failInInput(inputName, line, what);
}

// Counting the rest of the text could run out of memory again: the held messages go out alone.
void MAFAlignment::failOutOfMemory() const {
    writePendingOutput(false);
    failInInput(inputName, fileLine, "out of memory while reading the alignment.");
}

unsigned long MAFAlignment::rowLine(unsigned int row) const {
    // rowLines runs parallel to the rows of the block parsed last. After a FASTA text it is empty,
    // and the answer is 0.
    return row < rowLines.size() ? rowLines[row] : 0;
}

// Reads one block, starting at line lineCounter, and leaves lineCounter on the line that ended it,
// so that the caller can go on there. Score and start column are reset here, but rows are only
// added: the block passed in must hold none. Words point into the current line, so what is kept of
// a row is copied before the next fetch.
template <typename Lines>
void MAFAlignment::parseBlock(Lines& lines, SimpleSequenceAlignment& block,
                              std::vector<std::string>& spare, unsigned long pruneLimit,
                              const std::set<std::string>& required,
                              const std::set<std::string>& taboo) {
    block.setScore(0.0);
    block.setReferenceSequenceStartCol(0);
    rowLines.clear();
    if (!lines.fetch(lineCounter)) return;
    {
        const std::string& header = lines.line();
        if (!isBlockHeader(header)) {
            if (verbose > 2) out() << "# Ignoring strange line:" << lineCounter << header << std::endl;
            // The line counter stays where it is and the block stays empty, so a caller sees from
            // the missing rows that nothing was read.
            return;
        }
        if (verbose > 2)
            out() << "# Detected new alignment block in line " << lineCounter << ":" << header
                  << std::endl;
        const std::vector<std::string> words = getTokens(header, " ", false);
        if (words.size() > 1) {  // a bare "a" is a header without score
            // A header "a score=23.0" splits into the words a and score=23.0, and the second into
            // exactly two parts at the equals sign. Further words of the header are not looked at.
            const std::vector<std::string> parts = getTokens(words[1], "=", false);
            if (parts.size() != 2)
                failAt(lines.lineNumber(),
                       "Error reading MAF block: Expected line of form: a score=VALUE");
            double score = 0.0;
            if (!parseDouble(parts[1], score))
                failAt(lines.lineNumber(), "score \"" + parts[1] + "\" is not a number");
            block.setScore(score);
        }
    }
    ++lineCounter;
    // The seen texts matter only for pruning identical rows and for one message.
    const bool trackSeen = pruneLimit != 0 || verbose > 1;
    // Raw row texts of this block. Each entry is a full copy of a row, so the set is filled only
    // when pruning or the closing message needs it.
    std::set<std::string> seen;
    std::string::size_type width = std::string::npos;  // columns of the block's first row
    Word words[8];
    while (lines.fetch(lineCounter)) {
        const std::string& line = lines.line();
        // A line shorter than 6 characters that is not a row ends the block; a bare "a" of the
        // next block is caught here. The line is not consumed, so readBlocks sees it again.
        if (line[0] != 's' && line.size() < 6) break;
        if (verbose > 3)
            out() << "# Working on processed line" << (lineCounter + 1) << ":" << line << std::endl;
        if (line[0] == 'a') {
            if (block.size() > 0) break;
            width = std::string::npos;  // the rows read on belong to this header's block
            ++lineCounter;
            continue;
        }
        if (line[0] != 's') {
            // Longer lines of other kinds inside a block are passed over without ending it.
            ++lineCounter;
            continue;
        }
        if (verbose > 3) out() << "# Recognized sequence entry!" << std::endl;
        const unsigned long number = lines.lineNumber();
        // Eight words are asked for although seven are right, so that a line with too many fields
        // is noticed as well.
        const unsigned int found = splitWords(line, words, 8);
        if (found != 7)
            failAt(number, "malformed \"s\" line: a row has 7 fields (s, name, start, size, "
                           "strand, srcSize, text), this one " +
                               std::string(found > 7 ? "more" : std::to_string(found)));
        const std::string name = words[1].str();
        RowFields fields;
        // Has to come before rowFault, which uses the letter count for the extent of the row.
        fields.letters = countLetters(words[6]);
        const std::string fault = rowFault(words, fields);
        if (!fault.empty()) failAt(number, "row \"" + name + "\": " + fault);
        // The width is taken from the first row even if that row is left out further down, so rows
        // of ignored assemblies are checked against it too.
        if (width == std::string::npos) width = words[6].size;
        if (words[6].size != width)
            failAt(number, "row \"" + name + "\" is " + std::to_string(words[6].size) +
                               " columns long, the rows before it in its block " +
                               std::to_string(width));
        // Taken as a warning: a real alignment has such a row, and its letters are what counts.
        if (fields.letters != static_cast<unsigned long>(fields.size))
            std::cerr << "Warning in alignment file " << inputName << ", line " << number
                      << ": row \"" << name << "\" has " << fields.letters
                      << " letters, its size field says " << fields.size << std::endl;
        std::string assembly, chrom;
        // A name without a dot gives an assembly for the taboo and required tests below, but no
        // property is stored for it. prepareAlignment then stops at that row because its assembly
        // is missing.
        const unsigned int parts = splitName(name, assembly, chrom);
        SequenceAlignment::properties_type properties;
        if (parts >= 2) {
            properties["assembly"] = assembly;
            properties["chrom"] = chrom;
            if (!refAssembly.empty() && assembly == refAssembly) {
                if (!refAssemblyChrom.empty() && refAssemblyChrom != chrom)
                    failAt(number, "The MAF blocks of the reference assembly must all correspond "
                                   "to the same chromosome! Row \"" + name + "\" is on " + chrom +
                                       ", the blocks before it on " + refAssemblyChrom + ".");
                // The first reference row fixes chromosome and source size; later ones must name
                // the same chromosome. The cast fits because rowFault limits srcSize to INT_MAX.
                if (refAssemblyChrom.empty()) {
                    refAssemblyChrom = chrom;
                    refAssemblyTotLength = static_cast<int>(fields.srcSize);
                }
            }
        }
        if (!taboo.empty() && taboo.count(assembly) > 0) {
            if (verbose > 1)
                out() << "# Ignoring sequence due to taboo assembly: " << assembly << " : line: "
                      << line << std::endl;
            // The line counter has to move on for a skipped row too, or the loop would fetch the
            // same line forever.
            ++lineCounter;
            continue;
        }
        if (!required.empty() && required.count(assembly) == 0) {
            if (verbose > 1)
                out() << "# Ignoring sequence due to required assembly: " << line << std::endl;
            ++lineCounter;
            continue;
        }
        properties["chromStart"] = words[2].str();
        properties["length"] = words[3].str();
        properties["strand"] = words[4].str();
        properties["totLength"] = words[5].str();
        if (verbose > 3)
            out() << "# Adding sequence " << name << " : " << words[6].str() << std::endl;
        bool repeated = false;
        // An insertion that fails means that the same text came before in this block. The
        // comparison is made on the text as written, so a difference in upper and lower case makes
        // two rows distinct.
        if (trackSeen) repeated = !seen.insert(words[6].str()).second;
        // With a limit of 2 and three identical rows, the first two are stored, since the block
        // then holds 0 and 1 rows. The third meets 2 rows and a known text, and is left out.
        if (pruneLimit != 0 && block.size() >= pruneLimit && repeated) {
            if (verbose > 1)
                out() << "# Not storing identical sequence " << name << " of length "
                      << words[6].size << std::endl;
        } else {
            // Upper-cased on the way in: the only later use of the raw text is the seen set.
            std::string text;
            // Takes over the storage of a row of an earlier block, so that reading many blocks
            // does not allocate a new text for every row.
            if (!spare.empty()) {
                text.swap(spare.back());
                spare.pop_back();
            }
            assignUpperCase(words[6], text);
            block.addSequenceMoved(std::move(text), std::string(name), std::move(properties));
            // Belongs to the line above: the list must grow by one for each stored row and for no
            // other, or later messages name the wrong line.
            rowLines.push_back(number);
        }
        ++lineCounter;
    }
    if (verbose > 1)
        out() << "# Read MAF block with " << block.size() << " ( " << seen.size()
              << " ) sequences and length " << block.getLength() << std::endl;
}

SimpleSequenceAlignment MAFAlignment::readAlignment(const Vec<std::string>& lines,
                                                    unsigned long pruneLimit,
                                                    const std::set<std::string>& required,
                                                    const std::set<std::string>& taboo) {
    // Parsing starts at index lineCounter of the given lines and moves that member on, so repeated
    // calls walk from block to block. The member has to stand on a header line; otherwise the
    // returned block is empty.
    HeldLines source(lines);
    SimpleSequenceAlignment block;
    std::vector<std::string> spare;
    parseBlock(source, block, spare, pruneLimit, required, taboo);
    return block;
}

// Gives 1 for plus, -1 for minus and 0 when the assembly or a usable strand is missing.
// orientBlock compares these values directly with strandMode.
int MAFAlignment::isPlusStrand(const SequenceAlignment& block, const std::string& assembly) const {
    const unsigned int row = block.findSequenceByProperty("assembly", assembly);
    if (row >= block.size()) {
        out() << "Could not find sequence with assembly name " << assembly << " in alignment!"
              << std::endl;
        return 0;
    }
    const std::string strand = block.getSequenceProperty(row, "strand");
    if (strand == "+") return 1;
    if (strand == "-") return -1;
    return 0;
}

bool MAFAlignment::prepareAlignment(SequenceAlignment& block, const BEDRegions& filter,
                                    const std::string& reference) const {
    // Stays false until a reference row is met, so a block without one is rejected even when no
    // filter is set. Each reference row sets the result anew, so with several of them the last one
    // decides.
    bool accepted = false;
    const bool filterActive = filter.isDefined();
    for (unsigned int i = 0; i < block.size(); ++i) {
        const std::string assembly = block.getSequenceProperty(i, "assembly");
        if (assembly.empty())
            failAt(rowLine(i), "No assembly defined in alignment with sequence " +
                                   block.getName(i) + " (a row name is assembly.chromosome)");
        std::string start = block.getSequenceProperty(i, "chromStart");
        if (start.empty()) {
            out() << "# Warning: no ChromStart property defined in sequence with name "
                  << block.getName(i) << std::endl;
            start = "0";
        }
        // This form of name, assembly and start separated by one blank, is what the row maps and
        // updateChromStarts read later. The properties may be dropped after storing, and then the
        // name is the only place where the start is kept.
        block.setName(assembly + " " + start, i);
        if (assembly != reference) continue;
        const std::string chrom = block.getSequenceProperty(i, "chrom");
        if (chrom.empty())
            failAt(rowLine(i), "No chrom property defined in alignment: " + assembly + " " + chrom);
        const long first = ::stol(start);
        unsigned long residueCount = 0, gapCount = 0;
        block.countCharacters(residueCount, gapCount, i);
        // The last position is inclusive: a row at 100 with 20 residues ends at 119. Only residues
        // are counted, because gaps take up no positions.
        const long last = first + static_cast<long>(residueCount) - 1;
        // Sorting, the removal of duplicates and the pruning of overlaps all work with this value,
        // so it must be set before the block is stored.
        block.setReferenceSequenceStartCol(static_cast<unsigned long>(first));
        accepted = true;
        if (filterActive) {
            accepted = filter.overlaps(chrom, static_cast<int>(first), static_cast<int>(last));
            if (verbose > 4)
                out() << "# Result of overlap of : " << first << " " << last << " : "
                      << (accepted ? 1 : 0) << std::endl;
        }
    }
    return accepted;
}

// Both block limits are 0, which means that no block is left out by its number; the empty region
// list filters nothing.
void MAFAlignment::read(std::istream& in) { read(in, BEDRegions(), 0, 0); }

void MAFAlignment::read(std::istream& in, const BEDRegions& filter) { read(in, filter, 0, 0); }

void MAFAlignment::read(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                        unsigned long blockMax) {
    // Reset before the try, so that running out of memory before the first line is read does not
    // name a line of an earlier text.
    fileLine = 0;
    // Memory can run out anywhere on the way; that ends the run here (a MAF text's reader
    // catches it itself, with its held-back messages at hand), never looks like the end of the
    // text.
    try {
        readInput(in, filter, blockMin, blockMax);
    } catch (const std::bad_alloc&) {
        failOutOfMemory();
    }
    if (verbose > 0)
        out() << "# Read " << size() << " alignment blocks with a total number of "
              << totalLength << " columns." << std::endl;
}

void MAFAlignment::readInput(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                             unsigned long blockMax) {
    char first = 0;
    // Skips leading white space and looks at one character, then puts it back, because the reader
    // chosen below has to see its first line whole.
    if (in >> first) in.unget();
    else in.clear();  // an empty text: reading finds no block and says so
    // Only '>' selects FASTA; other texts are read as MAF. The region filter and the block range
    // are not passed on for FASTA, where the whole text becomes one block.
    if (first == '>') {
        if (verbose > 0) out() << "# Reading sequences in FASTA format...";
        readFASTA(in);
    } else {
        if (first != '#' && verbose > 0)
            out() << "# Warning: Expected # as first character in first line. Nonetheless, "
                     "assuming MAF format file."
                  << std::endl;
        if (refAssembly.empty())
            out() << "# No reference assembly specified before reading MAF blocks!" << std::endl;
        readMAF(in, filter, blockMin, blockMax);
    }
}

// Goes through read, so the format is still chosen by the first character. The overloads with a
// filter read MAF without that test.
void MAFAlignment::readMAF(std::istream& in) { read(in); }

void MAFAlignment::readMAF(std::istream& in, const BEDRegions& filter) {
    readMAF(in, filter, 0, 0);
}

void MAFAlignment::readMAF(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                           unsigned long blockMax) {
    if (verbose > 1) {
        out() << "# Reading genomic alignment in MAF format with strand mode " << strandMode
              << std::endl;
        if (!requiredAssemblies.empty()) {
            out() << "# Required assemblies: ";
            for (const std::string& name : requiredAssemblies) out() << name << " ";
            out() << std::endl;
        }
        if (!tabooAssemblies.empty()) {
            out() << "# Ignored assemblies: ";
            for (const std::string& name : tabooAssemblies) out() << name << " ";
            out() << std::endl;
        }
    }
    // What the object held before is dropped, so reading replaces and does not append. The indexes
    // over the blocks are rebuilt in finishReading.
    clear();
    assemblies.clear();
    totalLength = 0;
    lineCounter = 0;
    fileLine = 0;
    refChromStarts.clear();
    StreamLines lines(in, fileLine, [this]() {
        failAt(fileLine, "this line could not be read (out of memory or a read error), so the "
                         "alignment was not read to its end.");
    });
    PendingOutput held;
    if (verbose > 0) {
        held.countLines = [&lines]() { return lines.drain(); };
        // The pointer leads to a local variable, so it has to be null again before this function
        // returns. Setting it after the reader exists matters too, because the line count is taken
        // from that reader.
        pending = &held;
    }
    try {
        // Stopping the reader keeps the count in the next call from running through the rest of
        // the text: it then reports only the lines read so far.
        if (readBlocks(lines, filter, blockMin, blockMax)) lines.stop();
        writePendingOutput(true);
        // From here on messages go out directly. finishReading works on blocks in memory and no
        // longer depends on the number of lines.
        pending = nullptr;
        finishReading();
    } catch (const std::bad_alloc&) {
        // The blocks already read are given up so that there is memory left to build and write the
        // error message.
        clear();
        shrink_to_fit();  // room for the message
        failOutOfMemory();
    }
}

namespace {

// What the blocks of a text hold, for the message when none of them is kept.
struct BlockCensus {
    unsigned long blocks = 0;
    unsigned long blocksInRange = 0;  // of --block-min ... --block-max
    unsigned long mostRows = 0;
    std::map<std::string, unsigned long> assemblyBlocks;  // blocks holding each assembly
    std::vector<std::string> names;                       // scratch, one block's assemblies

    void add(const SimpleSequenceAlignment& block, bool inRange) {
        ++blocks;
        if (inRange) ++blocksInRange;
        mostRows = std::max(mostRows, static_cast<unsigned long>(block.size()));
        names.clear();
        for (unsigned int i = 0; i < block.size(); ++i)
            names.push_back(block.getSequenceProperty(i, "assembly"));
        // Equal names have to be neighbours for unique to remove the repeats. A block with two
        // rows of mm9 then adds 1 to mm9, not 2.
        std::sort(names.begin(), names.end());
        // A block counts once for an assembly of several rows.
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const std::string& name : names) ++assemblyBlocks[name];
    }

    // Why no block is left, then what the text holds: its assemblies with their block counts,
    // most blocks first, and the most rows of any block.
    std::string describeNoneKept(const std::string& reference, unsigned long seqMin) const {
        std::ostringstream text;
        text << "no alignment block is left to search: ";
        // The causes are tested from the most general to the most special, and the first that
        // holds is named: no block at all, none in the range, none with the reference, too few
        // rows, and finally the filters.
        const auto found = assemblyBlocks.find(reference);
        if (blocks == 0) {
            text << "it holds no block (no line starting with \"a\"); is it in MAF format?";
            return text.str();
        }
        if (blocksInRange == 0)
            text << "none of its " << blocks << " blocks lies in the range of --block-min and "
                 << "--block-max";
        else if (found == assemblyBlocks.end())
            text << "the reference assembly " << reference << " (option -a) is in none of its "
                 << blocks << " blocks";
        else if (mostRows < seqMin)
            text << "its blocks hold at most " << mostRows << " rows, fewer than the " << seqMin
                 << " that option -s asks for";
        else
            text << "no block that holds " << reference << " and at least " << seqMin
                 << " rows (option -s) passes the filters (options -b, --b1, --b2)";
        text << ". It holds " << blocks << " blocks of at most " << mostRows
             << " rows; assemblies (blocks):";
        std::vector<std::pair<unsigned long, std::string> > byCount;
        for (const auto& entry : assemblyBlocks) byCount.emplace_back(entry.second, entry.first);
        // The entries come from a map and so are in alphabetical order; the stable sort keeps that
        // order among assemblies with the same count.
        std::stable_sort(byCount.begin(), byCount.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = 0; i < byCount.size(); ++i)
            text << (i == 0 ? " " : ", ") << byCount[i].second << " (" << byCount[i].first << ")";
        return text.str();
    }
};

}  // namespace

template <typename Lines>
bool MAFAlignment::readBlocks(Lines& lines, const BEDRegions& filter, unsigned long blockMin,
                              unsigned long blockMax) {
    // Runs through the text block by block: parse, count, process if the block is in range and has
    // enough rows, then hand the row storage back. This local name follows refAssembly, and both
    // are set together when the first block supplies the reference.
    std::string reference = refAssembly;
    // One working block for the whole text: its row storage is reused from block to block, and
    // only accepted blocks are copied, once, into storage of their final size.
    SimpleSequenceAlignment block;
    std::vector<std::string> spare;
    HeapGrowth heap;
    BlockCensus census;
    bool stoppedEarly = false;
    unsigned long blockCount = 0;
    while (lines.fetch(lineCounter)) {
        // Anything outside a block that is not a header (comments, "i"/"e"/"q" lines) is passed;
        // a row there has lost its header, and would be lost with it.
        if (!isBlockHeader(lines.line())) {
            if (lines.line()[0] == 's')
                failAt(lines.lineNumber(), "\"s\" line outside a block (no \"a\" line before it)");
            ++lineCounter;
            continue;
        }
        const unsigned long header = lines.lineNumber();
        parseBlock(lines, block, spare, pruneAfter, requiredAssemblies, tabooAssemblies);
        // Also reached when a block has rows but all of them were left out as taboo or not
        // required.
        if (block.size() == 0)
            failAt(header, "Strange: The first MAF block seems to have no sequence data!");
        if (reference.empty()) {
            // Uses the first row that was kept. Setting the member as well lets parseBlock check
            // the chromosome of the reference from the next block on.
            reference = block.getSequenceProperty(0, "assembly");
            refAssemblyChrom = block.getSequenceProperty(0, "chrom");
            refAssemblyTotLength =
                static_cast<int>(::stol(block.getSequenceProperty(0, "totLength")));
            refAssembly = reference;
            out() << "# Since no reference assembly was specified, using assembly of first found "
                     "sequence as reference assembly: "
                  << reference << " chromosome: " << refAssemblyChrom << " "
                  << refAssemblyTotLength << std::endl;
        }
        if (shuffleMode) block.randomShuffle();
        ++blockCount;
        // Blocks are numbered from 1, before any filter. The lower limit is exclusive and the
        // upper one inclusive: 2 and 5 let the blocks 3, 4 and 5 through. An upper limit of 0
        // means no limit.
        const bool inRange = blockCount > blockMin && (blockMax == 0 || blockCount <= blockMax);
        census.add(block, inRange);
        // Too few rows: dropped, and reading goes on at the next block's header line.
        if (inRange && block.size() >= seqMin) processBlock(block, filter, reference);
        // Done for dropped blocks as well: parseBlock only adds rows, so the working block has to
        // be emptied before the next round.
        block.releaseSequences(spare);
        heap.update();
        // Nothing after the last block asked for is used: the rest of the text is not read.
        if (blockMax != 0 && blockCount >= blockMax) {
            stoppedEarly = true;
            break;
        }
    }
    if (empty()) failAt(0, census.describeNoneKept(reference, seqMin));
    return stoppedEarly;
}

// Orientation, renaming, filters and storing of a block in the block range with enough rows.
void MAFAlignment::processBlock(SimpleSequenceAlignment& block, const BEDRegions& filter,
                                const std::string& reference) {
    // A block without the reference has no strand to orient by and is dropped below: no dump.
    if (block.findSequenceByProperty("assembly", reference) < block.size())
        orientBlock(block, reference);
    // Comes after the orientation, because it copies the rows' start properties into their names
    // and into the start column.
    const bool passes = prepareAlignment(block, filter, reference);
    const unsigned int refRow = block.findSequenceByProperty("assembly", reference);
    if (passes && refRow < block.size()) {
        storeBlock(block, reference);
        return;
    }
    if (verbose > 2) {
        if (!passes)
            out() << "# Ignoring alignment starting at " << block.getName(0)
                  << " because it is filtered by BED data." << std::endl;
        if (refRow >= block.size())
            out() << "# Ignoring alignment starting at " << block.getName(0)
                  << " because it does not contain reference assembly: " << reference
                  << std::endl;
    }
}

// Orients a block on the reference strand as strandMode asks.
void MAFAlignment::orientBlock(SimpleSequenceAlignment& block, const std::string& reference) {
    // A block without a usable strand is reported with its texts and properties but not rejected.
    // The comparison with -strandMode below is then false for 0, so the block stays as it is.
    const int strand = isPlusStrand(block, reference);
    if (strand == 0) {
        out() << "# No strand direction specified for alignment: " << std::endl;
        block.writeFasta(out());
        out() << std::endl;
        for (unsigned int i = 0; i < block.size(); ++i) {
            out() << "# Sequence " << (i + 1) << std::endl;
            for (const auto& entry : block.getSequenceProperties(i))
                out() << "# " << entry.first << " : " << entry.second << std::endl;
        }
    }
    bool reversed = false;
    if (strandMode == 1 || strandMode == -1) {
        // Turns the block only if the reference lies on the strand opposite to the one asked for:
        // mode 1 turns blocks with -1, mode -1 turns those with 1.
        if (isPlusStrand(block, reference) == -strandMode) {
            block.transformReverseComplement();
            reversed = true;
        }
    } else if (strandMode != 0) {
        failRead("Unknown strand mode!");
    }
    if (reversed) {
        if (verbose > 1)
            out() << "# Using reverse complement of MAF block (internal representation) "
                  << (size() + 1) << " : " << isPlusStrand(block, reference) << std::endl;
        if (verbose > 2) {
            out() << "# Resulting alignment:" << std::endl;
            block.writeFasta(out());
            out() << std::endl;
            block.writeProperties(out());
        }
    } else if (strandMode != 0 && verbose > 2) {
        out() << "# Not using reverse complement of MAF block (internal representation) "
              << (size() + 1) << " : " << isPlusStrand(block, reference) << std::endl;
    }
}

// Keeps a copy of an accepted block. Its reference gaps are removed on the way, while the block
// is at hand: the clean-up's gap removal would take out the same columns (those where the last
// row of the reference assembly has a gap).
void MAFAlignment::storeBlock(const SimpleSequenceAlignment& block, const std::string& reference) {
    unsigned int refRow = block.size();
    for (unsigned int i = 0; i < block.size(); ++i) {
        const std::string assembly = block.getSequenceProperty(i, "assembly");
        // No break here: the last matching row has to win, as in the row maps, and the loop also
        // has to enter the remaining assemblies.
        if (assembly == reference) refRow = i;
        assemblies.insert(assembly);
    }
    const std::vector<std::string>& texts = block.getSequences();
    // An object that lasts, because guide is a reference. Without a reference row the empty guide
    // contains no gap, so the texts are copied whole.
    static const std::string noGuide;
    const std::string& guide = refRow < block.size() ? texts[refRow] : noGuide;
    if (refRow < block.size() && guide.find_first_not_of(GAP_CHARS) == std::string::npos)
        failAt(rowLine(refRow), "the reference row of this block (" + reference + "." +
                                    block.getSequenceProperty(refRow, "chrom") +
                                    ") has only gaps: a block needs a reference letter.");
    const bool gapped = guide.find_first_of(GAP_CHARS) != std::string::npos;
    // Computed once from the guide and used for all rows, so that they lose the same columns and
    // stay aligned.
    std::vector<std::pair<size_t, size_t> > runs;
    if (gapped) residueRuns(guide, runs);

    SimpleSequenceAlignment stored;
    stored.setScore(block.getScore());
    stored.setReferenceSequenceStartCol(block.getReferenceSequenceStartCol());
    for (unsigned int i = 0; i < block.size(); ++i) {
        std::string text = gapped ? collapsedCopy(texts[i], guide, runs) : texts[i];
        SequenceAlignment::properties_type properties;
        // The properties are fetched only if they are to be kept, which saves copying them for
        // each row just to remove them again.
        if (!removePropertiesMode) properties = block.getSequenceProperties(i);
        stored.addSequenceMoved(std::move(text), std::string(block.getName(i)),
                                std::move(properties));
    }
    if (removePropertiesMode) stored.removeAllProperties();
    push_back(std::move(stored));
    totalLength += static_cast<int>(back().getLength());
    if (verbose > 2)
        out() << "# " << verbose << " Alignment block " << size() << " with " << back().size()
              << " sequences added. Line counter: " << lineCounter << std::endl;
}

void MAFAlignment::finishReading() {
    if (verbose > 1) out() << "# Checking if MAF blocks are properly sorted..." << std::endl;
    // The order of the steps matters: sorting brings equal starts together, removing duplicates
    // makes the starts strictly ascending, and pruning needs exactly that. Pruning shortens
    // blocks, so the total length and the column starts are computed only afterwards.
    bool sorted = true;
    for (size_type i = 1; i < size() && sorted; ++i)
        sorted = (*this)[i].getReferenceSequenceStartCol() >=
                 (*this)[i - 1].getReferenceSequenceStartCol();
    if (!sorted) {
        out() << "# MAF blocks are not sorted in order of start residue indices of reference "
                     "sequence. Starting to sort ... "
                  << std::endl;
        if (verbose > 1) {
            for (const SimpleSequenceAlignment& block : *this)
                out() << block.getReferenceSequenceStartCol() << " ";
            out() << std::endl;
        }
        // A stable sort keeps blocks with the same start in the order of the text.
        // removeDuplicateStartIdBlocks lets the later of two equal scores win, so the choice stays
        // the same from run to run.
        std::stable_sort(begin(), end(),
                         [](const SimpleSequenceAlignment& a, const SimpleSequenceAlignment& b) {
                             return a.getReferenceSequenceStartCol() <
                                    b.getReferenceSequenceStartCol();
                         });
    }
    if (!startsAscend(*this)) {
        const unsigned long removed = removeDuplicateStartIdBlocks();
        out() << "# Removed " << removed << " MAF blocks because of identical start indices."
                  << std::endl;
    }
    ERROR_IF(!startsAscend(*this), "There are MAF blocks that start with the same nucleotide "
                                   "index for the reference sequence.");
    if (verbose > 1) out() << "# Starting updateAssemblyRowIdMaps..." << std::endl;
    // Has to wait until sorting and removal are over, because the maps belong to the blocks by
    // index.
    updateAssemblyRowIdMaps();
    if (verbose > 1) out() << "# Removing gaps of reference assembly ..." << std::endl;
    for (const SimpleSequenceAlignment& block : *this)
        ERROR_IF(block.getLength() == 0, "Internal error in reading readMAF: MAF Block without "
                                         "reference sequence found.");
    if (verbose > 1) out() << "# Pruning overlapping MAF blocks..." << std::endl;
    const unsigned long pruned = pruneOverlapping();
    if (verbose > 1) out() << "# Pruned " << pruned << " overlapping MAF blocks." << std::endl;
    for (const SimpleSequenceAlignment& block : *this)
        ERROR_IF(block.getLength() == 0,
                 "Internal error in reading readMAF after pruning overlapping MAF blocks: MAF "
                 "Block without reference sequence found.");
    // storeBlock added the lengths as the blocks came in, but removed duplicates and pruned
    // columns are still in that sum, so it is taken again.
    updateTotalLength();
    if (verbose > 1) {
        out() << "# Generating internal alignment indices..." << std::endl;
        out() << "# Starting updateColumnIds..." << std::endl;
    }
    updateColumnIds();
    if (verbose > 1) out() << "# Starting updateChromStarts..." << std::endl;
    updateChromStarts();
    if (verbose > 0) out() << "# Finished readMaf" << std::endl;
}

void MAFAlignment::readFASTA(std::istream& in) {
    clear();
    // The line numbers of an earlier MAF text must not be quoted for these rows; with an empty
    // list, messages from prepareAlignment name no line.
    rowLines.clear();
    assemblies.clear();
    refChromStarts.clear();
    SimpleSequenceAlignment block;
    block.readFasta(in);
    block.upperCaseSequences();
    // Called for the renaming and the start column; its answer about the filter is not used, so
    // the block is kept even without a reference row. It has to run before the properties are
    // removed, since it reads assembly and start from them. Reference gaps stay in the block here,
    // which is why the position conversions also handle rows with gaps.
    prepareAlignment(block, BEDRegions(), refAssembly);
    if (removePropertiesMode) block.removeAllProperties();
    push_back(std::move(block));
    totalLength = static_cast<int>(back().getLength());
    // The set holds assembly names as every lookup sees them: the first word of a row name.
    for (unsigned int i = 0; i < back().size(); ++i) assemblies.insert(getSequenceAssembly(0, i));
    updateColumnIds();
    updateAssemblyRowIdMaps();
    updateChromStarts();
    // Without a given reference, the first row becomes the reference, but only after the block was
    // prepared and indexed under its final names.
    if (refAssembly.empty() && back().size() > 0) refAssembly = getSequenceAssembly(0, 0);
}
