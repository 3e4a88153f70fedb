// src/util/Nucleotides.h
#pragma once
#include <array>

// Code of a nucleotide letter: A 0, C 1, G 2, T and U 3, either case; -1 for any other character
// (gaps, N, ambiguity codes), which the phylogenetic counts treat as unknown.
inline int nucleotideCode(char c) {
    static const std::array<signed char, 256> CODES = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        const char* const letters[] = {"Aa", "Cc", "Gg", "TtUu"};
        for (int code = 0; code < 4; ++code)
            for (const char* p = letters[code]; *p != '\0'; ++p)
                t[static_cast<unsigned char>(*p)] = static_cast<signed char>(code);
        return t;
    }();
    return CODES[static_cast<unsigned char>(c)];
}
