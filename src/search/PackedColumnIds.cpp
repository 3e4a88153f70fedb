// src/search/PackedColumnIds.cpp
#include "search/PackedColumnIds.h"

#include "util/Error.h"

// Packs ascending column ids into 16-bit words, and index values into the narrowest width that
// holds their bound; both toVector methods rebuild the list through the forEach that walks that
// layout.
void PackedColumnIds::assign(const Vec<int>& ids) {
    words.clear();
    words.reserve(ids.size());
    uint32_t last = 0;
    for (int id : ids) {
        ERROR_IF(id < 0 || static_cast<uint32_t>(id) < last,
                 "Internal error: packed column ids not ascending.");
        const uint32_t d = static_cast<uint32_t>(id) - last;
        // A difference of 65535 is escaped too, as that word is the mark: after id 10, id 65545 is
        // stored as 65535, 9, 1.
        if (d < ESCAPE) {
            words.push_back(static_cast<uint16_t>(d));
        } else {
            words.push_back(ESCAPE);
            words.push_back(static_cast<uint16_t>(id & 0xffff));
            words.push_back(static_cast<uint16_t>(static_cast<uint32_t>(id) >> 16));
        }
        last = static_cast<uint32_t>(id);
    }
    words.shrink_to_fit();
    count = ids.size();
}

Vec<int> PackedColumnIds::toVector() const {
    Vec<int> ids;
    ids.reserve(count);
    forEach([&ids](size_t, int id) { ids.push_back(id); });
    return ids;
}

namespace {

template <typename T>
void narrowInto(const Vec<uint32_t>& values, Vec<T>& out) {
    out.assign(values.begin(), values.end());
    out.shrink_to_fit();
}

}  // namespace

void NarrowIndices::assign(const Vec<uint32_t>& values, uint32_t max) {
    // All three are emptied first, since size and forEach go through all of them and would count
    // values left from an earlier assign.
    Vec<uint8_t>().swap(small);
    Vec<uint16_t>().swap(medium);
    Vec<uint32_t>().swap(wide);
    if (max <= UINT8_MAX) narrowInto(values, small);
    else if (max <= UINT16_MAX) narrowInto(values, medium);
    else narrowInto(values, wide);
}

Vec<uint32_t> NarrowIndices::toVector() const {
    Vec<uint32_t> values;
    values.reserve(size());
    forEach([&values](size_t, uint32_t v) { values.push_back(v); });
    return values;
}
