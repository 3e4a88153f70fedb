// tests/app/RunFilesTest.cpp
#include "app/RunFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs in a fresh folder of its own so that relative names ("in.maf", "./in.maf") can be tested.
class RunFilesTest : public ::testing::Test {
protected:
    // Leaves in.maf reachable as a plain name, a hard link and a symbolic link. A hard link shares
    // the file but has no target to resolve, so comparing resolved names would not find it.
    void SetUp() override {
        char name[] = "/tmp/runfiles.XXXXXX";
        // mkdtemp replaces the X characters in place, which is why name is an array and not a
        // pointer to the literal.
        folder = ::mkdtemp(name);
        // getcwd returns its buffer on success. The old folder is saved before chdir because
        // TearDown has to go back to it.
        ASSERT_EQ(::getcwd(previous, sizeof(previous)), previous);
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        // The temporary stream closes at the end of the statement, so the file and its contents
        // exist before the links are made.
        std::ofstream("in.maf") << "##maf version=1\n";
        std::ofstream("filter.bed") << "chr1 1 2\n";
        ::link("in.maf", "hardlink.maf");
        ::symlink("in.maf", "symlink.maf");
    }
    void TearDown() override {
        // Leaves the folder before deleting it, so that the next test does not start in a removed
        // working folder.
        ASSERT_EQ(::chdir(previous), 0);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string folder;
    char previous[4096];
};

using RunFilesDeathTest = RunFilesTest;

}  // namespace

TEST_F(RunFilesTest, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
    struct Case { std::string output; std::string second; std::vector<std::string> problems; } cases[] = {
        {"result.bed", "", {}},
        {"in.maf", "", {"Error writing result file in.maf: the same file as the input in.maf, which it would overwrite"}},
        {"./in.maf", "", {"Error writing result file ./in.maf: the same file as the input in.maf, which it would overwrite"}},
        {"hardlink.maf", "", {"Error writing result file hardlink.maf: the same file as the input in.maf, which it would overwrite"}},
        {"symlink.maf", "", {"Error writing result file symlink.maf: the same file as the input in.maf, which it would overwrite"}},
        {"filter.bed", "", {"Error writing result file filter.bed: the same file as the input filter.bed, which it would overwrite"}},
        {"out.bed", "./out.bed", {"Error writing density file ./out.bed: the same file as the output out.bed"}},
        {"/dev/null", "/dev/null", {}},  // a device is written in place, and twice does no harm
    };
    for (const Case& c : cases) {
        // A new object per case keeps one case's outputs from clashing with those of the next.
        RunFiles files;
        files.addInput("in.maf", "Error reading input file! ");
        files.addInput("in.maf", "Error reading input file! ");  // --opposite: inputs may repeat
        files.addInput("filter.bed", "Error opening BED format file: ");
        files.addOutput(c.output, "Error writing result file ");
        // An empty second name adds no problem, as the result.bed row with its empty list shows.
        files.addOutput(c.second, "Error writing density file ");
        EXPECT_EQ(files.findProblems(), c.problems) << c.output;
    }
}

TEST_F(RunFilesTest, EveryUnusableFileIsOneLine) {
    ::mkdir("dir", 0755);
    RunFiles files;
    files.addInput("missing.maf", "Error reading input file! ");
    files.addInput("dir", "Error reading dens in file! ");
    files.addOutput("missing/result.bed", "Error writing result file ");
    files.addOutput("dir", "Error writing density file ");
    const std::vector<std::string> expected = {
        "Error reading input file! missing.maf: No such file or directory",
        "Error reading dens in file! dir: Is a directory",
        "Error writing result file missing/result.bed: No such file or directory",
        "Error writing density file dir: Is a directory",
    };
    // The vectors are compared in order, so the problems must come in the order in which the files
    // were added.
    EXPECT_EQ(files.findProblems(), expected);
}

TEST_F(RunFilesDeathTest, CheckEndsTheRunOnAProblem) {
    RunFiles files;
    files.addInput("missing.maf", "Error reading input file! ");
    // check() runs in a child process, so its exit leaves the test program running.
    EXPECT_EXIT(files.check(), ::testing::ExitedWithCode(1),
                "Error reading input file! missing.maf: No such file or directory");
}
