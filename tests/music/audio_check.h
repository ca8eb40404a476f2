#pragma once
// Comparing decoded audio with the signal it was made from, and reading what
// SDL's disk audio driver wrote.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace audiocheck {

// The first window (of `window` frames) starting at or after `from` where the
// decoded stereo frames differ from signal[(i) % signalFrames] by more than
// `tolerance` of the signal's level (RMS). -1 when all of [from, to) match.
inline long firstMismatch(const std::vector<int16_t>& decoded, size_t decodedStart, const std::vector<int16_t>& signal,
                          size_t from, size_t to, size_t window = 256, double tolerance = 0.1)
{
    const size_t signalFrames = signal.size() / 2;
    for (size_t w = from; w + window <= to; w += window) {
        double error = 0, level = 0;
        for (size_t i = w; i < w + window; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double want = signal[2 * (i % signalFrames) + c];
                const double got = decoded[2 * (decodedStart + i) + c];
                error += (got - want) * (got - want);
                level += want * want;
            }
        }
        if (std::sqrt(error) > tolerance * std::sqrt(level))
            return static_cast<long>(w);
    }
    return -1;
}

// The samples as far as the file reached when the read began: the disk driver
// may still be writing it, faster than a slow (sanitized, busy) reader reads,
// and reading on to its end would then never end.
inline std::vector<int16_t> readSamples(const std::filesystem::path& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) // the disk driver writes the device format: 16-bit little-endian
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return samples;
}

inline size_t firstNonZeroFrame(const std::vector<int16_t>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0)
            return i / 2;
    return samples.size() / 2;
}

// A file name in a temporary folder of the running test's own.
inline std::filesystem::path tempPath(const std::string& name) { return test_support::testFilePath(name); }

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace audiocheck
