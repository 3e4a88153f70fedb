// src/index/MAFSearchTables3.cpp
#include "index/MAFSearchTables3.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <utility>

#include "align/MAFAlignment.h"
#include "util/Error.h"

// Builds the column index that a search over a multiple alignment looks things up in, and answers
// those lookups. A build ranks the triples of the reference with two other assemblies by an
// estimated size, walks the columns of the chosen triples and packs the column ids into sets
// stored under text keys. A second pass numbers these sets, so that integer lookups reach the same
// data without building a key. The alignment, range, ambiguity mode and fraction must be set
// before the build, because setters do not change finished tables. The numbered slots are pointers
// into the key map, so they must be rebuilt whenever it is filled.
RankedSolution6::RankedSolution6() : score(0.0) {}

RankedSolution6::RankedSolution6(double score, const std::string& first, const std::string& second,
                                 const std::string& third)
    : score(score), first(first), second(second), third(third) {}

RankedSolution6::~RankedSolution6() {}

namespace {

// Both gap characters count alike in the conservation test and in the size estimate.
bool isGap(char c) { return c == '-' || c == '.'; }

// Per column: whether the characters of the given assemblies other than gaps are, upper-cased,
// one and the same letter (a column of gaps only is not conserved). Computed once for all
// triples, since the test does not depend on the triple.
std::vector<bool> findConservedColumns(const MAFAlignment& maf,
                                       const std::set<std::string>& assemblies) {
    std::vector<bool> conserved(maf.getTotalLength(), false);
    std::vector<unsigned int> rows;
    size_t col = 0;
    for (size_t b = 0; b < maf.size(); ++b) {
        const SimpleSequenceAlignment& block = maf[b];
        const MAFAlignment::row_map_type& rowMap = maf.getAssemblyRowIdMap(static_cast<int>(b));
        // Row numbers belong to one block only, so they are looked up afresh for each block.
        rows.clear();
        for (const std::string& assembly : assemblies) {
            MAFAlignment::row_map_type::const_iterator it = rowMap.find(assembly);
            // An assembly without a row in this block has no say: the column can still count as
            // conserved through the others.
            if (it != rowMap.end()) rows.push_back(it->second);
        }
        const std::vector<std::string>& texts = block.getSequences();
        unsigned long length = block.getLength();
        for (unsigned long k = 0; k < length; ++k, ++col) {
            char first = 0;
            bool same = true;
            for (unsigned int r : rows) {
                // A row text shorter than the block reads as gaps at its end instead of being read
                // past its length.
                char c = k < texts[r].size() ? texts[r][k] : '-';
                if (isGap(c)) continue;
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Zero means that no letter has been seen yet. The characters A, -, a leave first
                // at A and same at true, so the column is conserved; A, -, G ends the scan with
                // same at false.
                if (first == 0) first = c;
                else if (c != first) {
                    same = false;
                    break;
                }
            }
            // The counter col runs on across blocks, which makes it the 0-based column number over
            // the whole alignment. A column of gaps leaves first at zero and stays false.
            if (col < conserved.size()) conserved[col] = same && first != 0;
        }
    }
    return conserved;
}

}  // namespace

// The range starts out as 0 to 0, so a build visits no column until setMAF or setSearchRangeMax
// has raised the upper end.
MAFSearchTables3::MAFSearchTables3()
    : ambiguityMode(1),
      assemblyPairFraction(1.0),
      maf(nullptr),
      searchRangeMin(0),
      searchRangeMax(0),
      verbose(1),
      referenceId(-1),
      assemblyCount(0),
      residueCount(0),
      unambiguousKeys(false) {
    // Until a build fills these tables, no character has a code and none maps to a letter.
    std::fill(letterCodes, letterCodes + 256, -1);
    std::fill(letterMasks, letterMasks + 256, 0u);
}

MAFSearchTables3::~MAFSearchTables3() {}

