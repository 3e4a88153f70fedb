// src/shuffle/SequenceAlignmentTools.cpp
#include "shuffle/SequenceAlignmentTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "align/SimpleSequenceAlignment.h"
#include "util/Error.h"
#include "util/Random.h"

namespace {

const int NO_RESIDUE = -1;

// Far above the rounding error of a frequency (at most 1) computed two ways.
const double ROUNDING_MARGIN = 1e-12;

// Index of every residue letter (its first place in residues); NO_RESIDUE for gaps and all else.
std::array<int, 256> residueCodes(const std::string& residues) {
    std::array<int, 256> codes;
    codes.fill(NO_RESIDUE);
    for (std::string::size_type k = residues.size(); k-- > 0;)
        codes[static_cast<unsigned char>(residues[k])] = static_cast<int>(k);
    return codes;
}

// The block shuffle on a column-major copy of the block, so that a column is one contiguous run
// of characters, with the residue pair counts kept up to date swap by swap. A swap changes only
// the pairs that start at columns i - 1, i, j - 1 and j; counting those before and after gives
// exactly the counts a full recount would, so every frequency, and with it every accept/reject
// decision, is the same.
class DinucleotideShuffler {
public:
    DinucleotideShuffler(const SequenceAlignment& alignment, const std::string& residues,
                         const Vec<Vec<double> >& f0, double normLimit, bool shuffleColumns)
        : rows(alignment.size()),
          length(alignment.getLength()),
          residueCount(residues.size()),
          side(residueCount + 1),
          f0(f0),
          normLimit(normLimit),
          shuffleColumns(shuffleColumns),
          random(Random::getInstance()),
          cells(length * rows),
          uniform(length, false),
          pairCounts(side * side, 0),
          shuffledI(rows, '\0'),
          shuffledJ(rows, '\0'),
          contentI{nullptr, false},
          contentJ{nullptr, false},
          changePerSwap(static_cast<long>(4 * rows)) {
        // Every non-residue gets the extra index residueCount: its pairs land in the last row or
        // column of the counts, which no frequency reads, and the inner loops need no branch.
        const std::array<int, 256> codes = residueCodes(residues);
        for (int c = 0; c < 256; ++c) {
            const std::size_t code =
                codes[c] == NO_RESIDUE ? residueCount : static_cast<std::size_t>(codes[c]);
            firstOfPair[c] = static_cast<unsigned int>(code * side);
            secondOfPair[c] = static_cast<unsigned int>(code);
        }
        const std::vector<std::string>& texts = alignment.getSequences();
        for (unsigned long r = 0; r < rows; ++r)
            for (unsigned long c = 0; c < length; ++c) cells[c * rows + r] = texts[r][c];
        for (unsigned long c = 0; c < length; ++c) uniform[c] = isUniform(column(c));
        // Frequencies between these bounds are within the limit beyond any rounding doubt.
        for (std::size_t a = 0; a < residueCount; ++a)
            for (std::size_t b = 0; b < residueCount; ++b) {
                safeLow.push_back(f0[a][b] - (normLimit - ROUNDING_MARGIN));
                safeHigh.push_back(f0[a][b] + (normLimit - ROUNDING_MARGIN));
            }
        for (unsigned long p = 0; p + 1 < length; ++p)
            countPairs(current(p), current(p + 1), 1);
    }

    unsigned int run(unsigned int iterations) {
        unsigned int accepted = 0;
        const unsigned int columns = static_cast<unsigned int>(length);
        for (unsigned int it = 0; it < iterations; ++it) {
            const Vec<unsigned int> order = generateRandomIndexSubset(columns, columns, 0);
            for (unsigned int i : order)
                if (swapColumn(i)) ++accepted;
        }
        return accepted;
    }

    void writeBack(SequenceAlignment& alignment) const {
        std::string text(length, '\0');
        for (unsigned long r = 0; r < rows; ++r) {
            for (unsigned long c = 0; c < length; ++c) text[c] = cells[c * rows + r];
            alignment.setSequence(text, static_cast<unsigned int>(r));
        }
    }

private:
    // A column's cells, and whether they are all alike. Most columns of a close alignment are, and
    // their pairs with another such column all fall into one cell of the counts.
    struct View {
        const char* cells;
        bool uniform;
    };

    const char* column(unsigned long c) const { return &cells[c * rows]; }

    bool isUniform(const char* content) const {
        for (unsigned long r = 1; r < rows; ++r)
            if (content[r] != content[0]) return false;
        return true;
    }

    // Adds sign times the pairs made of the cells of two neighbouring columns.
    void countPairs(View left, View right, long sign) {
        long* cell = pairCounts.data();
        if (left.uniform && right.uniform) {
            cell[firstOfPair[static_cast<unsigned char>(left.cells[0])] +
                 secondOfPair[static_cast<unsigned char>(right.cells[0])]] +=
                sign * static_cast<long>(rows);
            return;
        }
        // Locals: a store into the counts could otherwise alias the row count and reload it.
        const unsigned long n = rows;
        for (unsigned long r = 0; r < n; ++r)
            cell[firstOfPair[static_cast<unsigned char>(left.cells[r])] +
                 secondOfPair[static_cast<unsigned char>(right.cells[r])]] += sign;
    }

