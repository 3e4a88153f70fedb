// src/app/RunFiles.h
#pragma once
#include <string>
#include <vector>

// The files one run reads and writes, checked before the alignment is read, so that a typo or
// an unwritable folder shows in seconds and not after hours of search: every input readable,
// every output creatable, no output the same file as an input or as another output (compared by
// device and inode, so that a second name, a hard link or a symbolic link is caught too).
class RunFiles {
public:
    // errorPrefix opens the file's messages, e.g. "Error reading input file! ". An empty name
    // (option not given) is left out. Inputs may repeat.
    void addInput(const std::string& path, const std::string& errorPrefix);
    void addOutput(const std::string& path, const std::string& errorPrefix);
    // One line per problem: errorPrefix + path + ": " + reason.
    std::vector<std::string> findProblems() const;
    // Writes every problem to standard error and ends the run with status 1 if there is any.
    void check() const;

private:
    struct File {
        std::string path;
        std::string errorPrefix;
    };
    std::vector<File> inputs;
    std::vector<File> outputs;
};