void MAFSearchTables3::copy(const MAFSearchTables3&) {
    ERROR("Copying of search tables not implemented!");
}

// Indexes all assemblies of the alignment given to setMAF, which must have been called before, as
// the pointer starts out null.
void MAFSearchTables3::run(const std::string& referenceAssembly) {
    createSearchHashTable(maf, maf->getAssemblies(), referenceAssembly);
}

// Each letter travels with its name through the sort, which makes the key independent of argument
// order. Names hg18, panTro, mm8 with letters a, c, g give hg18_mm8_panTroA_G_C: the first letter
// follows the last name without a separator.
std::string MAFSearchTables3::createHashTableHash(const std::string& assembly1,
                                                  const std::string& assembly2,
                                                  const std::string& assembly3, char c1, char c2,
                                                  char c3) {
    std::pair<const std::string*, char> p[3] = {{&assembly1, c1}, {&assembly2, c2},
                                                {&assembly3, c3}};
    // Three elements: a fixed exchange sort keeps equal names in argument order.
    if (*p[1].first < *p[0].first) std::swap(p[0], p[1]);
    // The strict comparisons never exchange equal names. The third exchange is needed because the
    // second may have moved the smallest name only as far as the middle.
    if (*p[2].first < *p[1].first) std::swap(p[1], p[2]);
    if (*p[1].first < *p[0].first) std::swap(p[0], p[1]);
    std::string key;
    // The extra 7 characters are two separators between the names and five for the letters, as in
    // A_G_C.
    key.reserve(p[0].first->size() + p[1].first->size() + p[2].first->size() + 7);
    key += *p[0].first;
    key += '_';
    key += *p[1].first;
    key += '_';
    key += *p[2].first;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) key += '_';
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(p[i].second)));
    }
    return key;
}

// Estimates how many columns show three letters that are not all equal, from evenly spaced samples
// instead of a full scan. With 5000 columns the step is 5, giving 1000 samples; 300 hits then
// yield 301 / 1002 * 5000, about 1502.
double MAFSearchTables3::estimateAssemblyTripleHashSize(const std::string& assembly1,
                                                        const std::string& assembly2,
                                                        const std::string& assembly3) const {
    std::set<std::string> triple = {assembly1, assembly2, assembly3};
    long length = maf->getTotalLength();
    // Below 1000 columns the division gives 0, so the lower bound of 1 keeps the loop moving and
    // samples every column.
    long step = std::max(1L, length / 1000);
    long samples = 0, hits = 0;
    for (long col = 0; col < length; col += step) {
        std::string slice = maf->getSlice(static_cast<int>(col), triple);
        ++samples;
        bool allEqual = true, gap = false;
        for (char c : slice) {
            if (c != slice[0]) allEqual = false;
            if (isGap(c)) gap = true;
        }
        if (!allEqual && !gap) ++hits;
    }
    // The added 1 and 2 keep the ratio strictly between 0 and 1, so triples without a hit still
    // rank by length and an alignment without columns gives 0 instead of a division by zero.
    return static_cast<double>(hits + 1) / static_cast<double>(samples + 2) *
           static_cast<double>(length);
}

