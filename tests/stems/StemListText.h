// tests/stems/StemListText.h
#pragma once
#include <string>

#include "stems/Stem.h"
#include "util/Vec.h"

// "start,stop,length;" per stem (0-based), for comparing stem lists in one expectation.
inline std::string describe(const Vec<Stem>& stems) {
    std::string text;
    for (const Stem& s : stems) {
        text += std::to_string(s.getStart()) + "," + std::to_string(s.getStop()) + "," +
                std::to_string(s.getLength()) + ";";
    }
    return text;
}
