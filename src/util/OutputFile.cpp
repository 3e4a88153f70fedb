// src/util/OutputFile.cpp
#include "util/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <vector>

#include <zlib.h>

#include "util/Error.h"

namespace {

// A result table runs to gigabytes: few, large system calls keep writing cheap.
const size_t WRITE_BUFFER_SIZE = 1 << 20;

// Temporary files alive in this process. Plain arrays and flags, because the signal handler may
// read them and must neither allocate nor lock; a run has at most a handful of outputs.
const int LIVE_SLOTS = 16;
char livePaths[LIVE_SLOTS][PATH_MAX];
volatile sig_atomic_t liveUsed[LIVE_SLOTS];

void removeLiveFiles() {
    for (int i = 0; i < LIVE_SLOTS; ++i) {
        if (liveUsed[i]) ::unlink(livePaths[i]);
        liveUsed[i] = 0;
    }
}

extern "C" void removeLiveFilesAtExit() { removeLiveFiles(); }

// Only async-signal-safe calls; the default action then ends the process as the signal meant.
extern "C" void removeLiveFilesOnSignal(int signalNumber) {
    removeLiveFiles();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void installCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(removeLiveFilesAtExit);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous;
        // A signal ignored by whoever started the run (nohup) stays ignored.
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = removeLiveFilesOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

// Blocks the cleanup signals while a temporary file is made and registered, so that none can
// slip in between and leave it behind.
class CleanupSignalsBlocked {
public:
    CleanupSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signalNumber);
        ::sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~CleanupSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

private:
    sigset_t previous;
};

int registerLive(const std::string& path) {
    for (int i = 0; i < LIVE_SLOTS; ++i) {
        if (liveUsed[i]) continue;
        std::memcpy(livePaths[i], path.c_str(), path.size() + 1);
        liveUsed[i] = 1;  // set last: the handler must never see half a name
        return i;
    }
    ERROR("Internal error: too many output files open at once!");
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The mode a plain create would give a new file.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool namesGzipFile(const std::string& path) {
    const std::string suffix = ".gz";
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Where an output goes and how; found by inspect().
struct Target {
    std::string file;     // the file written or replaced: path with a final link resolved
    bool exists = false;
    bool inPlace = false;  // exists and is not a regular file
    mode_t mode = 0;       // for the replacement
};

// Fills target for path; returns the reason it cannot be written, empty when it can.
std::string inspect(const std::string& path, Target& target) {
    target.file = path;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return std::strerror(errno);
        target.mode = newFileMode();
        return std::string();
    }
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr)
            return "a symbolic link to a missing file or folder (" +
                   std::string(std::strerror(errno)) + ")";
        target.file = resolved;
        if (::stat(resolved, &info) != 0) return std::strerror(errno);
    }
    target.exists = true;
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    target.inPlace = !S_ISREG(info.st_mode);
    if (target.inPlace) return ::access(target.file.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    if ((info.st_mode & 0222) == 0) return "the file is read-only";
    if (::access(target.file.c_str(), W_OK) != 0) return std::strerror(errno);
    target.mode = info.st_mode & 07777;
    return std::string();
}

// mkstemp in the target's folder; the name is unique to this run, so two runs with the same
// target never write into one file. Returns -1 with errno set on failure.
int makeTemporary(const std::string& file, std::string& temporary) {
    std::string base = file.substr(folderOf(file).size());
    // Room for the suffix within the longest file name a folder takes.
    if (base.size() > 200) base.resize(200);
    temporary = folderOf(file) + base + ".partial-XXXXXX";
    if (temporary.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) temporary = name.data();
    return fd;
}

}  // namespace

// The stream buffer behind OutputFile: bytes go out through write(2) from one large buffer,
// every call checked.
class OutputFileBuffer : public std::streambuf {
public:
    OutputFileBuffer(const std::string& path, const std::string& errorPrefix)
        : path(path), errorPrefix(errorPrefix) {
        const std::string problem = inspect(path, target);
        if (!problem.empty()) fail(problem);
        if (target.inPlace) {
            fd = ::open(target.file.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) failErrno();
        } else {
            installCleanup();
            CleanupSignalsBlocked blocked;
            fd = makeTemporary(target.file, temporary);
            if (fd < 0) failErrno();
            slot = registerLive(temporary);
            // mkstemp makes the file 0600: give it the mode the file it replaces had, or the
            // one a plain create would give.
            if (::fchmod(fd, target.mode) != 0) failErrno();
        }
        if (namesGzipFile(path)) startCompression();
        data.resize(WRITE_BUFFER_SIZE);
        setp(data.data(), data.data() + data.size());
    }

    ~OutputFileBuffer() override {
        if (compressing) ::deflateEnd(&stream);
        if (fd >= 0) ::close(fd);
        removeTemporary();
    }

