// Fuzzes the MP3 stream from memory: opening any bytes, then reading a few
// seconds of a looping stream (which must neither hang nor read outside them).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/mp3_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so a read past the end is caught.
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    int error = 0;
    auto stream = platform::Mp3Stream::open(bytes, size, 44100, true, error);
    if (!stream)
        return 0;
    std::vector<int16_t> out(2 * 4096);
    for (int i = 0; i < 30 && !stream->ended(); ++i)
        stream->read(out.data(), 4096);
    return 0;
}