// Ranks the triples, collects columns per letter triple in plain lists, packs each list under its
// key and finally renews the integer index. Keys of earlier calls are not removed; a key that
// occurs again has its set replaced.
void MAFSearchTables3::createSearchHashTable(const MAFAlignment* alignment,
                                             const std::set<std::string>& assemblies,
                                             const std::string& referenceAssembly) {
    if (verbose > 0) {
        std::cout << "# Creating hash-tables for " << assemblies.size() << " assemblies: ";
        for (const std::string& name : assemblies) std::cout << name << " ";
        std::cout << "# " << std::endl;
    }
    const std::string alphabet = alignment->getResidues();
    const int r = static_cast<int>(alphabet.size());
    const bool refilled = !positionHash.empty();  // tables of an earlier call may stay
    if (verbose > 1) std::cout << "# Generating column index vectors..." << std::endl;

    const MAFAlignment* savedMaf = maf;
    maf = alignment;  // the estimate samples the alignment being indexed
    Vec<RankedSolution6> triples;
    for (std::set<std::string>::const_iterator a = assemblies.begin(); a != assemblies.end(); ++a) {
        if (*a == referenceAssembly) continue;
        // Starting b behind a yields each unordered pair once: three assemblies besides the
        // reference give three triples.
        std::set<std::string>::const_iterator b = a;
        for (++b; b != assemblies.end(); ++b) {
            if (*b == referenceAssembly) continue;
            triples.push_back(RankedSolution6(
                estimateAssemblyTripleHashSize(referenceAssembly, *a, *b), referenceAssembly, *a,
                *b));
        }
    }
    // The member is put back so that a later run still uses the alignment chosen with setMAF.
    maf = savedMaf;
    // Stable, so that triples of equal score keep the name order and runs are reproducible.
    std::stable_sort(triples.begin(), triples.end());
    if (verbose >= 3) {
        std::cout << "# Successfully sorted " << triples.size() << " assembly triplets."
                  << std::endl;
        for (size_t i = 0; i < triples.size(); ++i) {
            if (i >= 12) {
                std::cout << "# ..." << std::endl;
                break;
            }
            std::cout << "# " << i + 1 << " " << triples[i].score << " " << triples[i].first
                      << " " << triples[i].second << " " << triples[i].third << std::endl;
        }
    }

    // Lists, for each byte, the letter codes it is filed under. Bytes left with an empty list,
    // such as gaps, exclude their column from the triple.
    Vec<Vec<int> > charMap(256);
    if (ambiguityMode == 1) {
        for (int i = 0; i < r; ++i) charMap[static_cast<unsigned char>(alphabet[i])].push_back(i);
    } else if (ambiguityMode == 2) {
        // The codes below are written out as 0 to 3 and are right only for this exact letter
        // order.
        ERROR_IF(alphabet != "ACGT",
                 "Complement-ambiguity only implemented for ACGT alphabet, sorry.");
        charMap['A'] = {0};
        charMap['C'] = {1};
        charMap['G'] = {2, 0};  // also found by a lookup for the partner of T (G-U)
        charMap['T'] = {3, 1};  // also found by a lookup for the partner of G (U-G)
    } else if (ambiguityMode == 3) {
        ERROR("Match-ambiguity not net implemented.");
    } else {
        ERROR("Invalid ambiguity mode.");
    }

    // Packs the same map into bits for mapsTo. In mode 2, G with codes 2 and 0 becomes binary 101.
    // The shift requires codes below 32.
    for (int c = 0; c < 256; ++c) {
        letterMasks[c] = 0;
        for (int code : charMap[c]) letterMasks[c] |= 1u << code;
    }

    // The product is cut down to a whole number, so 3 triples at fraction 0.5 leave 1. As the
    // order is ascending, the triples with the smallest estimates are kept.
    const size_t tripleCount = static_cast<size_t>(triples.size() * assemblyPairFraction);
    // Clamping keeps every column index inside the rows read below. The clamped limits are also
    // remembered, so that indexesColumn reports what was really indexed.
    const int rangeMin = std::max(0, searchRangeMin);
    const int rangeMax = std::min(searchRangeMax, alignment->getTotalLength());
    indexedBegin = rangeMin;
    indexedEnd = rangeMax;
    // Each assembly's full row is generated once and shared by its triples. Map entries do not
    // move on insertion, so the row pointers taken below stay valid while the cache grows.
    std::map<std::string, std::string> rowCache;
    std::vector<bool> conserved;
    if (tripleCount > 0) conserved = findConservedColumns(*alignment, assemblies);
    const int r3 = r * r * r;
    // One list per letter triple, reused for all assembly triples to save allocations.
    Vec<Vec<int> > lists(r3);
    for (size_t t = 0; t < tripleCount && t < triples.size(); ++t) {
        const RankedSolution6& triple = triples[t];
        const std::string* rows[3];
        const std::string* names[3] = {&triple.first, &triple.second, &triple.third};
        for (int k = 0; k < 3; ++k) {
            std::map<std::string, std::string>::iterator it = rowCache.find(*names[k]);
            if (it == rowCache.end())
                it = rowCache.emplace(*names[k], alignment->generateAssemblySequence(*names[k])).first;
            rows[k] = &it->second;
        }
        const std::string& row1 = *rows[0];
        const std::string& row2 = *rows[1];
        const std::string& row3 = *rows[2];
        if (verbose > 1)
            std::cout << "# Working on assembly triple " << triple.first << " " << triple.second
                      << " " << triple.third << " score: " << triple.score << std::endl;
        long variable = 0;
        for (int c = rangeMin; c < rangeMax; ++c)
            if (row1[c] != row2[c] || row1[c] != row3[c]) ++variable;
        // Assumes that the variable columns spread evenly: 6400 of them with 4 letters reserve 100
        // places in each of the 64 lists. It is only a size hint, and lists may grow beyond it.
        size_t expected = static_cast<size_t>(variable / r3);
        for (Vec<int>& list : lists) {
            list.clear();
            if (list.capacity() < expected) list.reserve(expected);
        }
        const bool trace = verbose >= 6;
        for (int c = rangeMin; c < rangeMax; ++c) {
            const Vec<int>& m1 = charMap[static_cast<unsigned char>(row1[c])];
            const Vec<int>& m2 = charMap[static_cast<unsigned char>(row2[c])];
            const Vec<int>& m3 = charMap[static_cast<unsigned char>(row3[c])];
            if (m1.empty() || m2.empty() || m3.empty()) continue;
            // Matters in mode 2, where a column of G only would otherwise be filed under mixed
            // triples such as G, G, A.
            if (conserved[c]) continue;
            for (int i1 : m1) {
                for (int i2 : m2) {
                    for (int i3 : m3) {
                        if (i1 == i2 && i2 == i3) continue;
                        // The three codes are read as digits in base r: with r = 4, codes 0, 1, 2
                        // select list 6. The packing loop and the slot index use the same formula.
                        Vec<int>& list = lists[(i1 * r + i2) * r + i3];
                        // Columns are visited in ascending order, so a look at the last entry is
                        // enough to keep a list free of repeats.
                        if (!list.empty() && list.back() == c) continue;
                        list.push_back(c);
                        if (trace)
                            std::cout << "# Added position " << c + 1 << " to " << triple.first
                                      << " " << triple.second << " " << triple.third << " "
                                      << alphabet[i1] << alphabet[i2] << alphabet[i3]
                                      << std::endl;
                    }
                }
            }
        }
        // Empty lists are stored too, so each mixed letter triple of an indexed assembly triple
        // has a key, and a lookup finds an empty set rather than no set.
        for (int i1 = 0; i1 < r; ++i1) {
            for (int i2 = 0; i2 < r; ++i2) {
                for (int i3 = 0; i3 < r; ++i3) {
                    if (i1 == i2 && i2 == i3) continue;
                    const Vec<int>& list = lists[(i1 * r + i2) * r + i3];
                    std::string key = createHashTableHash(triple.first, triple.second,
                                                          triple.third, alphabet[i1],
                                                          alphabet[i2], alphabet[i3]);
                    SortedCompressedSequence2& set = positionHash[key];
                    // A packed set can be filled only while empty, so one left under this key must
                    // be cleared before add.
                    set.clear();
                    set.add(list);
                    if (!std::is_sorted(list.begin(), list.end()))
                        ERROR("Internal error: Set was not sorted.");
                }
            }
        }
        if (verbose > 1) {
            size_t sum = 0;
            for (int i1 = 0; i1 < r; ++i1) {
                for (int i2 = 0; i2 < r; ++i2) {
                    for (int i3 = 0; i3 < r; ++i3) {
                        if (i1 == i2 && i2 == i3) continue;
                        std::string key = createHashTableHash(triple.first, triple.second,
                                                              triple.third, alphabet[i1],
                                                              alphabet[i2], alphabet[i3]);
                        const SortedCompressedSequence2& set = positionHash[key];
                        sum += set.size();
                        if (verbose >= 5) {
                            std::cout << "# Uncompressing " << set << std::endl;
                            std::cout << "# Content of search table set " << key << " : ";
                            for (int id : set.toVector()) std::cout << id << " ";
                            std::cout << std::endl;
                        }
                    }
                }
            }
            std::cout << "# Actual size of " << (r - 1) * r << " sets: " << sum << std::endl;
        }
    }
    if (verbose > 0)
        std::cout << "# Generated " << positionHash.size() << " hash tables." << std::endl;
    // Must come after the last insertion, since it records the address and rank of each stored
    // set.
    buildSlotIndex(assemblies, referenceAssembly, alphabet, refilled);
}

