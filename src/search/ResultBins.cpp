// src/search/ResultBins.cpp
#include "search/ResultBins.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

#include "util/Error.h"

// A packed run: count n, byte length of the differences, the arena piece that holds it, then
// per block of BLOCK entries its first id and the offset of its differences, then the
// differences (each entry minus the one before it, 7 bits a byte, low bits first). A lookup
// reads one block, not the whole run.
namespace {
const size_t BLOCK = 32;
const size_t HEADER = 12;
const size_t ENTRY = 8;
const size_t VARINT_MAX = 5;  // bytes of a difference of 32 bits, or of a zigzag one of 33
// Arena pieces of 1 MB: a few hundred bytes of a piece's end go unused, and a chromosome's
// runs take a few thousand pieces.
const size_t SEGMENT = size_t(1) << 20;
// A plain chunk: the index of the next chunk of its chain, then the differences. 32 bytes hold
// a dozen plain entries, and a bin's last chunk leaves 16 bytes unused on average.
const size_t CHUNK = 32;
const size_t PAYLOAD = CHUNK - 4;
const uint32_t POOL_SHIFT = 15;  // chunks per pool block: 1 MB blocks
const uint32_t NONE = UINT32_MAX;

uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void write32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

size_t blocksOf(size_t n) { return (n + BLOCK - 1) / BLOCK; }

uint64_t readVarint(const uint8_t*& p) {
    uint64_t v = *p & 0x7f;
    for (int shift = 7; *p++ & 0x80; shift += 7) v |= static_cast<uint64_t>(*p & 0x7f) << shift;
    return v;
}

uint8_t* writeVarint(uint8_t* out, uint64_t d) {
    while (d >= 0x80) {
        *out++ = static_cast<uint8_t>(d | 0x80);
        d >>= 7;
    }
    *out++ = static_cast<uint8_t>(d);
    return out;
}

// Plain entries mostly ascend, but any order is kept: differences of either sign, small ones
// in few bytes.
uint64_t zigzag(int64_t d) {
    return d >= 0 ? static_cast<uint64_t>(d) << 1 : (static_cast<uint64_t>(-d) << 1) - 1;
}
int64_t unzigzag(uint64_t z) {
    return (z & 1) ? -static_cast<int64_t>((z + 1) >> 1) : static_cast<int64_t>(z >> 1);
}
}  // namespace

ResultBins::ResultBins(size_t columns, bool created) { assign(columns, created); }

ResultBins::ResultBins(const ResultBins& other) { *this = other; }

