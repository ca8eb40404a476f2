#pragma once
// A read cursor over an archive member held in memory.

#include <cstdint>

#include "image/data_archive.h"

struct MemoryStream {
    int32_t size = 0;         // bytes at data
    int32_t position = 0;     // read position, 0 .. size
    uint8_t* data = nullptr;  // the member's bytes

    // Extracts the member into a new stream at position 0; nullptr when the
    // member cannot be extracted (or is 2 GiB or larger).
    static MemoryStream* open(const char* memberName, const char* archivePath = kDataArchivePath);

    // Copies up to length bytes from the position onward and advances by the
    // count copied, which it returns: the bytes that remain when fewer than
    // length do, 0 at the end (and for a negative length).
    int32_t read(void* destination, int32_t length);

    // origin 0: position = offset; 1: position + offset; 2: size + offset; any
    // other origin leaves the position. The result is kept within 0 .. size.
    void seek(int32_t offset, int origin);

    // Releases the member's bytes and the record made by open().
    void close();
};
