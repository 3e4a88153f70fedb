// src/index/SortedCompressedSequence2.cpp
#include "index/SortedCompressedSequence2.h"

#include <algorithm>
#include <iostream>
#include <ostream>

#include "util/Error.h"
#include "util/StringTools.h"

namespace {

const int8_t CODE_RESTART = 124;
const int8_t CODE_FOUR_DIGITS = 125;
const int8_t CODE_THREE_DIGITS = 126;
const int8_t CODE_TWO_DIGITS = 127;
const int64_t BASE = 252;
const int64_t BASE2 = 63504;     // 252^2
const int64_t BASE3 = 16003008;  // 252^3
// Every element whose index is a multiple of this is stored as a restart.
const size_t RESTART_INTERVAL = 100;

inline int digitValue(int8_t b) { return static_cast<int>(b) + 128; }
inline int8_t digitByte(int64_t x) { return static_cast<int8_t>(x - 128); }

// How element k is packed. A falling value cannot be written as a difference, so it becomes a
// restart too: the set then still gives back exactly what it was given.
inline int entryLength(const Vec<int>& list, size_t k, bool& restart) {
    restart = true;
    if (k % RESTART_INTERVAL == 0) return 1;
    const int64_t d = static_cast<int64_t>(list[k]) - list[k - 1];
    if (d < 0 || d > BASE3) return 1;
    restart = false;
    if (d < BASE) return 1;
    if (d < BASE2) return 3;
    return 4;
}

// The restart value of the code byte at pos. `index` holds the entry of the previous restart, so
// in a forward walk the wanted entry is the next one and no search is needed.
inline int restartValue(const AbsoluteValueMap& restarts, uint64_t pos, size_t& index) {
    const size_t next = index + 1;
    if (next < restarts.size() && restarts[next].first == pos) {
        index = next;
        return restarts[next].second;
    }
    AbsoluteValueMap::const_iterator it = restarts.find(pos);
    if (it == restarts.end()) return 0;  // as a lookup of an absent key in a map would give
    index = static_cast<size_t>(it - restarts.begin());
    return it->second;
}

// Decodes the entry whose code byte is at pos onto value and moves pos to the entry's last byte.
// decodeFourDigits: whether the reserved code is decoded (from scratch) or ends the program (walk).
inline void decodeEntry(const int8_t* bytes, uint64_t length, const AbsoluteValueMap& restarts,
                        uint64_t& pos, int& value, size_t& restartIndex, bool decodeFourDigits) {
    const int8_t b = bytes[pos];
    if (__builtin_expect(b < CODE_RESTART, 1)) {
        value += digitValue(b);
    } else if (b == CODE_RESTART) {
        value = restartValue(restarts, pos, restartIndex);
    } else if (b == CODE_TWO_DIGITS) {
        ERROR_IF(pos + 2 >= length, "Internal error: truncated entry in compressed set!");
        value += digitValue(bytes[pos + 1]) * BASE + digitValue(bytes[pos + 2]);
        pos += 2;
    } else if (b == CODE_THREE_DIGITS) {
        ERROR_IF(pos + 3 >= length, "Internal error: truncated entry in compressed set!");
        value += digitValue(bytes[pos + 1]) * BASE2 + digitValue(bytes[pos + 2]) * BASE +
                 digitValue(bytes[pos + 3]);
        pos += 3;
    } else {
        if (!decodeFourDigits) ERROR("Internal error for storing 4-byte number!");
        ERROR_IF(pos + 4 >= length, "Internal error: truncated entry in compressed set!");
        value += digitValue(bytes[pos + 1]) * BASE3 + digitValue(bytes[pos + 2]) * BASE2 +
                 digitValue(bytes[pos + 3]) * BASE + digitValue(bytes[pos + 4]);
        pos += 4;
    }
}

// A lean forward walk for the inner loops: the same decoding as the iterator, without the
// bookkeeping of inc/dec, plus skipping ahead over whole runs between restarts.
class Walker {
public:
    explicit Walker(const SortedCompressedSequence2& set)
        : bytes(set.internal().data()), length(set.internal().size()),
          restarts(set.internal2()) {
        if (length > 0) decodeEntry(bytes, length, restarts, pos, value, restart, true);
    }
    bool atEnd() const { return pos >= length; }
    int get() const { return value; }

    void step() {
        ++pos;
        if (pos >= length) {
            value = 0;
            return;
        }
        decodeEntry(bytes, length, restarts, pos, value, restart, false);
    }

