// src/index/SortedCompressedSequence2.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <utility>
#include <vector>

#include "util/Vec.h"

class SortedCompressedSequence2;

// The restart values of a packed set, keyed by the byte position of their code byte. Entries are
// written in ascending position order, so a sorted vector serves as the ordered map at a fraction
// of a tree's memory, and its values (ascending like the set) let a walk skip ahead by bisection.
class AbsoluteValueMap {
public:
    using value_type = std::pair<uint64_t, int>;
    using const_iterator = std::vector<value_type>::const_iterator;

    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const_iterator find(uint64_t pos) const;
    size_t count(uint64_t pos) const { return find(pos) == end() ? 0 : 1; }
    const value_type& operator[](size_t index) const { return entries[index]; }
    // Positions must come in ascending order; a repeated position overwrites its value.
    void insert(uint64_t pos, int value);
    void clear() { entries.clear(); }
    void reserve(size_t n) { entries.reserve(n); }
    bool operator==(const AbsoluteValueMap& other) const { return entries == other.entries; }

private:
    std::vector<value_type> entries;
};

// Forward walker over a packed set; dereferencing gives the current column id, 0 at the end.
class SortedCompressedSequence2ConstIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int;
    using difference_type = std::ptrdiff_t;
    using pointer = const int*;
    using reference = const int&;

    SortedCompressedSequence2ConstIterator();
    // Placed at byte position pos and decoded from scratch there (only 0 or the end are valid).
    SortedCompressedSequence2ConstIterator(const SortedCompressedSequence2* sequence, uint64_t pos);
    virtual ~SortedCompressedSequence2ConstIterator();
    virtual void copy(const SortedCompressedSequence2ConstIterator& other);
    virtual uint64_t getPos() const;
    virtual void inc();
    virtual void dec();

    void interpretPosition();
    SortedCompressedSequence2ConstIterator& operator++();
    SortedCompressedSequence2ConstIterator operator++(int);
    const int& operator*() const { return value; }
    const int* operator->() const { return &value; }
    bool operator==(const SortedCompressedSequence2ConstIterator& other) const {
        return sequence == other.sequence && pos == other.pos;
    }
    bool operator!=(const SortedCompressedSequence2ConstIterator& other) const {
        return !(*this == other);
    }

private:
    const SortedCompressedSequence2* sequence;
    uint64_t prevPos;
    int prevValue;
    uint64_t pos;
    int value;
    size_t restartIndex;  // entry of the last restart passed: the next one is found without a search
};

// An ascending list of column ids packed as byte differences between neighbours; filled once by
// add, read-only afterwards.
class SortedCompressedSequence2 {
public:
    using const_iterator = SortedCompressedSequence2ConstIterator;

    SortedCompressedSequence2();
    SortedCompressedSequence2(const SortedCompressedSequence2& other) = default;
    virtual ~SortedCompressedSequence2();
    virtual SortedCompressedSequence2& operator=(const SortedCompressedSequence2& other);
    // Stores a non-decreasing list into the empty set (a set is filled once).
    virtual void add(const Vec<int>& list);
    virtual SortedCompressedSequence2ConstIterator begin() const;
    virtual void clear();
    virtual void copy(const SortedCompressedSequence2& other);
    virtual SortedCompressedSequence2ConstIterator end() const;
    virtual const std::vector<int8_t>& internal() const;
    virtual const AbsoluteValueMap& internal2() const;
    virtual size_t size() const;
    virtual Vec<int> toVector() const;

private:
    friend class SortedCompressedSequence2ConstIterator;  // steps without virtual calls

    std::vector<int8_t> data;
    AbsoluteValueMap absoluteValues;
    uint64_t count;
};

bool operator==(const SortedCompressedSequence2& set, const Vec<int>& list);
// Size, two blanks, then every element followed by one blank; no line end.
std::ostream& operator<<(std::ostream& os, const SortedCompressedSequence2& set);

// Range helpers of the column-pair search. Each appends to out in ascending order and gives
// exactly what the standard algorithms give on the sequential walk of the sets (a value present
// m times in one input and n times in the other comes out min(m, n) times); they skip ahead over
// restart entries instead of stepping through every element. Intervals [lo, hi) are half-open.

// The elements common to a and b that lie in [lo, hi).
void intersectSets(const SortedCompressedSequence2& a, const SortedCompressedSequence2& b, int lo,
                   int hi, Vec<int>& out);
// The elements of the ascending candidates that occur in set; out must not be candidates.
void intersectWithSet(const Vec<int>& candidates, const SortedCompressedSequence2& set,
                      Vec<int>& out);
// The elements of set that lie in [lo, hi).
void copySetRange(const SortedCompressedSequence2& set, int lo, int hi, Vec<int>& out);
