// src/app/RunFiles.cpp
#include "app/RunFiles.h"

#include <sys/stat.h>

#include <iostream>

#include "util/Error.h"
#include "util/OutputFile.h"

namespace {

// Which file a name stands for. An existing regular file is its device and inode; a file yet to
// be made is its folder's device and inode plus its own name, so that "x" and "./x" still match.
// Other files (devices, FIFOs) get no identity: writing /dev/null twice harms nothing.
struct Identity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator==(const Identity& other) const {
        return known && other.known && device == other.device && inode == other.inode &&
               name == other.name;
    }
};

Identity identify(const std::string& path) {
    Identity identity;
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        identity.known = S_ISREG(info.st_mode);
    } else {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        identity.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        identity.known = ::stat(folder.c_str(), &info) == 0 && !identity.name.empty();
    }
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    return identity;
}

}  // namespace

void RunFiles::addInput(const std::string& path, const std::string& errorPrefix) {
    if (path.empty()) return;
    // -b fills both filters and --opposite reads the alignment twice: one line per problem.
    for (const File& input : inputs)
        if (input.path == path && input.errorPrefix == errorPrefix) return;
    inputs.push_back({path, errorPrefix});
}

void RunFiles::addOutput(const std::string& path, const std::string& errorPrefix) {
    if (!path.empty()) outputs.push_back({path, errorPrefix});
}

std::vector<std::string> RunFiles::findProblems() const {
    std::vector<std::string> problems;
    std::vector<Identity> inputIds;
    for (const File& input : inputs) {
        const std::string reason = findReadProblem(input.path);
        if (!reason.empty()) problems.push_back(input.errorPrefix + input.path + ": " + reason);
        inputIds.push_back(identify(input.path));
    }
    std::vector<Identity> outputIds;
    for (const File& output : outputs) {
        const std::string head = output.errorPrefix + output.path + ": ";
        const std::string reason = OutputFile::findProblem(output.path);
        if (!reason.empty()) problems.push_back(head + reason);
        const Identity id = identify(output.path);
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (id == inputIds[i]) {
                problems.push_back(head + "the same file as the input " + inputs[i].path +
                                   ", which it would overwrite");
                break;
            }
        }
        for (size_t i = 0; i < outputIds.size(); ++i) {
            if (id == outputIds[i]) {
                problems.push_back(head + "the same file as the output " + outputs[i].path);
                break;
            }
        }
        outputIds.push_back(id);
    }
    return problems;
}

void RunFiles::check() const {
    const std::vector<std::string> problems = findProblems();
    if (problems.empty()) return;
    for (size_t i = 0; i + 1 < problems.size(); ++i) std::cerr << problems[i] << std::endl;
    ERROR(problems.back());
}