    // Moves to the first element not below target (or the end). Every element before a restart
    // whose value is below target is below target too, so the walk may start at the last such
    // restart; it is found by galloping then bisecting over the restart values.
    void skipTo(int target) {
        if (atEnd() || value >= target) return;
        const size_t n = restarts.size();
        size_t lo = restart + 1;
        if (lo < n && restarts[lo].second < target && restarts[lo].first > pos) {
            size_t stride = 1;
            size_t hi = lo + stride;
            while (hi < n && restarts[hi].second < target) {
                lo = hi;
                stride *= 2;
                hi = lo + stride;
            }
            if (hi > n) hi = n;
            while (hi - lo > 1) {
                const size_t mid = lo + (hi - lo) / 2;
                if (restarts[mid].second < target) lo = mid;
                else hi = mid;
            }
            restart = lo;
            pos = restarts[lo].first;
            value = restarts[lo].second;
        }
        while (value < target) {
            step();
            if (atEnd()) return;
        }
    }

private:
    const int8_t* bytes;
    uint64_t length;
    const AbsoluteValueMap& restarts;
    uint64_t pos = 0;
    int value = 0;
    size_t restart = 0;
};

// First index at or after from whose element is not below target; candidates[from] < target.
inline size_t gallopTo(const Vec<int>& candidates, size_t from, int target) {
    const size_t n = candidates.size();
    size_t lo = from;
    size_t stride = 1;
    while (lo + stride < n && candidates[lo + stride] < target) {
        lo += stride;
        stride *= 2;
    }
    const size_t hi = std::min(lo + stride, n);
    return static_cast<size_t>(
        std::lower_bound(candidates.begin() + lo + 1, candidates.begin() + hi, target) -
        candidates.begin());
}

}  // namespace

AbsoluteValueMap::const_iterator AbsoluteValueMap::find(uint64_t pos) const {
    const_iterator it = std::lower_bound(
        entries.begin(), entries.end(), pos,
        [](const value_type& entry, uint64_t key) { return entry.first < key; });
    if (it != entries.end() && it->first == pos) return it;
    return entries.end();
}

void AbsoluteValueMap::insert(uint64_t pos, int value) {
    if (!entries.empty() && entries.back().first == pos) {
        entries.back().second = value;
        return;
    }
    ERROR_IF(!entries.empty() && entries.back().first > pos,
             "Internal error: restart positions of a compressed set must ascend!");
    entries.emplace_back(pos, value);
}

// ---- iterator ----

SortedCompressedSequence2ConstIterator::SortedCompressedSequence2ConstIterator()
    : sequence(nullptr), prevPos(0), prevValue(0), pos(0), value(0), restartIndex(0) {}

SortedCompressedSequence2ConstIterator::SortedCompressedSequence2ConstIterator(
    const SortedCompressedSequence2* sequence, uint64_t pos)
    : sequence(sequence), prevPos(0), prevValue(0), pos(pos), value(0), restartIndex(0) {
    interpretPosition();
}

SortedCompressedSequence2ConstIterator::~SortedCompressedSequence2ConstIterator() {}

void SortedCompressedSequence2ConstIterator::copy(
    const SortedCompressedSequence2ConstIterator& other) {
    sequence = other.sequence;
    prevPos = other.prevPos;
    prevValue = other.prevValue;
    pos = other.pos;
    value = other.value;
    restartIndex = other.restartIndex;
}

uint64_t SortedCompressedSequence2ConstIterator::getPos() const { return pos; }

void SortedCompressedSequence2ConstIterator::inc() {
    prevPos = pos;
    prevValue = value;
    ++pos;
    interpretPosition();
}

void SortedCompressedSequence2ConstIterator::dec() {
    prevPos = pos;
    prevValue = value;
    --pos;
    interpretPosition();
}

void SortedCompressedSequence2ConstIterator::interpretPosition() {
    value = 0;
    if (sequence == nullptr) return;
    const std::vector<int8_t>& bytes = sequence->internal();
    if (bytes.empty() || pos >= bytes.size()) return;
    ERROR_IF(pos != 0, "Internal error in SortedCompressedSequence2ConstIterator::interpretPosition");
    restartIndex = 0;
    decodeEntry(bytes.data(), bytes.size(), sequence->internal2(), pos, value, restartIndex, true);
}

SortedCompressedSequence2ConstIterator& SortedCompressedSequence2ConstIterator::operator++() {
    const std::vector<int8_t>& bytes = sequence->data;
    ++pos;
    if (pos >= bytes.size()) {
        value = 0;
        return *this;
    }
    decodeEntry(bytes.data(), bytes.size(), sequence->absoluteValues, pos, value, restartIndex,
                false);
    return *this;
}

SortedCompressedSequence2ConstIterator SortedCompressedSequence2ConstIterator::operator++(int) {
    SortedCompressedSequence2ConstIterator before(*this);
    ++*this;
    return before;
}

// ---- set ----

SortedCompressedSequence2::SortedCompressedSequence2() : count(0) {}

SortedCompressedSequence2::~SortedCompressedSequence2() {}

SortedCompressedSequence2& SortedCompressedSequence2::operator=(
    const SortedCompressedSequence2& other) {
    if (this != &other) copy(other);
    return *this;
}

