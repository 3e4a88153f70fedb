// tests/shuffle/ShuffleChecks.h
#pragma once
#include <algorithm>
#include <string>

// What the shuffles keep: the letters of a text in any order, and where its gaps are.
inline std::string sortedText(std::string text) {
    std::sort(text.begin(), text.end());
    return text;
}

inline std::string gapPattern(std::string text) {
    for (char& c : text) c = (c == '-' || c == '.') ? c : 'x';
    return text;
}
