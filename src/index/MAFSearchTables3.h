// src/index/MAFSearchTables3.h
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "index/SortedCompressedSequence2.h"
#include "util/Vec.h"

class MAFAlignment;  // used by reference only

// A ranked assembly triple (reference first); ordered by ascending score.
class RankedSolution6 {
public:
    RankedSolution6();
    RankedSolution6(double score, const std::string& first, const std::string& second,
                    const std::string& third);
    virtual ~RankedSolution6();
    bool operator<(const RankedSolution6& other) const { return score < other.score; }

    double score;
    std::string first;
    std::string second;
    std::string third;
};

// The search index: for every assembly triple made of the reference and two other assemblies,
// and every letter triple that is not one letter three times, the ascending set of column ids
// (0-based over the whole alignment) of the variable columns that show it.
class MAFSearchTables3 {
public:
    typedef std::map<std::string, SortedCompressedSequence2> table_type;

    MAFSearchTables3();
    virtual ~MAFSearchTables3();
    // Not supported: ends the process.
    virtual void copy(const MAFSearchTables3& other);
    virtual void run(const std::string& referenceAssembly);
    virtual void createSearchHashTable(const MAFAlignment* alignment,
                                       const std::set<std::string>& assemblies,
                                       const std::string& referenceAssembly);
    virtual double getAssemblyPairFraction() const;
    // Only for keys that findPositionHash found.
    virtual const SortedCompressedSequence2& getSet(const std::string& key) const;
    virtual double estimateAssemblyTripleHashSize(const std::string& assembly1,
                                                  const std::string& assembly2,
                                                  const std::string& assembly3) const;
    // Position of the key, or getPositionHash().end().
    virtual table_type::const_iterator findPositionHash(const std::string& key) const;
    virtual void resetPositionHashStarts();
    virtual void setAmbiguityMode(int mode);
    virtual void setAssemblyPairFraction(double fraction);
    virtual void setMAF(const MAFAlignment* alignment);
    virtual void setSearchRangeMin(int column);
    virtual void setSearchRangeMax(int column);
    virtual void setVerbose(int level);
    virtual bool validate() const;

    // Key of a table: names ascending joined by "_", then the upper-cased letter of each name,
    // in the same order, joined by "_" (hg18_mm8_panTroA_G_C); independent of argument order.
    static std::string createHashTableHash(const std::string& assembly1,
                                           const std::string& assembly2,
                                           const std::string& assembly3, char c1, char c2,
                                           char c3);

    const table_type& getPositionHash() const { return positionHash; }
    int getAmbiguityMode() const { return ambiguityMode; }
    int getVerbose() const { return verbose; }

    // Integer lookup for the search: every table is reachable through a slot number, so that the
    // search never builds a key text for a lookup. Answers are those of a lookup of the key text.

    // Id of an assembly of the indexed set (ids ascend with the names), -1 for others.
    int getAssemblyId(const std::string& assembly) const;
    int getReferenceId() const { return referenceId; }
    // Code of an upper-case character (its position in the residue alphabet), -1 for others.
    int getLetterCode(unsigned char c) const { return letterCodes[c]; }
    // Whether a column showing byte c was indexed as showing the letter with this code (the
    // character map of the last build: in ambiguity mode 2 a G also counts as an A).
    bool mapsTo(unsigned char c, int code) const { return (letterMasks[c] >> code) & 1u; }
    // Slot of the table for the reference letter code r and the letter codes c1, c2 of the
    // distinct non-reference assemblies id1 and id2; -1 when there is no such table.
    int findSlot(int id1, int id2, int r, int c1, int c2) const {
        if (id1 > id2) return slotIndex[pairBase(id2, id1) + (r * residueCount + c2) * residueCount + c1];
        return slotIndex[pairBase(id1, id2) + (r * residueCount + c1) * residueCount + c2];
    }
    // Slot of a key text; -1 when absent. Slow: for names the integer lookup cannot take.
    int findSlot(const std::string& key) const;
    // Whether some table's key starts with these names in ascending order, joined by "_": when
    // not, no letters can make a key of theirs that the tables hold.
    bool hasTripleNames(const std::string& joinedNames) const;
    const SortedCompressedSequence2& getSlotSet(int slot) const { return *slotSets[slot]; }
    int getAssemblyCount() const { return assemblyCount; }
    int getResidueCount() const { return residueCount; }
    // True when no two assembly triples share a key text (names with "_" could make them): the
    // set under an integer slot then holds exactly the variable columns in which each of the
    // three assemblies shows a character that maps to its letter, one condition per assembly.
    bool hasUnambiguousKeys() const { return unambiguousKeys; }
    // Whether the last build indexed column (0-based): its sets hold no column outside its range.
    bool indexesColumn(int column) const { return column >= indexedBegin && column < indexedEnd; }
    // Memory of the tables' packed sets: data bytes plus restart entries.
    size_t computeTableBytes() const;

private:
    size_t pairBase(int id1, int id2) const {
        return (static_cast<size_t>(id1) * assemblyCount + id2) * residueCount * residueCount *
               residueCount;
    }
    void buildSlotIndex(const std::set<std::string>& assemblies, const std::string& reference,
                        const std::string& alphabet, bool refilled);

    int ambiguityMode;
    double assemblyPairFraction;
    const MAFAlignment* maf;
    table_type positionHash;
    int searchRangeMin;
    int searchRangeMax;
    int verbose;

    // The integer index over positionHash, rebuilt whenever the tables are.
    std::map<std::string, int> assemblyIds;
    int referenceId;
    int assemblyCount;
    int residueCount;
    int letterCodes[256];
    uint32_t letterMasks[256];  // per byte: the letter codes it is indexed under
    Vec<int> slotIndex;
    Vec<const SortedCompressedSequence2*> slotSets;  // in key order
    std::set<std::string> tripleNames;
    bool unambiguousKeys;
    int indexedBegin = 0;  // the column range of the last build, end excluded
    int indexedEnd = 0;
};
