// fuzz/FuzzSupport.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>

// What every harness shares (each includes it once): quiet standard streams and the split of an
// input into its text and the setting bytes at its end.
namespace fuzz {

// Drops whatever is written: the readers report on std::cout (and stoi on std::cerr) for each
// refused line, which would slow a run down to the speed of the terminal.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The last `count` bytes choose the settings (0 where the input is shorter); the text is the rest.
// Taken from the end, they leave the start of a seed file intact: its first line, and the '>'
// that makes the MAF reader read FASTA.
struct Input {
    Input(const uint8_t* data, size_t size, size_t count) {
        const size_t taken = size < count ? size : count;
        for (size_t i = 0; i < taken && i < sizeof(settings); ++i) settings[i] = data[size - 1 - i];
        text.assign(reinterpret_cast<const char*>(data), size - taken);
    }
    uint8_t settings[4] = {0, 0, 0, 0};
    std::string text;
};

}  // namespace fuzz

// libFuzzer calls this once before the first input; each harness is one file including this one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static fuzz::NullBuffer sink;
    std::cout.rdbuf(&sink);
    std::cerr.rdbuf(&sink);
    return 0;
}
