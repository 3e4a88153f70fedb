// tests/util/InputFileTest.cpp
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "util/InputFile.h"

namespace {

// The process id keeps test programs running at the same time apart. Within one process the same
// name gives the same path, so a later write replaces the earlier file.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "inputfile_" + std::to_string(::getpid()) + "_" + name;
}

std::string writeBytes(const std::string& name, const std::string& bytes) {
    const std::string path = tempPath(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// One gzip member per text.
std::string gzipMembers(const std::vector<std::string>& texts) {
    const std::string path = tempPath("members.gz");
    // Members are added by appending, so a file left from before would end up in front of them.
    std::remove(path.c_str());
    for (const std::string& text : texts) {
        // Each round of open in append mode, write and close adds a complete member with its own
        // header and trailer.
        gzFile gz = gzopen(path.c_str(), "ab1");
        gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
        gzclose(gz);
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

std::string readAll(const std::string& path) {
    InputFile file(path);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_TRUE(file.isOpen()) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> readLines(std::istream& in) {
    std::vector<std::string> lines;
    // A last line without a line feed still counts, and the line feeds themselves are dropped:
    // "a\n\nb" gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Several megabytes of MAF-like lines: more than one buffer of either kind, plain or packed.
std::string bigText() {
    std::string text;
    // A fixed start gives the same text in each run. A line has about 137 characters, so 32000 of
    // them make over 4 MB.
    unsigned state = 12345;
    const char letters[] = "ACGT-acgtN";
    for (int line = 0; line < 32000; ++line) {
        text += "s hg18.chr1 " + std::to_string(line * 97) + " 100 + 247249719 ";
        for (int i = 0; i < 100; ++i) {
            state = state * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after short
            // cycles. The remainder by 10 picks one of the ten letters and never the closing zero
            // byte.
            text += letters[(state >> 16) % 10];
        }
        text += '\n';
    }
    return text;
}

}  // namespace

TEST(InputFile, PlainAndGzipGiveTheSameText) {
    const std::string big = bigText();
    struct Case {
        const char* what;
        std::vector<std::string> members;
        std::string trailer;
    } cases[] = {
        {"small", {"a score=1\ns x 0 1 + 5 A\n"}, ""},
        {"no final line feed", {"first\nlast"}, ""},
        {"empty member", {""}, ""},
        {"big", {big}, ""},
        {"multi-member", {"one\n", "", "two\nthree", "\nfour\n"}, ""},
        {"zero padding", {"padded\n"}, std::string(1000, '\0')},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& m : c.members) text += m;
        const std::string plain = writeBytes("plain.txt", text);
        // Zero bytes after the last member are padding and must not change the text, unlike the
        // other trailing bytes in the damaged cases below.
        const std::string packed = writeBytes("packed.gz", gzipMembers(c.members) + c.trailer);
        EXPECT_EQ(readAll(plain), text) << c.what;
        EXPECT_EQ(readAll(packed), text) << c.what;
        // Fresh readers, asked for their kind before anything is read: it has to be known from
        // opening alone.
        InputFile p(plain), z(packed);
        EXPECT_FALSE(p.isCompressed());
        EXPECT_TRUE(z.isCompressed());
        EXPECT_EQ(readLines(p), readLines(z)) << c.what;
        std::remove(plain.c_str());
        std::remove(packed.c_str());
    }
}

TEST(InputFile, LinesEndWhereTheFileEnds) {
    const std::string path = writeBytes("lines.txt", "a\n\nb");
    InputFile file(path);
    EXPECT_EQ(readLines(file), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(file.eof());
    std::remove(path.c_str());

    const std::string empty = writeBytes("empty.txt", "");
    InputFile none(empty);
    EXPECT_TRUE(none.isOpen());
    std::string line;
    EXPECT_FALSE(std::getline(none, line));
    std::remove(empty.c_str());

    // One byte that could start a gzip header is still plain text.
    const std::string one = writeBytes("one.txt", "\x1f");
    EXPECT_EQ(readAll(one), "\x1f");
    std::remove(one.c_str());
}

TEST(InputFile, MissingFilesAndFoldersDoNotOpen) {
    // The second path is a folder. A plain file stream may open one on Linux and fail only when
    // reading, so it needs a case of its own.
    for (const std::string& path : {tempPath("does-not-exist"), ::testing::TempDir()}) {
        InputFile file(path);
        EXPECT_FALSE(file.isOpen()) << path;
        EXPECT_TRUE(file.fail());
        std::string line;
        EXPECT_FALSE(std::getline(file, line));
    }
}

TEST(InputFileDeathTest, DamagedGzipEndsTheRun) {
    const std::string text = bigText().substr(0, 200000);
    const std::string packed = gzipMembers({text});
    std::string flipped = packed;
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badCrc = packed;
    // The trailer is four bytes of checksum followed by four of length, so the sixth byte from the
    // end belongs to the checksum.
    badCrc[badCrc.size() - 6] ^= 0x01;  // inside the checksum of the trailer
    const std::string cases[] = {
        packed.substr(0, packed.size() / 2),  // cut in the compressed data
        packed.substr(0, packed.size() - 4),  // cut before the length field
        flipped,
        badCrc,
        packed + "garbage",                   // not another member: data may be lost
        packed + packed.substr(0, 30),        // a second member cut short
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        // Each case gets its own file. The count has already moved on when the failure text is
        // built, so bad0.gz is reported as case 1.
        const std::string path = writeBytes("bad" + std::to_string(n++) + ".gz", bytes);
        EXPECT_EXIT(readAll(path), ::testing::ExitedWithCode(1),
                    "Error reading compressed file " + path +
                        ": the gzip data is truncated or corrupt.")
            << "case " << n;
        std::remove(path.c_str());
    }
}

TEST(InputFile, RealAlignmentReadsAlikePlainAndGzipped) {
    const std::string source = __FILE__;
    // The data folder is found from the path this source was compiled under, cut at its last
    // "/tests/".
    const std::string data = source.substr(0, source.rfind("/tests/")) + "/../shared/data/";
    const std::string plain = data + "biopython/ucsc_mm9_chr10.maf";
    if (!InputFile(plain).isOpen()) GTEST_SKIP() << "no " << plain;
    const std::string text = readAll(plain);
    // The fixed size guards against both readers stopping early at the same place, which the
    // comparison below would not notice.
    EXPECT_EQ(text.size(), 100696u);
    EXPECT_EQ(readAll(plain + ".gz"), text);
}
