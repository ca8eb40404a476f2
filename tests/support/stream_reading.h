#pragma once
// MP3 streams in tests: the file's bytes shared as the sound service takes
// them, and frames read in chunks as the mixer reads them. Header-only, so
// the fixture makers and the tests of both systems use it without GoogleTest.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mp3_stream.h"

namespace test_support {

// A shared copy of the bytes (a buffer of one byte for none).
inline std::shared_ptr<const uint8_t[]> shareBytes(const std::vector<uint8_t>& bytes)
{
    std::shared_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    return block;
}

// Up to `frames` stereo frames, `chunk` a read, ending early at a read that
// gives nothing.
inline std::vector<int16_t> readStreamFrames(platform::Mp3Stream& stream, size_t frames, size_t chunk)
{
    std::vector<int16_t> out(2 * frames);
    size_t done = 0;
    while (done < frames) {
        const size_t got = stream.read(out.data() + 2 * done, std::min(chunk, frames - done));
        if (got == 0)
            break;
        done += got;
    }
    out.resize(2 * done);
    return out;
}

} // namespace test_support
