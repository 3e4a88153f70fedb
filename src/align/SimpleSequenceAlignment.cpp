// src/align/SimpleSequenceAlignment.cpp
#include "align/SimpleSequenceAlignment.h"

#include <array>
#include <istream>
#include <iostream>
#include <ostream>
#include <utility>

#include "util/Error.h"
#include "util/Random.h"
#include "util/StringTools.h"
#include "util/TextConstants.h"

namespace {

inline bool isGapChar(char c) { return c == '-' || c == '.'; }

// Reverse complement of a row: "ACGTU" against "TGCAA", everything else (gaps, lower case) kept.
const std::array<char, 256> REVERSE_COMPLEMENT = [] {
    // Starts as the identity so that characters without an entry map to themselves. A maps to T,
    // never to U, so a U converted twice comes out as T.
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i);
    t['A'] = 'T'; t['C'] = 'G'; t['G'] = 'C'; t['T'] = 'A'; t['U'] = 'A';
    return t;
}();

// The plain nucleotide complement: A<->T, C<->G only.
const std::array<char, 256> DNA_COMPLEMENT = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i);
    t['A'] = 'T'; t['C'] = 'G'; t['G'] = 'C'; t['T'] = 'A';
    return t;
}();

// Shuffles the characters of column col among the rows from firstRow on that reach that column
// and, when gapsStay, hold a residue there; cells and letters are the caller's buffers.
void shuffleColumnCells(std::vector<std::string>& rows, unsigned long col, unsigned int firstRow,
                        bool gapsStay, std::vector<unsigned int>& cells, std::string& letters) {
    // cells and letters run in parallel: letters[k] came from row cells[k]. Only letters is
    // shuffled, so residues change rows while the set of occupied cells stays. Column "AC-G" with
    // gapsStay gives cells 0, 1, 3 and letters "ACG"; if these are shuffled to "GAC", the column
    // reads "GA-C".
    cells.clear();
    letters.clear();
    for (unsigned int r = firstRow; r < rows.size(); ++r) {
        if (col >= rows[r].size()) continue;  // a short row reads as a gap and has no cell
        const char c = rows[r][col];
        if (gapsStay && isGapChar(c)) continue;
        cells.push_back(r);
        letters.push_back(c);
    }
    Random::getInstance().shuffle(letters.begin(), letters.end());
    for (std::string::size_type k = 0; k < letters.size(); ++k) rows[cells[k]][col] = letters[k];
}

// Every column in turn; a column of fewer than 2 rows stays as it is.
void shuffleAllColumns(std::vector<std::string>& rows, unsigned long length, bool keepFirstRow,
                       bool gapsStay) {
    if (rows.size() < 2) return;
    std::vector<unsigned int> cells;
    std::string letters;
    for (unsigned long col = 0; col < length; ++col)
        shuffleColumnCells(rows, col, keepFirstRow ? 1 : 0, gapsStay, cells, letters);
}

}  // namespace

SequenceAlignment::~SequenceAlignment() {}

SimpleSequenceAlignment::SimpleSequenceAlignment()
    : compressed(false), referenceSequenceId(0), referenceSequenceStartCol(0), score(0.0) {}

// A new member must be added here, to the move constructor, the move assignment and copy, all of
// which list the members by hand; one left out would keep its default or old value.
SimpleSequenceAlignment::SimpleSequenceAlignment(const SimpleSequenceAlignment& other)
    : SequenceAlignment(),
      compressed(other.compressed),
      sequences(other.sequences),
      names(other.names),
      properties(other.properties),
      columns(other.columns),
      referenceSequenceId(other.referenceSequenceId),
      referenceSequenceStartCol(other.referenceSequenceStartCol),
      score(other.score) {}

// A growing std::vector moves its elements when the move constructor is noexcept and would
// otherwise copy every row text. The source loses its texts, but its plain fields keep their
// values.
SimpleSequenceAlignment::SimpleSequenceAlignment(SimpleSequenceAlignment&& other) noexcept
    : SequenceAlignment(),
      compressed(other.compressed),
      sequences(std::move(other.sequences)),
      names(std::move(other.names)),
      properties(std::move(other.properties)),
      columns(std::move(other.columns)),
      referenceSequenceId(other.referenceSequenceId),
      referenceSequenceStartCol(other.referenceSequenceStartCol),
      score(other.score) {}

