// src/util/InputFile.cpp
#include "util/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <streambuf>
#include <vector>

#include "util/Error.h"

namespace {

// Whole-genome alignments run to gigabytes: few, large system calls keep reading cheap.
const size_t RAW_BUFFER_SIZE = 1 << 20;
const size_t TEXT_BUFFER_SIZE = 4 << 20;

}  // namespace

// The stream buffer behind InputFile: raw bytes come in through read(2); for a gzip file they
// are inflated into the text buffer, otherwise read straight into it.
class InputFileBuffer : public std::streambuf {
public:
    explicit InputFileBuffer(const std::string& path) : path(path) {
        fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return;
        struct stat info;
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            ::close(fd);
            fd = -1;
            return;
        }
        raw.resize(RAW_BUFFER_SIZE);
        // Enough bytes to tell gzip from text; a pipe may deliver them in pieces.
        size_t n = 0;
        while (n < 2) {
            const size_t got = readRaw(raw.data() + n, raw.size() - n);
            if (got == 0) break;
            n += got;
        }
        compressed = n >= 2 && static_cast<unsigned char>(raw[0]) == 0x1f &&
                     static_cast<unsigned char>(raw[1]) == 0x8b;
        text.resize(compressed ? TEXT_BUFFER_SIZE : RAW_BUFFER_SIZE);
        if (compressed) {
            std::memset(&zs, 0, sizeof(zs));
            ERROR_IF(inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK,
                     "Error reading compressed file " << path << ": out of memory.");
            inflating = true;
            zs.next_in = reinterpret_cast<Bytef*>(raw.data());
            zs.avail_in = static_cast<uInt>(n);
            setg(text.data(), text.data(), text.data());
        } else {
            text.swap(raw);  // the bytes read so far are the first text
            raw.clear();
            raw.shrink_to_fit();
            setg(text.data(), text.data(), text.data() + n);
        }
    }

    ~InputFileBuffer() override {
        if (inflating) inflateEnd(&zs);
        if (fd >= 0) ::close(fd);
    }

    bool isOpen() const { return fd >= 0; }
    bool isCompressed() const { return compressed; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (fd < 0) return traits_type::eof();
        const size_t n = compressed ? inflateSome() : readRaw(text.data(), text.size());
        if (n == 0) return traits_type::eof();
        setg(text.data(), text.data(), text.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    // Reads up to size bytes, fewer only at the end of the file.
    size_t readRaw(char* target, size_t size) {
        size_t done = 0;
        while (done < size && !rawEnd) {
            const ssize_t got = ::read(fd, target + done, size - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ERROR("Error reading file " << path << ": " << std::strerror(errno));
            if (got == 0) rawEnd = true;
            done += static_cast<size_t>(got);
        }
        return done;
    }

    // Makes at least count compressed bytes available unless the file ends first.
    void ensureInput(size_t count) {
        if (zs.avail_in >= count || rawEnd) return;
        std::memmove(raw.data(), zs.next_in, zs.avail_in);
        const size_t got = readRaw(raw.data() + zs.avail_in, raw.size() - zs.avail_in);
        zs.next_in = reinterpret_cast<Bytef*>(raw.data());
        zs.avail_in += static_cast<uInt>(got);
    }

    [[noreturn]] void corrupt() const {
        ERROR("Error reading compressed file " << path
                                               << ": the gzip data is truncated or corrupt.");
    }

    // After a complete member: another member follows, or only zero padding (as tape and block
    // devices leave), or the file ends. Anything else means lost data, not an end of file.
    bool startNextMember() {
        for (;;) {
            ensureInput(2);
            if (zs.avail_in == 0) return false;
            if (zs.avail_in >= 2 && zs.next_in[0] == 0x1f && zs.next_in[1] == 0x8b) {
                ERROR_IF(inflateReset(&zs) != Z_OK, "Error reading compressed file " << path);
                return true;
            }
            while (zs.avail_in > 0 && zs.next_in[0] == 0) {
                ++zs.next_in;
                --zs.avail_in;
            }
            if (zs.avail_in > 0) corrupt();
        }
    }

    size_t inflateSome() {
        for (;;) {
            if (finished) return 0;
            if (memberEnded) {
                if (!startNextMember()) {
                    finished = true;
                    return 0;
                }
                memberEnded = false;
            }
            ensureInput(1);
            if (zs.avail_in == 0) corrupt();  // the file ends inside a member
            zs.next_out = reinterpret_cast<Bytef*>(text.data());
            zs.avail_out = static_cast<uInt>(text.size());
            const uInt inputBefore = zs.avail_in;
            const int status = inflate(&zs, Z_NO_FLUSH);
            if (status == Z_STREAM_END) memberEnded = true;
            else if (status != Z_OK && status != Z_BUF_ERROR) corrupt();
            const size_t produced = text.size() - zs.avail_out;
            if (produced > 0) return produced;
            if (status == Z_BUF_ERROR && zs.avail_in == inputBefore) corrupt();  // no progress
        }
    }

    std::string path;
    int fd = -1;
    bool rawEnd = false;
    bool compressed = false;
    bool inflating = false;
    bool memberEnded = false;
    bool finished = false;
    z_stream zs;
    std::vector<char> raw;
    std::vector<char> text;
};

InputFile::InputFile(const std::string& path)
    : std::istream(nullptr), buffer(new InputFileBuffer(path)) {
    rdbuf(buffer.get());
    if (!buffer->isOpen()) setstate(std::ios::failbit);
}

InputFile::~InputFile() {}

bool InputFile::isOpen() const { return buffer->isOpen(); }

bool InputFile::isCompressed() const { return buffer->isCompressed(); }