    void commit() {
        writeBuffered();
        if (compressing) finishCompression();
        if (!target.inPlace && ::fsync(fd) != 0) failErrno();
        const int closing = fd;
        fd = -1;
        if (::close(closing) != 0) failErrno();
        if (target.inPlace) return;
        if (::rename(temporary.c_str(), target.file.c_str()) != 0) failErrno();
        liveUsed[slot] = 0;
        slot = -1;
    }

protected:
    int_type overflow(int_type c) override {
        writeBuffered();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    // Nobody reads a temporary file before it is renamed: a flush (std::endl) writes only where
    // the target is read as it is written (a FIFO, standard output).
    int sync() override {
        if (target.inPlace) writeBuffered();
        return 0;
    }

private:
    void writeBuffered() {
        if (compressing)
            deflateBuffered(Z_NO_FLUSH);
        else
            writeOut(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(data.data(), data.data() + data.size());
    }

    void writeOut(const char* next, size_t count) {
        const char* const last = next + count;
        while (next < last) {
            const ssize_t written = ::write(fd, next, static_cast<size_t>(last - next));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) failErrno();
            next += written;
        }
    }

    // The gzip format (a header and trailer around the deflate data), as gzip itself writes it.
    void startCompression() {
        std::memset(&stream, 0, sizeof stream);
        const int gzipWindow = 15 + 16;
        const int status = ::deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindow,
                                          8, Z_DEFAULT_STRATEGY);
        if (status != Z_OK) fail("cannot start the gzip compression (out of memory)");
        compressing = true;
        compressed.resize(WRITE_BUFFER_SIZE);
    }

    // Compresses what is buffered and writes out what deflate gives back; Z_FINISH ends the
    // gzip stream.
    void deflateBuffered(int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(pbase());
        stream.avail_in = static_cast<uInt>(pptr() - pbase());
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
            stream.avail_out = static_cast<uInt>(compressed.size());
            status = ::deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) fail("the gzip compression failed");
            writeOut(compressed.data(), compressed.size() - stream.avail_out);
        } while (flush == Z_FINISH ? status != Z_STREAM_END : stream.avail_out == 0);
    }

    void finishCompression() {
        deflateBuffered(Z_FINISH);
        ::deflateEnd(&stream);
        compressing = false;
    }

    void removeTemporary() {
        if (slot < 0) return;
        ::unlink(temporary.c_str());
        liveUsed[slot] = 0;
        slot = -1;
    }

    [[noreturn]] void failErrno() { fail(std::strerror(errno)); }

    // Closing first, so that the exit handler's removal of the temporary file is the last word.
    [[noreturn]] void fail(const std::string& reason) {
        if (fd >= 0) ::close(fd);
        fd = -1;
        removeTemporary();
        ERROR(errorPrefix << path << ": " << reason);
    }

    std::string path;
    std::string errorPrefix;
    Target target;
    std::string temporary;
    int fd = -1;
    int slot = -1;
    std::vector<char> data;
    bool compressing = false;  // the name ends in ".gz"
    z_stream stream;
    std::vector<char> compressed;
};

OutputFile::OutputFile(const std::string& path, const std::string& errorPrefix)
    : std::ostream(nullptr), path(path), buffer(new OutputFileBuffer(path, errorPrefix)) {
    rdbuf(buffer.get());
}

OutputFile::~OutputFile() {}

void OutputFile::commit() { buffer->commit(); }

std::string OutputFile::findProblem(const std::string& path) {
    Target target;
    const std::string problem = inspect(path, target);
    if (!problem.empty() || target.inPlace) return problem;
    std::string temporary;
    CleanupSignalsBlocked blocked;
    const int fd = makeTemporary(target.file, temporary);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::string();
}

std::string findReadProblem(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return std::string();
}

namespace {

// Passes everything on to standard output's own buffer unchanged and keeps the reason of the
// first failure, which the C library does not keep (a later flush reports success).
class StandardOutputBuffer : public std::streambuf {
public:
    explicit StandardOutputBuffer(std::streambuf* inner) : inner(inner) {}
    int firstError = 0;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        errno = 0;
        const int_type result = inner->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(result, traits_type::eof())) record();
        return result;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        errno = 0;
        const std::streamsize result = inner->sputn(text, count);
        if (result < count) record();
        return result;
    }
    int sync() override {
        errno = 0;
        const int result = inner->pubsync();
        if (result != 0) record();
        return result;
    }

private:
    void record() {
        if (firstError == 0) firstError = errno != 0 ? errno : EIO;
    }
    std::streambuf* inner;
};

StandardOutputBuffer* standardOutput = nullptr;

}  // namespace

void checkStandardOutput() {
    std::cout.flush();
    if (std::cout.good() && !std::ferror(stdout)) return;
    const int reason = standardOutput != nullptr && standardOutput->firstError != 0
                           ? standardOutput->firstError
                           : EIO;
    ERROR("Error writing standard output: " << std::strerror(reason));
}

void guardStandardDescriptors() {
    bool outputClosed = false;
    // In this order open() returns the lowest closed descriptor, which is the one examined.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) outputClosed = true;
        if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) std::_Exit(1);
    }
    ERROR_IF(outputClosed, "Error writing standard output: it is closed; "
                           "redirect it to a file or to /dev/null");
    // Never destroyed: std::cout may be flushed during the process's exit.
    standardOutput = new StandardOutputBuffer(std::cout.rdbuf());
    std::cout.rdbuf(standardOutput);
}
