// src/util/InputFile.h
#pragma once
#include <istream>
#include <memory>
#include <string>

class InputFileBuffer;

// An input file read as one text stream, plain or gzip-compressed (recognised by its first two
// bytes, not by its name; members of a multi-member file are read one after the other). Reading
// goes through large buffers. Damaged compressed data ends the process with a message naming the
// file instead of looking like an early end of file.
class InputFile : public std::istream {
public:
    explicit InputFile(const std::string& path);
    ~InputFile() override;
    // False when the file could not be opened (missing, unreadable or a directory); the stream
    // is then in the failed state.
    bool isOpen() const;
    // Whether the content is gzip-compressed.
    bool isCompressed() const;

private:
    std::unique_ptr<InputFileBuffer> buffer;
};