// Numbers the assemblies, letters and stored sets, then fills a flat array that leads from two
// assembly ids and three letter codes to a set.
void MAFSearchTables3::buildSlotIndex(const std::set<std::string>& assemblies,
                                      const std::string& reference,
                                      const std::string& alphabet, bool refilled) {
    assemblyIds.clear();
    for (const std::string& name : assemblies)
        assemblyIds.emplace(name, static_cast<int>(assemblyIds.size()));
    assemblyCount = static_cast<int>(assemblyIds.size());
    // This is -1 when the reference is not among the assemblies; the pair loops below then skip
    // nothing.
    referenceId = getAssemblyId(reference);
    residueCount = static_cast<int>(alphabet.size());
    std::fill(letterCodes, letterCodes + 256, -1);
    for (int i = 0; i < residueCount; ++i)
        letterCodes[std::toupper(static_cast<unsigned char>(alphabet[i]))] = i;

    // A slot number is the rank of its key in the map. The text version of findSlot counts on this
    // order.
    slotSets.clear();
    std::map<const SortedCompressedSequence2*, int> slotOf;
    for (table_type::const_iterator it = positionHash.begin(); it != positionHash.end(); ++it) {
        slotOf[&it->second] = static_cast<int>(slotSets.size());
        slotSets.push_back(&it->second);
    }
    // Every name pair gets its slots through the key texts themselves, so that the integer
    // lookup finds exactly what a lookup of the key would find.
    const int r = residueCount;
    // Cells exist for all ordered pairs, but only those with the smaller id first are filled, and
    // the lookup swaps its arguments to match. With 3 assemblies and 4 letters, ids 1 and 2 start
    // at (1 * 3 + 2) * 64 = 320. Cells for one letter three times, or for triples left out by the
    // fraction, stay -1.
    slotIndex.assign(static_cast<size_t>(assemblyCount) * assemblyCount * r * r * r, -1);
    std::vector<const std::string*> names;
    for (const std::pair<const std::string, int>& entry : assemblyIds) names.push_back(&entry.first);
    for (int a = 0; a < assemblyCount; ++a) {
        for (int b = a + 1; b < assemblyCount; ++b) {
            if (a == referenceId || b == referenceId) continue;
            for (int i1 = 0; i1 < r; ++i1)
                for (int i2 = 0; i2 < r; ++i2)
                    for (int i3 = 0; i3 < r; ++i3) {
                        table_type::const_iterator it = positionHash.find(createHashTableHash(
                            reference, *names[a], *names[b], alphabet[i1], alphabet[i2],
                            alphabet[i3]));
                        if (it != positionHash.end())
                            slotIndex[pairBase(a, b) + (i1 * r + i2) * r + i3] = slotOf[&it->second];
                    }
        }
    }
    // With the letters held fixed, two keys can be equal only through the names. For reference x,
    // the pairs a, b_c and a_b, c both give a_b_c_x, and their columns cannot be told apart by
    // key.
    std::set<std::string> pairNames;
    unambiguousKeys = true;
    for (int a = 0; a < assemblyCount; ++a)
        for (int b = a + 1; b < assemblyCount; ++b) {
            if (a == referenceId || b == referenceId) continue;
            std::string key = createHashTableHash(reference, *names[a], *names[b], 'A', 'A', 'A');
            if (!pairNames.insert(key).second) unambiguousKeys = false;
        }
    // One condition per assembly holds for the sets of one call only (same range and map).
    if (refilled) unambiguousKeys = false;
    // The keys of one triple differ only in their last five characters, so cutting these leaves a
    // single entry per triple.
    tripleNames.clear();
    for (table_type::const_iterator it = positionHash.begin(); it != positionHash.end(); ++it)
        tripleNames.insert(it->first.substr(0, it->first.size() - 5));  // "A_C_G" cut off
}

