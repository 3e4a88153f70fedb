// src/search/ResultBins.cpp
#include "search/ResultBins.h"

#include <algorithm>
#include <cstring>

#include "util/Error.h"

// A packed run: count n, byte length of the differences, then per block of BLOCK entries its
// first id and the offset of its differences, then the differences (each entry minus the one
// before it, 7 bits a byte, low bits first). A lookup reads one block, not the whole run.
namespace {
const size_t BLOCK = 32;
const size_t HEADER = 8;
const size_t ENTRY = 8;
// What malloc adds to each list it hands out, about.
const size_t CHUNK_HEADER = 16;

uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

size_t blocksOf(size_t n) { return (n + BLOCK - 1) / BLOCK; }

size_t varintBytes(uint32_t v) {
    size_t k = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++k;
    }
    return k;
}

uint32_t readVarint(const uint8_t*& p) {
    uint32_t v = *p & 0x7f;
    for (int shift = 7; *p++ & 0x80; shift += 7) v |= static_cast<uint32_t>(*p & 0x7f) << shift;
    return v;
}
}  // namespace

ResultBins::ResultBins(size_t columns, bool created) { assign(columns, created); }

ResultBins::ResultBins(const ResultBins& other) { *this = other; }

ResultBins& ResultBins::operator=(const ResultBins& other) {
    if (this == &other) return *this;
    bins.clear();
    bins.resize(other.bins.size());
    held = other.held;
    for (size_t i = 0; i < bins.size(); ++i) {
        const Bin& from = other.bins[i];
        bins[i].created = from.created;
        bins[i].plain = from.plain;
        if (from.run) {
            const size_t bytes = packedBytes(from.run.get());
            bins[i].run.reset(new uint8_t[bytes]);
            std::memcpy(bins[i].run.get(), from.run.get(), bytes);
        }
    }
    return *this;
}

bool ResultBins::operator==(const ResultBins& other) const {
    if (size() != other.size()) return false;
    Vec<int> a, b;
    for (size_t i = 0; i < size(); ++i) {
        if (has(i) != other.has(i)) return false;
        partners(i, a);
        other.partners(i, b);
        if (a != b) return false;
    }
    return true;
}

void ResultBins::assign(size_t columns, bool created) {
    held = 0;
    bins.clear();
    bins.shrink_to_fit();
    bins.resize(columns);
    for (Bin& bin : bins) bin.created = created;
}

void ResultBins::clear() {
    held = 0;
    bins.clear();
    bins.shrink_to_fit();
}

void ResultBins::add(int lo, int hi) {
    Bin& bin = bins[static_cast<size_t>(lo)];
    bin.created = true;
    const size_t capacity = bin.plain.capacity();
    bin.plain.push_back(hi);
    if (bin.plain.capacity() != capacity)
        held += (bin.plain.capacity() - capacity) * sizeof(int) + (capacity == 0 ? CHUNK_HEADER : 0);
}

void ResultBins::setRun(int lo, const int* ids, size_t n) {
    held += setRunUncounted(lo, ids, n);
}

size_t ResultBins::setRunUncounted(int lo, const int* ids, size_t n) {
    Bin& bin = bins[static_cast<size_t>(lo)];
    ERROR_IF(bin.run || !bin.plain.empty(), "Internal error: result bin " << lo + 1
                                                << " is not empty.");
    bin.created = true;
    if (n == 0) return 0;
    bin.run = pack(ids, n);
    return packedBytes(bin.run.get()) + CHUNK_HEADER;
}

std::unique_ptr<uint8_t[]> ResultBins::pack(const int* ids, size_t n) {
    const size_t blocks = blocksOf(n);
    size_t stream = 0;
    for (size_t k = 1; k < n; ++k) {
        ERROR_IF(ids[k] < ids[k - 1], "Internal error: result run not ascending.");
        if (k % BLOCK != 0) stream += varintBytes(static_cast<uint32_t>(ids[k] - ids[k - 1]));
    }
    const size_t bytes = HEADER + blocks * ENTRY + stream;
    std::unique_ptr<uint8_t[]> run(new uint8_t[bytes]);
    uint8_t* p = run.get();
    write32(p, static_cast<uint32_t>(n));
    write32(p + 4, static_cast<uint32_t>(stream));
    uint8_t* entry = p + HEADER;
    uint8_t* const base = p + HEADER + blocks * ENTRY;
    uint8_t* out = base;
    for (size_t k = 0; k < n; ++k) {
        if (k % BLOCK == 0) {
            write32(entry, static_cast<uint32_t>(ids[k]));
            write32(entry + 4, static_cast<uint32_t>(out - base));
            entry += ENTRY;
            continue;
        }
        uint32_t d = static_cast<uint32_t>(ids[k] - ids[k - 1]);
        while (d >= 0x80) {
            *out++ = static_cast<uint8_t>(d | 0x80);
            d >>= 7;
        }
        *out++ = static_cast<uint8_t>(d);
    }
    return run;
}

