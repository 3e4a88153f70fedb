// src/search/PartnerCountTable.cpp
#include "search/PartnerCountTable.h"

#include <algorithm>
#include <utility>

// Keeps counts parallel to the ascending keys, so the position found by binary search indexes
// both; a key not yet set is found with count 0.
void PartnerCountTable::assign(Vec<uint64_t> sorted) {
    keys = std::move(sorted);
    counts.assign(keys.size(), 0);
}

bool PartnerCountTable::find(uint64_t key, size_t& count) const {
    const Vec<uint64_t>::const_iterator at = std::lower_bound(keys.begin(), keys.end(), key);
    if (at == keys.end() || *at != key) return false;
    count = counts[static_cast<size_t>(at - keys.begin())];
    return true;
}