    View current(unsigned long c) const { return View{column(c), uniform[c] != 0}; }

    // Column c as it would be with column i holding column j's content and j holding i's.
    View swapped(unsigned long c, unsigned long i, unsigned long j) const {
        if (c == i) return contentJ;
        if (c == j) return contentI;
        return current(c);
    }

    // Applies (sign 1) or takes back (sign -1) the change of the pair counts that the swap of
    // contentI into column j and contentJ into column i makes; the block itself is not touched.
    void countSwapChange(unsigned long i, unsigned long j, long sign) {
        // The pairs starting at i - 1, i, j - 1, j, each once (they coincide for neighbours).
        const unsigned long starts[4] = {i - 1, i, j - 1, j};  // i - 1 wraps for column 0
        for (int k = 0; k < 4; ++k) {
            const unsigned long p = starts[k];
            if (p + 1 >= length || p + 1 == 0) continue;
            bool seen = false;
            for (int m = 0; m < k; ++m) seen = seen || starts[m] == p;
            if (seen) continue;
            countPairs(current(p), current(p + 1), -sign);
            countPairs(swapped(p, i, j), swapped(p + 1, i, j), sign);
        }
    }

    // The frequencies a full recount would give: pseudocount 1 per cell, divided by the sum of
    // the cells. A product with the reciprocal of the sum is within 1e-15 of that quotient, so
    // the quotient itself is only needed for a cell near the limit.
    //
    // Most of the time no cell is recomputed at all. The last fully checked state (the baseline,
    // sum S0) had every frequency at least `baselineSlack` inside the limit. If since then no
    // cell and not the sum has moved by more than T (the swaps accepted since, and the one being
    // tried, each moving them by at most changePerSwap), a frequency (1 + c) / S has moved from
    // its baseline value g by at most (T + g T) / (S0 - T): while that stays below the slack, the
    // full check could only answer yes.
    bool isWithinLimit() {
        const double moved = static_cast<double>(driftSinceBaseline + changePerSwap);
        if (moved < baselineSum && (1.0 + baselineLargest) * moved <
                                       (baselineSlack - ROUNDING_MARGIN) * (baselineSum - moved))
            return true;
        // Every row has length - 1 pairs; those not made of two residues sit in the last row and
        // column of the counts.
        long pairs = static_cast<long>(rows * (length - 1));
        for (std::size_t k = 0; k < side; ++k) pairs -= pairCounts[residueCount * side + k];
        for (std::size_t k = 0; k < residueCount; ++k) pairs -= pairCounts[k * side + residueCount];
        const double sum =
            static_cast<double>(residueCount * residueCount) + static_cast<double>(pairs);
        const double reciprocal = 1.0 / sum;
        // Nearly always every cell is safe: that is found without a branch or a division per
        // cell, which the compiler would otherwise compute for every cell to spare a branch.
        bool safe = true;
        double slack = normLimit, largest = 0.0;
        for (std::size_t a = 0, k = 0; a < residueCount; ++a)
            for (std::size_t b = 0; b < residueCount; ++b, ++k) {
                const double nearFrequency =
                    (1.0 + static_cast<double>(pairCounts[a * side + b])) * reciprocal;
                safe &= (nearFrequency >= safeLow[k]) & (nearFrequency <= safeHigh[k]);
                slack = std::min(slack, normLimit - std::fabs(nearFrequency - f0[a][b]));
                largest = std::max(largest, nearFrequency);
            }
        if (!safe) {
            for (std::size_t a = 0, k = 0; a < residueCount; ++a)
                for (std::size_t b = 0; b < residueCount; ++b, ++k) {
                    const double cell = 1.0 + static_cast<double>(pairCounts[a * side + b]);
                    const double nearFrequency = cell * reciprocal;
                    if (nearFrequency >= safeLow[k] && nearFrequency <= safeHigh[k]) continue;
                    if (!(std::fabs(cell / sum - f0[a][b]) <= normLimit)) return false;
                }
        }
        // The state tried becomes the one kept: the next baseline. ROUNDING_MARGIN above covers
        // the reciprocal's rounding in its slack.
        baselineSum = sum;
        baselineSlack = slack;
        baselineLargest = largest;
        driftSinceBaseline = -changePerSwap;  // the swap being accepted adds it back
        return true;
    }

    // The content a column brings to a swap: shuffled into a scratch buffer, or the column
    // itself when it is not shuffled or its cells are all alike (any shuffle would leave them so,
    // and no draws are spent on it).
    View takeContent(unsigned long c, std::string& scratch) const {
        if (!shuffleColumns || uniform[c]) return current(c);
        std::memcpy(&scratch[0], column(c), rows);
        random.shuffle(scratch.begin(), scratch.end());
        return View{scratch.data(), false};
    }