int MAFSearchTables3::getAssemblyId(const std::string& assembly) const {
    std::map<std::string, int>::const_iterator it = assemblyIds.find(assembly);
    return it == assemblyIds.end() ? -1 : it->second;
}

// Walks the map from its start to count the rank, so the cost grows with the number of tables. The
// result fits getSlotSet only while the map is as the last build left it.
int MAFSearchTables3::findSlot(const std::string& key) const {
    table_type::const_iterator it = positionHash.find(key);
    if (it == positionHash.end()) return -1;
    return static_cast<int>(std::distance(positionHash.begin(), it));
}

bool MAFSearchTables3::hasTripleNames(const std::string& joinedNames) const {
    return tripleNames.count(joinedNames) > 0;
}

// Key texts, map nodes and the slot index are not part of the sum.
size_t MAFSearchTables3::computeTableBytes() const {
    size_t bytes = 0;
    for (const std::pair<const std::string, SortedCompressedSequence2>& entry : positionHash)
        bytes += entry.second.internal().size() +
                 entry.second.internal2().size() * sizeof(AbsoluteValueMap::value_type);
    return bytes;
}

double MAFSearchTables3::getAssemblyPairFraction() const { return assemblyPairFraction; }

const SortedCompressedSequence2& MAFSearchTables3::getSet(const std::string& key) const {
    return positionHash.find(key)->second;
}

