// tests/util/OutputFileTest.cpp
#include "util/OutputFile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// A fresh folder per test, removed with whatever is left in it.
class Folder {
public:
    Folder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr ? tmp : "/tmp") + "/outputfile.XXXXXX";
        // mkdtemp replaces the six X in place, so it needs a writable buffer closed by a zero
        // byte. It returns a pointer into that buffer, which is copied into path before the buffer
        // goes.
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        path = ::mkdtemp(buffer.data());
    }
    // As a destructor this also cleans up when an ASSERT leaves the test early.
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        DIR* dir = ::opendir(path.c_str());
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Hidden files other than these two are kept, so a leftover temporary file shows
            // whatever its name.
            if (name != "." && name != "..") result.push_back(name);
        }
        ::closedir(dir);
        // readdir gives no particular order, and the tests compare whole lists.
        std::sort(result.begin(), result.end());
        return result;
    }
    std::string path;
};

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const std::string& path) {
    struct stat info;
    ::stat(path.c_str(), &info);
    // Drops the file type and keeps the permission, set-id and sticky bits.
    return info.st_mode & 07777;
}

// Messages continue with the path, a colon and the reason, as in "Error writing result file
// /dev/full: No space left on device".
const char* const PREFIX = "Error writing result file ";

}  // namespace

TEST(OutputFile, CommitReplacesTheTargetOnlyThen) {
    Folder folder;
    const std::string target = folder / "result.bed";
    writeText(target, "previous\n");
    OutputFile out(target, PREFIX);
    out << "new table" << std::endl;  // a flush must not reach the target
    EXPECT_EQ(readText(target), "previous\n");
    EXPECT_EQ(folder.names().size(), 2u);  // the target and one temporary file beside it
    // The stream is still alive during the checks below, so it is the commit and not the
    // destructor that has to put the new text in place and remove the temporary name.
    out.commit();
    EXPECT_EQ(readText(target), "new table\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"result.bed"});
}

// Read back through zlib; empty when the file is no gzip file.
std::string readGzip(const std::string& path) {
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    // zlib hands through a file that is not gzip unchanged. Without this question a table written
    // plain by mistake would pass as compressed.
    if (gzdirect(file)) {
        gzclose(file);
        return text;
    }
    char chunk[4096];
    int count = 0;
    while ((count = gzread(file, chunk, sizeof chunk)) > 0) text.append(chunk, count);
    gzclose(file);
    return text;
}

TEST(OutputFile, ANameEndingInGzIsWrittenCompressed) {
    std::string big;  // past the 1 MB write buffer, so that it is compressed in several parts
    for (int i = 0; big.size() < 3000000; ++i) big += "chr1 " + std::to_string(i * 7919) + "\n";
    // Only the end of the name decides: "table.gz.bed" has .gz in the middle and ".gzip" goes on
    // after it, so both stay plain.
    struct Case { std::string name, text; bool compressed; } cases[] = {
        {"table.bed.gz", big, true},
        {"short.gz", "one line\n", true},
        {"empty.gz", "", true},
        {"table.gz.bed", "plain\n", false},
        {".gzip", "plain\n", false},
    };
    Folder folder;
    for (const Case& c : cases) {
        OutputFile file(folder / c.name, "Error writing result file ");
        file << c.text;
        file.commit();
        if (c.compressed)
            EXPECT_EQ(readGzip(folder / c.name), c.text) << c.name;
        else
            EXPECT_EQ(readText(folder / c.name), c.text) << c.name;
    }
    // Besides the five results nothing may be left, so each commit also has to clear away its
    // temporary file. The dot sorts before the letters.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{".gzip", "empty.gz", "short.gz",
                                                        "table.bed.gz", "table.gz.bed"}));
    struct stat info;
    ASSERT_EQ(::stat((folder / "table.bed.gz").c_str(), &info), 0);
    // Looks at the size on disk: about 3 MB of text has to shrink below 1 MB.
    EXPECT_LT(static_cast<size_t>(info.st_size), big.size() / 3);
}

TEST(OutputFile, WithoutCommitTheTargetStaysAndTheTemporaryGoes) {
    Folder folder;
    const std::string target = folder / "result.bed";
    writeText(target, "previous\n");
    {
        OutputFile out(target, PREFIX);
        // 3 << 20 is 3145728 characters.
        out << std::string(3 << 20, 'x');  // more than the buffer: bytes reach the disk
    }
    EXPECT_EQ(readText(target), "previous\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"result.bed"});
    {
        // Neither written to nor committed: not even an empty new.bed may appear.
        OutputFile fresh(folder / "new.bed", PREFIX);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"result.bed"});
}

TEST(OutputFile, ModeIsTheReplacedFilesOrWhatACreateGives) {
    Folder folder;
    // umask returns the old mask, which is put back at the end because it holds for the whole
    // process. With 027 a newly created file gets 0666 without those bits, which is 0640.
    const mode_t mask = ::umask(027);
    OutputFile fresh(folder / "new.bed", PREFIX);
    fresh.commit();
    EXPECT_EQ(modeOf(folder / "new.bed"), 0640u);
    writeText(folder / "old.bed", "previous\n");
    ::chmod((folder / "old.bed").c_str(), 0604);
    // 0604 differs from the 0640 that the mask would give, so the mode found after the commit can
    // only come from the replaced file.
    OutputFile replacing(folder / "old.bed", PREFIX);
    replacing.commit();
    EXPECT_EQ(modeOf(folder / "old.bed"), 0604u);
    ::umask(mask);
}