SimpleSequenceAlignment& SimpleSequenceAlignment::operator=(
    SimpleSequenceAlignment&& other) noexcept {
    // Moving a vector into itself may empty it, so self-assignment has to be caught.
    if (this != &other) {
        compressed = other.compressed;
        sequences = std::move(other.sequences);
        names = std::move(other.names);
        properties = std::move(other.properties);
        columns = std::move(other.columns);
        referenceSequenceId = other.referenceSequenceId;
        referenceSequenceStartCol = other.referenceSequenceStartCol;
        score = other.score;
    }
    return *this;
}

SimpleSequenceAlignment::~SimpleSequenceAlignment() {}

void SimpleSequenceAlignment::addSequence(const std::string& sequence, const std::string& name) {
    addSequence(sequence, name, properties_type());
}

void SimpleSequenceAlignment::addSequence(const std::string& sequence, const std::string& name,
                                          const properties_type& rowProperties) {
    // The three vectors grow together: index i describes the same row in each of them, and
    // validate tests that their sizes agree.
    sequences.push_back(sequence);
    names.push_back(name);
    properties.push_back(rowProperties);
}

void SimpleSequenceAlignment::addSequenceMoved(std::string&& sequence, std::string&& name,
                                               properties_type&& rowProperties) {
    sequences.push_back(std::move(sequence));
    names.push_back(std::move(name));
    properties.push_back(std::move(rowProperties));
}

void SimpleSequenceAlignment::releaseSequences(std::vector<std::string>& spare) {
    // The receiver gets the buffers with their old characters still in them, so it must overwrite
    // the texts before use. clear then drops the moved-from strings, leaving the block without
    // rows.
    for (std::string& text : sequences) spare.push_back(std::move(text));
    clear();
}

void SimpleSequenceAlignment::clear() {
    // The reference row, the start column and the score keep their values, so a reused block needs
    // them set anew.
    sequences.clear();
    names.clear();
    properties.clear();
    columns.clear();
    compressed = false;
}

void SimpleSequenceAlignment::clipAfter(unsigned int n) {
    while (sequences.size() > n) {
        // Keep the property maps parallel to the rows when they are there at all.
        if (properties.size() == sequences.size()) properties.pop_back();
        sequences.pop_back();
        names.pop_back();
    }
}

// Drops, from every row, the columns in which the given row has a gap, so that afterwards a column
// index of that row is also its residue index. With the guide "A-CG" the row "ATC-" becomes "AC-".
void SimpleSequenceAlignment::collapse(unsigned int row) {
    // Most reference rows have no gap at all: then nothing moves.
    if (sequences[row].find_first_of(GAP_CHARS) == std::string::npos) return;
    // A copy is needed: the loop rewrites the guide row too, and later rows would then be tested
    // against the shortened text.
    const std::string guide = sequences[row];
    // One pass per row keeps a long block linear; erasing column by column would be quadratic.
    for (std::string& text : sequences) {
        std::string::size_type w = 0;
        for (std::string::size_type c = 0; c < text.size(); ++c) {
            if (c < guide.size() && isGapChar(guide[c])) continue;
            // w never runs ahead of c, so writing in place overwrites only cells already read.
            text[w++] = text[c];
        }
        text.resize(w);
        text.shrink_to_fit();  // stored blocks keep only what they hold
    }
}

void SimpleSequenceAlignment::compress() {}

void SimpleSequenceAlignment::countCharacters(unsigned long& residueCount,
                                              unsigned long& gapCount) const {
    // Zeroed here because the per-row overload adds to its arguments; calling that one directly
    // continues a running total.
    residueCount = 0;
    gapCount = 0;
    for (unsigned int i = 0; i < size(); ++i) countCharacters(residueCount, gapCount, i);
}

void SimpleSequenceAlignment::countCharacters(unsigned long& residueCount,
                                              unsigned long& gapCount, unsigned int row) const {
    unsigned long g = 0;
    for (char c : sequences[row]) g += isGapChar(c);
    gapCount += g;
    residueCount += sequences[row].size() - g;
}