MAFSearchTables3::table_type::const_iterator MAFSearchTables3::findPositionHash(
    const std::string& key) const {
    return positionHash.find(key);
}

void MAFSearchTables3::resetPositionHashStarts() {}

// Checked and applied only by the next build; until then mapsTo still answers for the mode of the
// last one.
void MAFSearchTables3::setAmbiguityMode(int mode) { ambiguityMode = mode; }

// Applies to the ranked triples of the next build. At 0 no triple is indexed and no key is added.
void MAFSearchTables3::setAssemblyPairFraction(double fraction) {
    assemblyPairFraction = fraction;
}

// Resets the upper end of the range to the full length, so a narrower limit must be set after this
// call. Only the pointer is kept: the alignment must live until the build is done.
void MAFSearchTables3::setMAF(const MAFAlignment* alignment) {
    maf = alignment;
    searchRangeMax = alignment->getTotalLength();
}

void MAFSearchTables3::setSearchRangeMin(int column) { searchRangeMin = column; }

// The column given is itself excluded; a value beyond the alignment is cut to its length during
// the build.
void MAFSearchTables3::setSearchRangeMax(int column) { searchRangeMax = column; }

void MAFSearchTables3::setVerbose(int level) { verbose = level; }

// One stored key is enough, even if its set is empty.
bool MAFSearchTables3::validate() const { return !positionHash.empty(); }