// Run by run and entry by entry, so that the copy packs its arena densely.
ResultBins& ResultBins::operator=(const ResultBins& other) {
    if (this == &other) return *this;
    assign(other.size(), false);
    Vec<int> run, plain;
    for (size_t i = 0; i < bins.size(); ++i) {
        const Bin& from = other.bins[i];
        run.clear();
        if (from.run) unpack(from.run, run);
        if (from.flags & CREATED) setRun(static_cast<int>(i), run.data(), run.size());
        plain.clear();
        if (from.plain) other.readPlain(other.plains[from.plain - 1], static_cast<int>(i), plain);
        for (int p : plain) add(static_cast<int>(i), p);
        bins[i].flags = from.flags;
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
    clear();
    bins.resize(columns);
    for (Bin& bin : bins) bin.flags = created ? CREATED : 0;
}

void ResultBins::clear() {
    held = 0;
    std::vector<Bin>().swap(bins);
    std::vector<Segment>().swap(segments);
    std::vector<std::unique_ptr<uint8_t[]> >().swap(pool);
    chunkCount = 0;
    freeChunk = NONE;
    std::vector<Plain>().swap(plains);
    std::vector<uint32_t>().swap(freePlains);
}

// ---- plain entries ----

uint8_t* ResultBins::chunk(uint32_t c) const {
    return pool[c >> POOL_SHIFT].get() + static_cast<size_t>(c & ((1u << POOL_SHIFT) - 1)) * CHUNK;
}

uint32_t ResultBins::newChunk() {
    uint32_t c = freeChunk;
    if (c != NONE) {
        freeChunk = read32(chunk(c));
    } else {
        ERROR_IF(chunkCount == NONE, "Internal error: too many plain result entries.");
        if ((chunkCount >> POOL_SHIFT) == pool.size())
            pool.emplace_back(new uint8_t[(size_t(1) << POOL_SHIFT) * CHUNK]);
        c = chunkCount++;
    }
    write32(chunk(c), NONE);
    return c;
}

void ResultBins::appendPlain(Plain& list, int value) {
    if (PAYLOAD - list.used < VARINT_MAX) {  // the reader skips such a rest alike
        const uint32_t c = newChunk();
        write32(chunk(list.tail), c);
        list.tail = c;
        list.used = 0;
        ++list.chunks;
        held += CHUNK;
    }
    uint8_t* at = chunk(list.tail) + 4 + list.used;
    const uint8_t* end =
        writeVarint(at, zigzag(static_cast<int64_t>(value) - static_cast<int64_t>(list.last)));
    list.used += static_cast<uint32_t>(end - at);
    list.last = value;
    ++list.count;
}

template <class Visit>
bool ResultBins::scanPlain(const Plain& list, int lo, Visit visit) const {
    uint32_t c = list.head;
    size_t used = 0;
    int64_t v = lo;
    for (uint32_t k = 0; k < list.count; ++k) {
        if (PAYLOAD - used < VARINT_MAX) {  // as appendPlain left it
            c = read32(chunk(c));
            used = 0;
        }
        const uint8_t* at = chunk(c) + 4 + used;
        const uint8_t* p = at;
        v += unzigzag(readVarint(p));
        used += static_cast<size_t>(p - at);
        if (visit(static_cast<int>(v))) return true;
    }
    return false;
}

void ResultBins::readPlain(const Plain& list, int lo, Vec<int>& out) const {
    scanPlain(list, lo, [&out](int v) {
        out.push_back(v);
        return false;
    });
}

void ResultBins::dropPlain(Bin& bin) {
    if (!bin.plain) return;
    Plain& list = plains[bin.plain - 1];
    write32(chunk(list.tail), freeChunk);  // the whole chain joins the free chunks
    freeChunk = list.head;
    held -= list.chunks * CHUNK + sizeof(Plain);
    freePlains.push_back(bin.plain - 1);
    bin.plain = 0;
}

void ResultBins::add(int lo, int hi) {
    const size_t i = static_cast<size_t>(lo);
    if (bins[i].flags & MERGED) settle(i);
    Bin& bin = bins[i];
    bin.flags |= CREATED;
    if (!bin.plain) {
        uint32_t slot;
        if (!freePlains.empty()) {
            slot = freePlains.back();
            freePlains.pop_back();
        } else {
            slot = static_cast<uint32_t>(plains.size());
            plains.emplace_back();
        }
        const uint32_t c = newChunk();
        plains[slot] = Plain{c, c, lo, 0, 1, 0};
        bin.plain = slot + 1;
        held += CHUNK + sizeof(Plain);
    }
    appendPlain(plains[bin.plain - 1], hi);
}

// ---- runs ----

void ResultBins::Unmap::operator()(uint8_t* data) const { munmap(data, bytes); }

uint8_t* ResultBins::arenaSpace(size_t bytes, uint32_t& segment) {
    if (segments.empty() || !segments.back().data ||
        segments.back().size - segments.back().used < bytes) {
        ERROR_IF(segments.size() >= NONE, "Internal error: result arena too large.");
        segments.emplace_back();
        Segment& s = segments.back();
        s.size = std::max(SEGMENT, bytes);
        void* data =
            mmap(nullptr, s.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ERROR_IF(data == MAP_FAILED, "Out of memory for the found column pairs ("
                                         << (held >> 20) << " MB held).");
        s.data = std::unique_ptr<uint8_t, Unmap>(static_cast<uint8_t*>(data), Unmap{s.size});
    }
    segment = static_cast<uint32_t>(segments.size() - 1);
    return segments.back().data.get() + segments.back().used;
}

void ResultBins::setRun(int lo, const int* ids, size_t n) {
    Bin& bin = startRun(lo);
    if (n == 0) return;
    uint32_t segment;
    uint8_t* const run = arenaSpace(roomFor(n), segment);
    const size_t bytes = packRun(ids, n, run);
    keepRun(bin, run, segment, bytes);
    held += bytes;
}

// The threads of a search set the runs of distinct bins at once: each packs into space of its
// own and only takes room in the arena under the lock, so that the pieces stay dense.
size_t ResultBins::setRunUncounted(int lo, const int* ids, size_t n) {
    Bin& bin = startRun(lo);
    if (n == 0) return 0;
    thread_local Vec<uint8_t> packed;
    packed.resize(roomFor(n));
    const size_t bytes = packRun(ids, n, packed.data());
    uint32_t segment;
    uint8_t* run;
    {
        static std::mutex arenaLock;  // rarely waited for: one lock a column
        std::lock_guard<std::mutex> lock(arenaLock);
        run = arenaSpace(bytes, segment);
        segments[segment].used += bytes;
        segments[segment].live += bytes;
    }
    std::memcpy(run, packed.data(), bytes);
    write32(run + 8, segment);
    bin.run = run;
    return bytes;
}

ResultBins::Bin& ResultBins::startRun(int lo) {
    Bin& bin = bins[static_cast<size_t>(lo)];
    ERROR_IF(bin.run || bin.plain, "Internal error: result bin " << lo + 1 << " is not empty.");
    bin.flags |= CREATED;
    return bin;
}

size_t ResultBins::roomFor(size_t n) {
    const size_t blocks = blocksOf(n);
    return HEADER + blocks * ENTRY + (n - blocks) * VARINT_MAX;
}

// Written in one sweep into room for the longest differences; returns the bytes used. The
// header's arena piece is left for the caller.
size_t ResultBins::packRun(const int* ids, size_t n, uint8_t* run) {
    const size_t blocks = blocksOf(n);
    uint8_t* entry = run + HEADER;
    uint8_t* const base = entry + blocks * ENTRY;
    uint8_t* out = base;
    for (size_t k = 0; k < n; ++k) {
        if (k % BLOCK == 0) {
            ERROR_IF(k > 0 && ids[k] < ids[k - 1], "Internal error: result run not ascending.");
            write32(entry, static_cast<uint32_t>(ids[k]));
            write32(entry + 4, static_cast<uint32_t>(out - base));
            entry += ENTRY;
            continue;
        }
        ERROR_IF(ids[k] < ids[k - 1], "Internal error: result run not ascending.");
        out = writeVarint(out, static_cast<uint32_t>(ids[k] - ids[k - 1]));
    }
    write32(run, static_cast<uint32_t>(n));
    write32(run + 4, static_cast<uint32_t>(out - base));
    return static_cast<size_t>(out - run);
}

// The piece keeps what the run uses of the room it was given.
void ResultBins::keepRun(Bin& bin, uint8_t* run, uint32_t segment, size_t bytes) {
    write32(run + 8, segment);
    segments[segment].used += bytes;
    segments[segment].live += bytes;
    bin.run = run;
}

size_t ResultBins::packedBytes(const uint8_t* run) {
    return HEADER + blocksOf(read32(run)) * ENTRY + read32(run + 4);
}

size_t ResultBins::runCount(size_t i) const {
    const uint8_t* run = bins[i].run;
    return run ? read32(run) : 0;
}

void ResultBins::dropRun(Bin& bin) {
    if (!bin.run) return;
    const size_t bytes = packedBytes(bin.run);
    Segment& s = segments[read32(bin.run + 8)];
    held -= bytes;
    s.live -= bytes;
    bin.run = nullptr;
    if (s.live > 0) return;
    if (&s == &segments.back()) {
        s.used = 0;  // the newest piece takes the next runs from its start
    } else {
        s.data.reset();
        s.size = s.used = 0;
    }
}

// Into room made once: unpacking is a tenth of the time spent on the bins.
void ResultBins::unpack(const uint8_t* run, Vec<int>& out) {
    const size_t n = read32(run);
    const size_t blocks = blocksOf(n);
    const size_t at = out.size();
    out.resize(at + n);
    int* to = out.data() + at;
    const uint8_t* entry = run + HEADER;
    const uint8_t* p = run + HEADER + blocks * ENTRY;  // blocks' differences follow each other
    for (size_t b = 0; b < blocks; ++b, entry += ENTRY) {
        uint32_t v = read32(entry);
        *to++ = static_cast<int>(v);
        const size_t last = std::min(n, (b + 1) * BLOCK);
        for (size_t k = b * BLOCK + 1; k < last; ++k) {
            if (*p < 0x80)
                v += *p++;
            else
                v += static_cast<uint32_t>(readVarint(p));
            *to++ = static_cast<int>(v);
        }
    }
}

bool ResultBins::inRun(int lo, int hi) const {
    const uint8_t* run = bins[static_cast<size_t>(lo)].run;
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

// ---- reading, sorting, releasing ----

bool ResultBins::contains(int lo, int hi) const {
    if (inRun(lo, hi)) return true;
    const Bin& bin = bins[static_cast<size_t>(lo)];
    return bin.plain && scanPlain(plains[bin.plain - 1], lo, [hi](int v) { return v == hi; });
}

void ResultBins::partners(size_t i, Vec<int>& out) const {
    out.clear();
    const Bin& bin = bins[i];
    out.reserve(count(i));
    if (bin.run) unpack(bin.run, out);
    if (bin.plain) readPlain(plains[bin.plain - 1], static_cast<int>(i), out);
    if (bin.flags & MERGED)
        std::inplace_merge(out.begin(), out.begin() + static_cast<long>(runCount(i)), out.end());
}

void ResultBins::sortedPartners(size_t i, Vec<int>& out) const {
    partners(i, out);
    if (bins[i].flags & MERGED) return;
    const size_t plain = count(i) - runCount(i);
    const Vec<int>::iterator middle = out.end() - static_cast<long>(plain);
    if (!std::is_sorted(middle, out.end())) std::sort(middle, out.end());
    // Two ascending parts: a merge, where a sort of the two would fall back to heap sort.
    if (middle != out.begin() && middle != out.end() && *middle < *(middle - 1))
        std::inplace_merge(out.begin(), middle, out.end());
}

// The plain entries are sorted in their chain, and a run they do not all follow is not packed
// again (its old bytes would stay in the arena beside the new ones): partners merges the two.
void ResultBins::sortBin(size_t i) {
    Bin& bin = bins[i];
    if (!bin.plain || (bin.flags & MERGED)) return;
    Vec<int> plain;
    readPlain(plains[bin.plain - 1], static_cast<int>(i), plain);
    if (std::is_sorted(plain.begin(), plain.end()) && !bin.run) return;
    std::sort(plain.begin(), plain.end());
    dropPlain(bin);
    for (int p : plain) add(static_cast<int>(i), p);
    Vec<int> run;
    if (bin.run) unpack(bin.run, run);
    if (!run.empty() && plain.front() < run.back()) bins[i].flags |= MERGED;
}

// A merged bin that takes a further entry: its entries so far become one sorted run, which the
// new entry follows as the first plain one.
void ResultBins::settle(size_t i) {
    Vec<int> all;
    partners(i, all);
    Bin& bin = bins[i];
    dropRun(bin);
    dropPlain(bin);
    bin.flags &= static_cast<uint8_t>(~MERGED);
    setRun(static_cast<int>(i), all.data(), all.size());
}

size_t ResultBins::footprint(size_t i) const {
    const Bin& bin = bins[i];
    return (bin.run ? packedBytes(bin.run) : 0) +
           (bin.plain ? plains[bin.plain - 1].chunks * CHUNK + sizeof(Plain) : 0);
}

size_t ResultBins::release(size_t i) {
    Bin& bin = bins[i];
    const size_t bytes = footprint(i);
    dropRun(bin);
    dropPlain(bin);
    bin.flags = 0;
    return bytes;
}