unsigned int SimpleSequenceAlignment::countCharacter(char c) const {
    unsigned int count = 0;
    for (const std::string& text : sequences)
        for (char x : text) count += (x == c);
    return count;
}

unsigned int SimpleSequenceAlignment::countDiCharacter(char c1, char c2) const {
    unsigned int count = 0;
    // Pairs may overlap but must touch: "AAA" holds two pairs of A and A, while "A-A" holds none.
    for (const std::string& text : sequences)
        for (std::string::size_type j = 1; j < text.size(); ++j)
            count += (text[j - 1] == c1 && text[j] == c2);
    return count;
}

void SimpleSequenceAlignment::deleteColumn(unsigned long col) {
    for (std::string& text : sequences)
        if (text.size() > col) text.erase(col, 1);
}

void SimpleSequenceAlignment::deleteGapColumns() {
    // Runs from the right so that a deletion shifts only columns already tested. In the body col
    // goes from length - 1 down to 0, and an alignment of length 0 never enters it.
    for (unsigned long col = getLength(); col-- > 0;)
        if (isGapColumn(col)) deleteColumn(col);
}

// Leaves the bare residues of every row (the rows are no longer aligned afterwards).
void SimpleSequenceAlignment::deleteGaps() {
    for (std::string& text : sequences) text = removeFromString(text, GAP_CHARS);
}

