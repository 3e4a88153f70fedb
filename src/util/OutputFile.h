// src/util/OutputFile.h
#pragma once
#include <memory>
#include <ostream>
#include <string>

class OutputFileBuffer;

// An output file that no failed or killed run can leave cut or mixed. A regular (or new) target
// is written to a temporary file of its own folder, unique to the run, and only commit() renames
// it over the target: until then whatever stood under the name is untouched. The temporary file
// is removed when the object is destroyed uncommitted, when the process exits (ERROR ends it
// through std::exit, which runs no destructors) and on SIGINT, SIGTERM and SIGHUP.
// A target that exists and is not a regular file (/dev/null, /dev/stdout, a FIFO) is written in
// place. A symbolic link is followed: the file it points to is replaced and the link stays.
// A target is refused when it is a folder, a link to a missing file, or a regular file without
// any write permission bit (checked on the mode, since root passes every permission check).
// A name that ends in ".gz" is written gzip-compressed.
// Every failure ends the process through ERROR with errorPrefix + path + ": " + the reason.
class OutputFile : public std::ostream {
public:
    // errorPrefix opens every message, e.g. "Error writing result file ".
    OutputFile(const std::string& path, const std::string& errorPrefix);
    ~OutputFile() override;
    // Writes what is buffered, then fsync, close and rename over the target (in place: close
    // only); every step is checked. Nothing may be written afterwards.
    void commit();
    const std::string& getPath() const { return path; }
    // Why path cannot be written as an output; empty when it can. For a regular or new target a
    // temporary file is made in its folder and removed again.
    static std::string findProblem(const std::string& path);

private:
    std::string path;
    std::unique_ptr<OutputFileBuffer> buffer;
};

// Why path cannot be read as an input; empty when it can. Opens nothing, so that a FIFO (a
// process substitution) is not used up by the check.
std::string findReadProblem(const std::string& path);

// Ends the run through ERROR, naming standard output and the reason, when anything written to
// std::cout so far could not be written out.
void checkStandardOutput();

// At start: a standard descriptor that is closed would be reused by the first file the run
// opens (the result file would receive the listing). Puts /dev/null on a closed 0 or 2 and ends
// the run with a message when 1 is closed.
void guardStandardDescriptors();