TEST(OutputFile, ALinkStaysAndTheFileItPointsToIsReplaced) {
    Folder folder;
    ::mkdir((folder / "real").c_str(), 0755);
    writeText(folder / "real/result.bed", "previous\n");
    ::symlink("real/result.bed", (folder / "link.bed").c_str());
    // The target of the link is relative to the folder of the link, not to the working directory
    // of the test.
    OutputFile out(folder / "link.bed", PREFIX);
    out << "new\n";
    out.commit();
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. A rename onto the link's own
    // name would have left a regular file here.
    ASSERT_EQ(::lstat((folder / "link.bed").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readText(folder / "real/result.bed"), "new\n");
}

TEST(OutputFile, ADeviceIsWrittenInPlace) {
    OutputFile out("/dev/null", PREFIX);
    out << "nothing\n";
    out.commit();  // no rename over /dev/null, no fsync on a device
    struct stat info;
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(OutputFile, FindProblemNamesTheReason) {
    Folder folder;
    // Replacing a file by rename needs write permission on its folder only, so a read-only file
    // has to be looked for explicitly or it would be replaced all the same.
    writeText(folder / "readonly.bed", "keep\n");
    ::chmod((folder / "readonly.bed").c_str(), 0444);
    ::mkdir((folder / "dir").c_str(), 0755);
    ::symlink("missing/x", (folder / "dangling").c_str());
    // An empty reason means that the path can be written, whether it is a new file or a device.
    struct Case { std::string path; std::string reason; } cases[] = {
        {folder / "new.bed", ""},
        {folder / "readonly.bed", "the file is read-only"},
        {folder / "dir", "Is a directory"},
        {folder / "missing/result.bed", "No such file or directory"},
        {folder / "dangling", "a symbolic link to a missing file or folder (No such file or directory)"},
        {"/dev/null", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(OutputFile::findProblem(c.path), c.reason) << c.path;
    // Asking must leave no trace: new.bed was found writable but is not in the list.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"dangling", "dir", "readonly.bed"}));
}

TEST(OutputFile, FindReadProblemNamesTheReason) {
    Folder folder;
    writeText(folder / "in.maf", "x\n");
    EXPECT_EQ(findReadProblem(folder / "in.maf"), "");
    EXPECT_EQ(findReadProblem(folder / "missing.maf"), "No such file or directory");
    // On Linux a folder can be opened for reading and fails only at the read, so a successful open
    // is not enough to call a path readable.
    EXPECT_EQ(findReadProblem(folder.path), "Is a directory");
}

TEST(OutputFileDeathTest, AnUnwritableTargetEndsTheRun) {
    Folder folder;
    writeText(folder / "readonly.bed", "keep\n");
    ::chmod((folder / "readonly.bed").c_str(), 0444);
    const std::string missing = folder / "missing/result.bed";
    // The pattern skips the folder with ".*", as its name is different in each run.
    EXPECT_EXIT(OutputFile(missing, PREFIX), ::testing::ExitedWithCode(1),
                "Error writing result file .*missing/result.bed: No such file or directory");
    EXPECT_EXIT(OutputFile(folder.path, PREFIX), ::testing::ExitedWithCode(1), "Is a directory");
    EXPECT_EXIT(OutputFile(folder / "readonly.bed", PREFIX), ::testing::ExitedWithCode(1),
                "readonly.bed: the file is read-only");
    EXPECT_EQ(readText(folder / "readonly.bed"), "keep\n");
}

// On Linux each write to /dev/full fails for lack of space. Five characters fit into the write
// buffer, so the failure may come to light only when commit empties it.
TEST(OutputFileDeathTest, AFailedWriteEndsTheRunWithTheReason) {
    EXPECT_EXIT(
        {
            OutputFile out("/dev/full", PREFIX);
            out << "lost\n";
            out.commit();
        },
        ::testing::ExitedWithCode(1), "Error writing result file /dev/full: No space left on device");
}

TEST(OutputFileDeathTest, ExitAndSignalsRemoveTheTemporary) {
    Folder folder;
    writeText(folder / "result.bed", "previous\n");
    const std::string target = folder / "result.bed";
    EXPECT_EXIT(
        {
            OutputFile out(target, PREFIX);
            out << "half";
            std::exit(1);  // as ERROR does: no destructor runs
        },
        ::testing::ExitedWithCode(1), "");
    // The child has to die of the signal itself and not exit with a code, so that whoever started
    // the program can see why it ended.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                OutputFile out(target, PREFIX);
                out << "half";
                ::raise(signalNumber);
            },
            ::testing::KilledBySignal(signalNumber), "");
    }
    // The children wrote into this same folder, so a temporary file that one of them left would
    // show here. The folder outlives them because neither exit nor a signal runs its destructor in
    // the child.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"result.bed"});
    EXPECT_EQ(readText(target), "previous\n");
}