// The first match wins when names repeat. size() as the answer means not found, so callers must
// compare before indexing.
unsigned int SimpleSequenceAlignment::findSequenceByName(const std::string& name) const {
    for (unsigned int i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    return size();
}

unsigned int SimpleSequenceAlignment::findSequenceByProperty(const std::string& key,
                                                             const std::string& value) const {
    // Bounded by the property maps, not by the rows: after removeAllProperties nothing is searched
    // and the answer is size().
    for (unsigned int i = 0; i < properties.size(); ++i) {
        properties_type::const_iterator it = properties[i].find(key);
        if (it != properties[i].end() && it->second == value) return i;
    }
    return size();
}

std::string SimpleSequenceAlignment::getColumn(unsigned long col) const {
    std::string column;
    fillColumn(col, column);
    return column;
}

void SimpleSequenceAlignment::fillColumn(unsigned long col, std::string& column) const {
    // The caller's string is resized rather than replaced, so one buffer can serve a walk over
    // many columns.
    column.resize(sequences.size());
    // A row shorter than row 0 reads as a gap rather than past its end.
    for (std::string::size_type i = 0; i < sequences.size(); ++i)
        column[i] = col < sequences[i].size() ? sequences[i][col] : '-';
}

unsigned long SimpleSequenceAlignment::getLength() const {
    return sequences.empty() ? 0 : sequences[0].size();
}

const std::string& SimpleSequenceAlignment::getName(unsigned int row) const { return names[row]; }

double SimpleSequenceAlignment::getScore() const { return score; }

void SimpleSequenceAlignment::setScore(double value) { score = value; }

unsigned long SimpleSequenceAlignment::getReferenceSequenceStartCol() const {
    return referenceSequenceStartCol;
}

void SimpleSequenceAlignment::setReferenceSequenceStartCol(unsigned long col) {
    referenceSequenceStartCol = col;
}

unsigned int SimpleSequenceAlignment::getReferenceSequenceId() const {
    return referenceSequenceId;
}

void SimpleSequenceAlignment::setReferenceSequenceId(unsigned int id) {
    referenceSequenceId = id;
}

const std::vector<std::string>& SimpleSequenceAlignment::getNames() const { return names; }

std::string SimpleSequenceAlignment::getSequence(unsigned int row) const {
    return sequences[row];
}

const std::vector<std::string>& SimpleSequenceAlignment::getSequences() const {
    return sequences;
}

const SequenceAlignment::properties_type& SimpleSequenceAlignment::getSequenceProperties(
    unsigned int row) const {
    return properties[row];
}

std::string SimpleSequenceAlignment::getSequenceProperty(unsigned int row,
                                                         const std::string& key) const {
    // The property vector may have been emptied as a whole: then every key is absent.
    if (row >= properties.size()) return std::string();
    // A missing key and an empty value give the same answer; the caller cannot tell them apart.
    properties_type::const_iterator it = properties[row].find(key);
    return it == properties[row].end() ? std::string() : it->second;
}

void SimpleSequenceAlignment::setSequenceProperty(unsigned int row, const std::string& key,
                                                  const std::string& value) {
    // After removeAllProperties, or when rows outnumber maps, empty maps are added first so that
    // the index below is valid.
    if (properties.size() < sequences.size()) properties.resize(sequences.size());
    properties[row][key] = value;
}

bool SimpleSequenceAlignment::hasEvenLengths() const {
    for (const std::string& text : sequences)
        if (text.size() != sequences[0].size()) return false;
    return true;
}

void SimpleSequenceAlignment::insertGap(unsigned long col) {
    // A col equal to a row's length appends the gap; shorter rows are skipped because
    // std::string::insert throws beyond the end.
    for (std::string& text : sequences)
        if (text.size() >= col) text.insert(col, 1, '-');
}

bool SimpleSequenceAlignment::isCompressed() const { return compressed; }

bool SimpleSequenceAlignment::isGapColumn(unsigned long col) const {
    // '.' counts as content here until normalizeGap has turned it into '-'. A column past the end
    // of every row is a gap column, and so is any column of an alignment without rows.
    for (const std::string& text : sequences)
        if (col < text.size() && text[col] != '-') return false;
    return true;
}

void SimpleSequenceAlignment::normalizeGap() { replace('.', '-'); }

std::vector<std::string> SimpleSequenceAlignment::propertyValues(const std::string& key) const {
    std::vector<std::string> values;
    values.reserve(sequences.size());
    for (unsigned int i = 0; i < size(); ++i) values.push_back(getSequenceProperty(i, key));
    return values;
}

void SimpleSequenceAlignment::prune(unsigned long start, unsigned long length) {
    for (std::string& text : sequences) {
        const unsigned long len = text.size();
        // Cutting the tail before the head lets start + length be used as it is; the other way
        // round the row would already be shorter by start. With start 2 and length 3, "ACGTAC"
        // becomes "ACGTA", then "GTA".
        if (len >= start + length) {
            text.resize(start + length);
            text.erase(0, start);
        } else if (start < len) {
            text.erase(0, start);
        }
    }
    referenceSequenceStartCol += start;
}

void SimpleSequenceAlignment::randomShuffle() {
    const Random& random = Random::getInstance();
    // Each row is permuted on its own and gaps move like residues, so the columns and the gap
    // pattern are lost while each row's composition stays.
    for (std::string& text : sequences) random.shuffle(text.begin(), text.end());
}

void SimpleSequenceAlignment::randomShuffleColumns(bool keepFirstRow) {
    // Gaps take part in this shuffle: a residue may land in a row that had a gap there.
    shuffleAllColumns(sequences, getLength(), keepFirstRow, false);
}

void SimpleSequenceAlignment::randomShuffleColumnsGapPreserving(bool keepFirstRow) {
    // Only residues trade places, so every row keeps its gap pattern.
    shuffleAllColumns(sequences, getLength(), keepFirstRow, true);
}

// line carries the header of the record to be read next: the inner loop collects text until it
// meets another header, stores that in line and leaves, and the outer loop then opens a row for
// it. A sequence may span several lines, and blank lines are skipped.
void SimpleSequenceAlignment::readFasta(std::istream& is) {
    clear();
    std::string line = getLine(is);
    if (is.fail() || is.eof() || line.empty()) ERROR("Abnormal input file end.");
    if (line[0] == ';') line = getLine(is);
    while (!is.fail() && !is.eof()) {
        std::string name = (!line.empty() && isFastaChar(line[0])) ? line.substr(1) : line;
        sequences.push_back(std::string());
        names.push_back(name);
        std::string& text = sequences.back();
        for (;;) {
            std::string raw = getLine(is);
            if (is.fail()) break;  // nothing left to read
            const bool lastLine = is.eof();  // no line feed after it
            std::string stripped = removeWhiteSpaceFromString(raw);
            if (stripped.empty()) {
                if (lastLine) break;
                continue;
            }
            if (lastLine) {
                // The final line is a sequence line like any other, line feed or not.
                if (!isFastaChar(stripped[0])) text += stripped;
                break;
            }
            if (isFastaChar(raw[0])) {
                line = raw;
                break;
            }
            text += stripped;
        }
    }
    if (!sequences.empty() && sequences.back().empty()) {
        std::cerr << "Warning: last sequence was empty!" << std::endl;
        removeSequence(size() - 1);
    }
    // A '1' closing the last sequence is taken as an end mark, not as a residue, and cut off.
    if (!sequences.empty() && !sequences.back().empty() && sequences.back().back() == '1')
        sequences.back().pop_back();
    // Built only after the possible removal above, so that there is one map for each remaining
    // row.
    properties.assign(sequences.size(), properties_type());
    for (unsigned int i = 0; i < size(); ++i) properties[i]["assembly"] = names[i];
}

// The maps themselves go, not just their entries. getSequenceProperty and setSequenceProperty
// allow for this state, while validate then answers false.
void SimpleSequenceAlignment::removeAllProperties() { properties.clear(); }

void SimpleSequenceAlignment::removeSequence(unsigned int row) {
    sequences.erase(sequences.begin() + row);
    names.erase(names.begin() + row);
}

void SimpleSequenceAlignment::replace(char from, char to) {
    for (std::string& text : sequences)
        for (char& c : text)
            if (c == from) c = to;
}

void SimpleSequenceAlignment::setColumn(const std::string& column, unsigned long col) {
    // No bounds are checked: column must hold a character for each row and col must lie inside
    // each row, unlike in fillColumn, which tolerates short rows.
    for (std::string::size_type i = 0; i < sequences.size(); ++i) sequences[i][col] = column[i];
}

void SimpleSequenceAlignment::setName(const std::string& name, unsigned int row) {
    names[row] = name;
}

void SimpleSequenceAlignment::setSequence(const std::string& sequence, const std::string& name,
                                          unsigned int row) {
    sequences[row] = sequence;
    names[row] = name;
}

void SimpleSequenceAlignment::setSequence(const std::string& sequence, unsigned int row) {
    sequences[row] = sequence;
}

unsigned int SimpleSequenceAlignment::size() const {
    return static_cast<unsigned int>(sequences.size());
}

void SimpleSequenceAlignment::swapSequences(unsigned int a, unsigned int b) {
    std::swap(sequences[a], sequences[b]);
    std::swap(names[a], names[b]);
}

void SimpleSequenceAlignment::transformReverseComplement() {
    for (unsigned int row = 0; row < size(); ++row) {
        std::string& text = sequences[row];
        std::string::size_type i = 0, j = text.size();
        // i and j close in from both ends, with j one past the unread part, so each character is
        // converted once. "ACGTU" becomes "ACGTT" after the outer pair, "AAGGT" after the next,
        // and "AACGT" once the middle is done.
        while (i + 1 < j) {
            --j;
            const char a = REVERSE_COMPLEMENT[static_cast<unsigned char>(text[i])];
            text[i] = REVERSE_COMPLEMENT[static_cast<unsigned char>(text[j])];
            text[j] = a;
            ++i;
        }
        // An odd length leaves a middle character without a partner; an empty text skips both
        // steps.
        if (i + 1 == j) text[i] = REVERSE_COMPLEMENT[static_cast<unsigned char>(text[i])];

        const std::string start = getSequenceProperty(row, "chromStart");
        const std::string length = getSequenceProperty(row, "length");
        const std::string strand = getSequenceProperty(row, "strand");
        const std::string totLength = getSequenceProperty(row, "totLength");
        // A row with incomplete properties has its text turned but keeps its coordinates. A
        // non-empty start also proves that the row has a map, so the accesses below are in range.
        if (start.empty() || length.empty() || strand.size() != 1 || totLength.empty()) continue;
        // A start counted from the end of the source becomes one counted from its beginning.
        const long newStart = ::stol(totLength) - ::stol(start) - ::stol(length);
        // With totLength 100, start 10 and length 20 the new start is 70, and a second turn gives
        // 10 again. std::stol throws when a value does not begin with a number.
        properties[row]["chromStart"] = ltos(newStart);
        std::string newStrand = strand;
        if (strand == "+") newStrand = "-";
        else if (strand == "-") newStrand = "+";
        properties[row]["strand"] = newStrand;
    }
}

void SimpleSequenceAlignment::uncompress() {}

void SimpleSequenceAlignment::upperCaseSequences() {
    for (std::string& text : sequences) upperCase(text);
}

bool SimpleSequenceAlignment::validate() const {
    // An alignment without rows is not valid, nor is one whose rows, names and property maps
    // differ in number.
    return !names.empty() && sequences.size() == names.size() &&
           names.size() == properties.size();
}

void SimpleSequenceAlignment::writeFasta(std::ostream& os) const {
    for (unsigned int i = 0; i < size(); ++i) os << ">" << names[i] << "\n" << sequences[i] << "\n";
}

void SimpleSequenceAlignment::writeProperties(std::ostream& os) const {
    if (properties.size() != sequences.size()) {
        std::cout << "# No sequence properties defined!" << std::endl;
        return;
    }
    for (unsigned int i = 0; i < size(); ++i) {
        if (properties[i].empty()) continue;
        os << "# " << names[i] << "\n";
        for (const auto& entry : properties[i]) os << entry.first << "=" << entry.second << "\n";
    }
}

SimpleSequenceAlignment& SimpleSequenceAlignment::operator=(const SimpleSequenceAlignment& other) {
    if (this != &other) copy(other);
    return *this;
}

SimpleSequenceAlignment& SimpleSequenceAlignment::operator=(const SequenceAlignment& other) {
    // The static type of the argument picks the overload: this goes to the copy that knows only
    // the base interface, even when other is really a SimpleSequenceAlignment.
    if (this != &other) copy(other);
    return *this;
}

void SimpleSequenceAlignment::copy(const SimpleSequenceAlignment& other) {
    compressed = other.compressed;
    sequences = other.sequences;
    names = other.names;
    properties = other.properties;
    columns = other.columns;
    referenceSequenceId = other.referenceSequenceId;
    referenceSequenceStartCol = other.referenceSequenceStartCol;
    score = other.score;
}

void SimpleSequenceAlignment::copy(const SequenceAlignment& other) {
    // Only texts and names are taken through the base interface. The old properties and columns
    // described the replaced rows, so they are dropped.
    sequences = other.getSequences();
    names = other.getNames();
    compressed = false;
    properties.clear();
    columns.clear();
}

bool SimpleSequenceAlignment::isFastaChar(char c) const {
    // '%' and '#' open a record just as '>' does; readFasta also uses this test to cut the mark
    // off the name.
    return c == '%' || c == '>' || c == '#';
}

void SimpleSequenceAlignment::randomShuffleColumnGapPreserving(unsigned long col,
                                                               bool keepFirstRow) {
    if (sequences.size() < 2) return;
    std::vector<unsigned int> cells;
    std::string letters;
    shuffleColumnCells(sequences, col, keepFirstRow ? 1 : 0, true, cells, letters);
}

void SimpleSequenceAlignment::randomShuffleHoriz() {
    const unsigned long length = getLength();
    // One order serves all rows, so columns travel whole and only their sequence changes: order 2,
    // 0, 1 turns "ACG" into "GAC".
    const Vec<unsigned int> order = generateRandomIndexSubset(
        static_cast<unsigned int>(length), static_cast<unsigned int>(length), 0);
    std::string moved;
    for (std::string& text : sequences) {
        // A row shorter than row 0 reads as gaps where it has no cell, as getColumn does.
        moved = text;
        // moved starts as a copy of the row, so a row longer than row 0 keeps its tail. The row
        // itself must stay unchanged while its cells are being read, hence the second buffer.
        if (moved.size() < length) moved.resize(length, '-');
        for (unsigned long k = 0; k < length; ++k)
            moved[k] = order[k] < text.size() ? text[order[k]] : '-';
        text.swap(moved);
    }
}

std::string NucleotideTools::dnaComplement(const std::string& text) {
    std::string result(text);
    // Characters are replaced in place without reversing the text, so index k still belongs to the
    // same cell. The cast keeps the table index within 0 to 255 where char is signed.
    for (char& c : result) c = DNA_COMPLEMENT[static_cast<unsigned char>(c)];
    return result;
}