    // One column's turn: up to 5 attempts to swap it with a random column. Only an accepted swap
    // touches the block, so a failed attempt leaves it as it was before the column's turn.
    bool swapColumn(unsigned long i) {
        contentI = takeContent(i, shuffledI);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const unsigned long j = length < 2 ? 0 : random.draw(length);
            if (j == i) continue;
            contentJ = takeContent(j, shuffledJ);
            countSwapChange(i, j, 1);
            if (!isWithinLimit()) {
                countSwapChange(i, j, -1);
                continue;
            }
            char* cellsI = &cells[i * rows];
            char* cellsJ = &cells[j * rows];
            if (contentI.cells == cellsI && contentJ.cells == cellsJ) {
                std::swap_ranges(cellsI, cellsI + rows, cellsJ);
            } else {
                // A content still in its own column is saved before the columns are written.
                if (contentI.cells == cellsI) std::memcpy(&shuffledI[0], cellsI, rows);
                if (contentJ.cells == cellsJ) std::memcpy(&shuffledJ[0], cellsJ, rows);
                std::memcpy(cellsI, shuffledJ.data(), rows);
                std::memcpy(cellsJ, shuffledI.data(), rows);
            }
            std::swap(uniform[i], uniform[j]);
            driftSinceBaseline += changePerSwap;
            return true;
        }
        return false;
    }

    const unsigned long rows;
    const unsigned long length;
    const std::size_t residueCount;
    const std::size_t side;  // residueCount + 1: the counts are side x side
    const Vec<Vec<double> >& f0;
    const double normLimit;
    const bool shuffleColumns;
    const Random& random;
    unsigned int firstOfPair[256];   // a character's row of the counts: its index times side
    unsigned int secondOfPair[256];  // its column of the counts
    std::vector<char> cells;  // column c holds cells[c * rows] ... cells[c * rows + rows - 1]
    std::vector<char> uniform;  // per column: all its cells alike
    std::vector<long> pairCounts;
    std::vector<double> safeLow, safeHigh;  // per residue pair, row by row
    std::string shuffledI, shuffledJ;  // scratch for shuffled contents
    View contentI, contentJ;  // what columns i and j bring to the swap being tried
    // A swap takes out the pairs starting at four columns and puts in as many: it moves any one
    // cell of the counts, and the number of residue pairs, by at most this much.
    const long changePerSwap;
    // The last state whose frequencies were all computed (see isWithinLimit); none at first.
    double baselineSum = 0.0;
    double baselineSlack = 0.0;
    double baselineLargest = 0.0;
    long driftSinceBaseline = 0;
};

}  // namespace

unsigned int SequenceAlignmentTools::dinucleotideShuffle(SequenceAlignment& alignment,
                                                         const std::string& residues,
                                                         double normLimit,
                                                         unsigned int iterations,
                                                         bool shuffleColumns) {
    // Columns are moved whole: a row shorter than the others has no cell to take them.
    ERROR_IF(!alignment.hasEvenLengths(),
             "Dinucleotide-preserving shuffling needs alignment rows of equal length!");
    const Vec<Vec<double> > f0 = computeDinucleotideFrequencies(alignment, residues);
    DinucleotideShuffler shuffler(alignment, residues, f0, normLimit, shuffleColumns);
    const unsigned int accepted = shuffler.run(iterations);
    shuffler.writeBack(alignment);
    // An independent recount of the result: only a bookkeeping fault can break the limit here.
    const Vec<Vec<double> > f = computeDinucleotideFrequencies(alignment, residues);
    for (std::size_t a = 0; a < f.size(); ++a)
        for (std::size_t b = 0; b < f[a].size(); ++b)
            ERROR_IF(std::fabs(f[a][b] - f0[a][b]) > normLimit,
                     "Internal error in dinucleotide-preserving shuffling!");
    return accepted;
}

Vec<Vec<double> > SequenceAlignmentTools::computeDinucleotideFrequencies(
    const SequenceAlignment& alignment, const std::string& residues) {
    const std::array<int, 256> codes = residueCodes(residues);
    Vec<Vec<double> > f(residues.size(), Vec<double>(residues.size(), 1.0));
    for (const std::string& text : alignment.getSequences())
        for (std::string::size_type k = 0; k + 1 < text.size(); ++k) {
            const int a = codes[static_cast<unsigned char>(text[k])];
            const int b = codes[static_cast<unsigned char>(text[k + 1])];
            if (a != NO_RESIDUE && b != NO_RESIDUE) f[a][b] += 1.0;
        }
    double sum = 0.0;
    for (const Vec<double>& line : f)
        for (double cell : line) sum += cell;
    if (sum != 0.0)
        for (Vec<double>& line : f)
            for (double& cell : line) cell /= sum;
    return f;
}