size_t ResultBins::packedBytes(const uint8_t* run) {
    return HEADER + blocksOf(read32(run)) * ENTRY + read32(run + 4);
}

size_t ResultBins::runCount(size_t i) const {
    const uint8_t* run = bins[i].run.get();
    return run ? read32(run) : 0;
}

void ResultBins::unpack(const uint8_t* run, Vec<int>& out) {
    const size_t n = read32(run);
    const size_t blocks = blocksOf(n);
    const uint8_t* entry = run + HEADER;
    const uint8_t* p = run + HEADER + blocks * ENTRY;  // blocks' differences follow each other
    for (size_t b = 0; b < blocks; ++b, entry += ENTRY) {
        int v = static_cast<int>(read32(entry));
        out.push_back(v);
        const size_t last = std::min(n, (b + 1) * BLOCK);
        for (size_t k = b * BLOCK + 1; k < last; ++k) {
            v += static_cast<int>(readVarint(p));
            out.push_back(v);
        }
    }
}

bool ResultBins::inRun(int lo, int hi) const {
    const uint8_t* run = bins[static_cast<size_t>(lo)].run.get();
    if (!run) return false;
    const size_t n = read32(run);
    const uint8_t* entries = run + HEADER;
    // The last block whose first id is not above hi.
    size_t low = 0, high = blocksOf(n);
    while (high - low > 1) {
        const size_t mid = (low + high) / 2;
        if (static_cast<int>(read32(entries + mid * ENTRY)) <= hi)
            low = mid;
        else
            high = mid;
    }
    int v = static_cast<int>(read32(entries + low * ENTRY));
    if (v >= hi) return v == hi;
    const uint8_t* p = entries + blocksOf(n) * ENTRY + read32(entries + low * ENTRY + 4);
    const size_t last = std::min(n, (low + 1) * BLOCK);
    for (size_t k = low * BLOCK + 1; k < last; ++k) {
        v += static_cast<int>(readVarint(p));
        if (v >= hi) return v == hi;
    }
    return false;
}

bool ResultBins::contains(int lo, int hi) const {
    const Bin& bin = bins[static_cast<size_t>(lo)];
    return inRun(lo, hi) || std::find(bin.plain.begin(), bin.plain.end(), hi) != bin.plain.end();
}

void ResultBins::partners(size_t i, Vec<int>& out) const {
    out.clear();
    const Bin& bin = bins[i];
    if (bin.run) {
        out.reserve(runCount(i) + bin.plain.size());
        unpack(bin.run.get(), out);
    }
    out.insert(out.end(), bin.plain.begin(), bin.plain.end());
}

void ResultBins::sortedPartners(size_t i, Vec<int>& out) const {
    partners(i, out);
    const Vec<int>::iterator middle = out.end() - static_cast<long>(bins[i].plain.size());
    if (!std::is_sorted(middle, out.end())) std::sort(middle, out.end());
    // Two ascending parts: a merge, where a sort of the two would fall back to heap sort.
    if (middle != out.begin() && middle != out.end() && *middle < *(middle - 1))
        std::inplace_merge(out.begin(), middle, out.end());
}

void ResultBins::sortBin(size_t i) {
    Bin& bin = bins[i];
    if (!std::is_sorted(bin.plain.begin(), bin.plain.end()))
        std::sort(bin.plain.begin(), bin.plain.end());
    if (!bin.run || bin.plain.empty()) return;
    Vec<int> all;
    partners(i, all);
    if (std::is_sorted(all.begin(), all.end())) return;
    std::inplace_merge(all.begin(), all.begin() + static_cast<long>(runCount(i)), all.end());
    held -= footprint(bin);
    bin.plain.clear();
    bin.plain.shrink_to_fit();
    bin.run = pack(all.data(), all.size());
    held += footprint(bin);
}

size_t ResultBins::footprint(const Bin& bin) {
    return (bin.run ? packedBytes(bin.run.get()) + CHUNK_HEADER : 0) +
           (bin.plain.capacity() > 0 ? bin.plain.capacity() * sizeof(int) + CHUNK_HEADER : 0);
}

size_t ResultBins::release(size_t i) {
    Bin& bin = bins[i];
    const size_t bytes = footprint(bin);
    held -= bytes;
    bin.run.reset();
    Vec<int>().swap(bin.plain);
    bin.created = false;
    return bytes;
}