void SortedCompressedSequence2::add(const Vec<int>& list) {
    const size_t n = list.size();
    if (n == 0) return;
    // Restart keys count from the start of the new bytes, which is only right for an empty set.
    ERROR_IF(count > 0, "Internal error: a compressed set can only be filled once!");

    // Both passes use the same rules, so the bytes and the restarts are allocated exactly once.
    uint64_t packedLength = 0;
    size_t restartCount = 0;
    bool restart = false;
    for (size_t k = 0; k < n; ++k) {
        packedLength += entryLength(list, k, restart);
        if (restart) ++restartCount;
    }

    std::vector<int8_t> bytes(packedLength, ' ');
    AbsoluteValueMap restarts;
    restarts.reserve(restartCount);
    uint64_t j = 0;
    for (size_t k = 0; k < n; ++k) {
        const int length = entryLength(list, k, restart);
        if (j + length > packedLength) {  // cannot happen while both passes agree
            j += length;
            continue;
        }
        if (restart) {
            restarts.insert(j, list[k]);
            bytes[j] = CODE_RESTART;
        } else {
            const int64_t d = static_cast<int64_t>(list[k]) - list[k - 1];
            if (length == 1) {
                bytes[j] = digitByte(d);
            } else if (length == 3) {
                bytes[j] = CODE_TWO_DIGITS;
                bytes[j + 1] = digitByte(d / BASE);
                bytes[j + 2] = digitByte(d % BASE);
            } else {
                // d = 252^3 gives the first digit 252, stored as the byte 124 and read back right
                // because digit bytes are never taken for code bytes.
                bytes[j] = CODE_THREE_DIGITS;
                bytes[j + 1] = digitByte(d / BASE2);
                bytes[j + 2] = digitByte((d / BASE) % BASE);
                bytes[j + 3] = digitByte(d % BASE);
            }
        }
        j += length;
    }
    if (j != packedLength) std::cout << "Strange: " << j << " " << packedLength << std::endl;

    data.swap(bytes);
    absoluteValues = std::move(restarts);
    count += n;

    if (!(*this == list)) {
        std::cout << "Internal error compressing set: " << list << std::endl
                  << *this << std::endl;
    }
}

SortedCompressedSequence2ConstIterator SortedCompressedSequence2::begin() const {
    return SortedCompressedSequence2ConstIterator(this, 0);
}

void SortedCompressedSequence2::clear() {
    data.clear();
    absoluteValues.clear();
    count = 0;
}

void SortedCompressedSequence2::copy(const SortedCompressedSequence2& other) {
    data = other.data;
    absoluteValues = other.absoluteValues;
    count = other.count;
}

SortedCompressedSequence2ConstIterator SortedCompressedSequence2::end() const {
    return SortedCompressedSequence2ConstIterator(this, data.size());
}

const std::vector<int8_t>& SortedCompressedSequence2::internal() const { return data; }

const AbsoluteValueMap& SortedCompressedSequence2::internal2() const { return absoluteValues; }

size_t SortedCompressedSequence2::size() const { return static_cast<size_t>(count); }

Vec<int> SortedCompressedSequence2::toVector() const {
    Vec<int> result;
    result.reserve(size());
    for (Walker w(*this); !w.atEnd(); w.step()) result.push_back(w.get());
    return result;
}

bool operator==(const SortedCompressedSequence2& set, const Vec<int>& list) {
    if (set.size() != list.size()) return false;
    Vec<int>::const_iterator it = list.begin();
    for (Walker w(set); !w.atEnd(); w.step(), ++it) {
        if (it == list.end() || *it != w.get()) return false;
    }
    return it == list.end();
}

std::ostream& operator<<(std::ostream& os, const SortedCompressedSequence2& set) {
    os << set.size() << "  ";
    for (Walker w(set); !w.atEnd(); w.step()) os << w.get() << " ";
    return os;
}

// ---- range helpers ----

void intersectSets(const SortedCompressedSequence2& a, const SortedCompressedSequence2& b, int lo,
                   int hi, Vec<int>& out) {
    if (lo >= hi || a.size() == 0 || b.size() == 0) return;
    Walker wa(a);
    Walker wb(b);
    wa.skipTo(lo);
    wb.skipTo(lo);
    while (!wa.atEnd() && !wb.atEnd()) {
        const int x = wa.get();
        const int y = wb.get();
        if (x >= hi || y >= hi) return;
        if (x < y) {
            wa.skipTo(y);
        } else if (y < x) {
            wb.skipTo(x);
        } else {
            out.push_back(x);
            wa.step();
            wb.step();
        }
    }
}

void intersectWithSet(const Vec<int>& candidates, const SortedCompressedSequence2& set,
                      Vec<int>& out) {
    if (candidates.empty() || set.size() == 0) return;
    Walker w(set);
    const size_t n = candidates.size();
    size_t i = 0;
    while (i < n && !w.atEnd()) {
        const int x = candidates[i];
        const int y = w.get();
        if (y < x) {
            w.skipTo(x);
        } else if (x < y) {
            i = gallopTo(candidates, i, y);
        } else {
            out.push_back(x);
            ++i;
            w.step();
        }
    }
}

void copySetRange(const SortedCompressedSequence2& set, int lo, int hi, Vec<int>& out) {
    if (lo >= hi || set.size() == 0) return;
    Walker w(set);
    for (w.skipTo(lo); !w.atEnd() && w.get() < hi; w.step()) out.push_back(w.get());
}
