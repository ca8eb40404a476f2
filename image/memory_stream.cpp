/*
 * Serves an extracted archive member through read and seek calls that keep the position within 0
 * .. size. open() takes the malloc'd bytes the extraction returns. close() frees them and deletes
 * the record itself, so the pointer open() returned is not used again afterwards.
 */
#include "image/memory_stream.h"

#include <cstdlib>
#include <cstring>

#include "archive/archive_reader.h"

MemoryStream* MemoryStream::open(const char* memberName, const char* archivePath)
{
    uint8_t* bytes = nullptr;
    uint32_t count = 0;
    if (!extractArchiveMember(&bytes, &count, memberName, archivePath, kDataArchivePassword))
        return nullptr;
    // size and position are int32_t, so a member of 2 GiB or more cannot be held and is refused,
    // its bytes freed.
    if (count > static_cast<uint32_t>(INT32_MAX)) {
        std::free(bytes);
        return nullptr;
    }
    auto* stream = new MemoryStream;
    stream->size = static_cast<int32_t>(count);
    stream->data = bytes;
    return stream;
}

int32_t MemoryStream::read(void* destination, int32_t length)
{
    if (length <= 0 || position >= size)
        return 0;
    // 64-bit sum: position + length may not fit in 32 bits.
    const int64_t end = static_cast<int64_t>(position) + length;
    // With size 10, position 8 and length 5, end is 13, so only the 2 remaining bytes are copied.
    const int32_t count = end >= size ? size - position : length;
    std::memcpy(destination, data + position, static_cast<size_t>(count));
    position += count;
    return count;
}

void MemoryStream::seek(int32_t offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(position) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(size) + offset;
        break;
    default:
        return;
    }
    // A target past the end stops at size, so the next read returns 0.
    if (target > size)
        target = size;
    if (target < 0)
        target = 0;
    position = static_cast<int32_t>(target);
}

void MemoryStream::close()
{
    std::free(data);
    delete this;
}
