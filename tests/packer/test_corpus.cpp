/*
 * Generates the packer tests' input files from seeds with a private integer mixer, so the bytes
 * never depend on the standard library's random engines. Each generator appends fields through the
 * shared append helpers and then trims or pads to the requested size. makeCorpus gathers the named
 * files and sorts them, writeCorpus puts them on disk, and freshTestDir gives each test an emptied
 * folder under a per-process temp directory.
 */
#include "tests/packer/test_corpus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A small fixed generator (the corpus must not depend on the library's),
// with no short cycles in any bit, so noise stays noise.
struct Lcg {
    // The seed; each call advances it by a fixed step, so two generators with the same seed yield
    // the same stream.
    uint32_t state;
    uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^32. Each later step folds high bits into low ones and
        // multiplies, so the low bits depend on the whole state.
        uint32_t z = (state += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        return z ^ (z >> 16);
    }
    // Returns 0 to n-1; n must be nonzero or the modulo divides by zero.
    uint32_t below(uint32_t n) { return next() % n; }
};

// Copies the float's bytes in host byte order, unlike append16 and append32, which write
// little-endian explicitly.
void appendFloat(std::vector<uint8_t>& out, float f)
{
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
}
// Low byte first, keeping only the low 16 bits; for example, 0x12345 becomes 45 23.
void append16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void append32(std::vector<uint8_t>& out, uint32_t v)
{
    append16(out, v);
    append16(out, v >> 16);
}

} // namespace

std::vector<uint8_t> makeText(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {
        "the", "window", "spiral", "torus", "light", "camera", "moves", "slowly", "through", "a", "field",
        "of", "glowing", "hexagons", "while", "music", "plays", "and", "every", "beam", "fades", "into",
        "white", "blob", "flies", "over", "twisted", "mesh", "with", "soft", "fog", "in", "distance"};
    Lcg rng{seed};
    std::vector<uint8_t> out;
    size_t column = 0;
    while (out.size() < size) {
        const char* word = kWords[rng.below(sizeof kWords / sizeof *kWords)];
        out.insert(out.end(), word, word + std::strlen(word));
        column += std::strlen(word) + 1;
        // About one word in twelve is followed by a period.
        if (rng.below(12) == 0)
            out.push_back('.');
        // column counts each word plus its separator, so a line breaks once it passes 70
        // characters and may run slightly over.
        if (column > 70) {
            out.push_back('\n');
            column = 0;
        } else {
            out.push_back(' ');
        }
    }
    // The loop overshoots by up to a word and a separator, so this trims to exactly size.
    out.resize(size);
    return out;
}

std::vector<uint8_t> makeBinary(size_t size, uint32_t seed)
{
    // Records with a few fixed fields and some noise, like an executable's tables.
    Lcg rng{seed};
    std::vector<uint8_t> out;
    while (out.size() < size) {
        const uint32_t kind = rng.below(4);
        // Each record is a tag (0x1000, 0x1040, 0x1080 or 0x10C0), a value below 256, a 16-bit
        // multiple of 16 up to 112, then 0 to 11 random bytes.
        append32(out, 0x1000 + kind * 0x40);
        append32(out, rng.below(256));
        append16(out, rng.below(8) * 16);
        for (uint32_t i = 0, n = rng.below(12); i < n; ++i)
            out.push_back(uint8_t(rng.next()));
    }
    // The last record is usually cut partway through.
    out.resize(size);
    return out;
}

std::vector<uint8_t> makeMesh(int gridSize, uint32_t seed)
{
    Lcg rng{seed};
    std::vector<uint8_t> out;
    append16(out, 0x4D4D); // chunk ids and lengths as a mesh file has them
    append32(out, 0);
    append16(out, 0x4110);
    // append16 keeps 16 bits, so the count is exact only while gridSize is at most 255; 90 gives
    // 8100.
    append16(out, uint32_t(gridSize * gridSize));
    for (int y = 0; y < gridSize; ++y)
        for (int x = 0; x < gridSize; ++x) {
            const float fx = float(x) / float(gridSize) * 10.0f;
            const float fy = float(y) / float(gridSize) * 10.0f;
            appendFloat(out, fx);
            appendFloat(out, fy);
            // Height is a sin·cos surface plus noise under 0.01, over x and y from 0 to just under
            // 10.
            appendFloat(out, std::sin(fx) * std::cos(fy) + float(rng.below(100)) * 1e-4f);
        }
    append16(out, 0x4120);
    // Two triangles per grid cell; for gridSize 90 that is 89·89·2 = 15842.
    append16(out, uint32_t((gridSize - 1) * (gridSize - 1) * 2));
    for (int y = 0; y + 1 < gridSize; ++y)
        for (int x = 0; x + 1 < gridSize; ++x) {
            const uint32_t i = uint32_t(y * gridSize + x);
            // Each triangle is three vertex indices and a zero word.
            append16(out, i);
            append16(out, i + 1);
            append16(out, i + uint32_t(gridSize));
            append16(out, 0);
            append16(out, i + 1);
            append16(out, i + 1 + uint32_t(gridSize));
            append16(out, i + uint32_t(gridSize));
            append16(out, 0);
        }
    return out;
}

std::vector<uint8_t> makeRawImage(int width, int height, uint32_t seed)
{
    Lcg rng{seed};
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Channels are ramps of x and y with slight noise, wrapped into a byte; for example, x
            // 0 and y 5 gives 251 in the second channel.
            out.push_back(uint8_t(x + y + rng.below(4)));
            out.push_back(uint8_t(x * 2 - y));
            out.push_back(uint8_t((x ^ y) + rng.below(3)));
        }
    return out;
}

std::vector<uint8_t> makeTga(int width, int height, int bytesPerPixel, uint32_t seed)
{
    // Uncompressed true-colour TGA: an 18-byte header, then bottom-up BGR(A) pixels
    // of a smooth picture with a little grain, the way rendered textures look.
    Lcg rng{seed};
    // Byte 2 = 2 marks an uncompressed true-colour image. Width, height, depth (24 or 32 bits) and
    // descriptor follow to make 18 bytes, with 8 alpha bits flagged only for four-byte pixels.
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    append16(out, uint32_t(width));
    append16(out, uint32_t(height));
    out.push_back(uint8_t(bytesPerPixel * 8));
    out.push_back(bytesPerPixel == 4 ? 8 : 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            // Grain is in -3..3 and is added before clamping, so the cast to uint8_t never wraps.
            const double grain = double(rng.below(7)) - 3.0;
            out.push_back(uint8_t(std::clamp(128 + 100 * std::sin(6 * u + 2 * v) + grain, 0.0, 255.0)));
            out.push_back(uint8_t(std::clamp(128 + 90 * std::cos(5 * v - 3 * u * v) + grain, 0.0, 255.0)));
            out.push_back(uint8_t(std::clamp(255 * u * v + grain, 0.0, 255.0)));
            if (bytesPerPixel == 4)
                out.push_back(uint8_t(std::clamp(255 - 200 * std::hypot(u - 0.5, v - 0.5), 0.0, 255.0)));
        }
    return out;
}

std::vector<uint8_t> makeJpegLike(size_t size, uint32_t seed)
{
    // Entropy-coded data does not compress: markers around noise.
    Lcg rng{seed};
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // Noise stops two bytes short to leave room for the end marker. Sizes from 22 upward come out
    // exact; smaller sizes still produce 22 bytes.
    while (out.size() + 2 < size)
        out.push_back(uint8_t(rng.next()));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<uint8_t> makeLargeMixed(uint32_t seed)
{
    // Sections: 300000 text, 200000 noise, 270000 pixels, the same noise again, then 150000
    // binary, for 1120000 bytes. The repeat starts 470000 bytes after the first copy.
    std::vector<uint8_t> out = makeText(300000, seed);
    const std::vector<uint8_t> noise = makeJpegLike(200000, seed + 1);
    out.insert(out.end(), noise.begin(), noise.end());
    const std::vector<uint8_t> pixels = makeRawImage(300, 300, seed + 2);
    out.insert(out.end(), pixels.begin(), pixels.end());
    // The noise again, far back: matches beyond 0x40000, the longest distance class.
    out.insert(out.end(), noise.begin(), noise.end());
    const std::vector<uint8_t> binary = makeBinary(150000, seed + 3);
    out.insert(out.end(), binary.begin(), binary.end());
    return out; // about 1.1 MiB
}

std::vector<CorpusFile> makeModeSwitchCorpus()
{
    // f.txt uses b.txt's seed, so it equals b.txt's first 3000 bytes.
    return {
        {"a.tga", makeTga(64, 64, 3, 1)}, {"b.txt", makeText(20000, 2)}, {"c.jpg", makeJpegLike(5000, 3)},
        {"d.tga", makeTga(40, 30, 4, 4)}, {"e.tga", makeTga(50, 20, 3, 5)}, {"f.txt", makeText(3000, 2)},
    };
}

std::vector<CorpusFile> makeCorpus()
{
    std::vector<CorpusFile> files = {
        {"3ds/grid.3ds", makeMesh(90, 7)},
        {"data/back.jpg", makeJpegLike(40000, 11)},
        {"data/credits.txt", makeText(60000, 3)},
        {"data/empty.dat", {}},
        {"data/flare.tga", makeTga(128, 96, 4, 5)},
        {"data/image.raw", makeRawImage(160, 120, 9)},
        {"data/logo.jpg", makeJpegLike(9000, 13)},
        {"data/one.bin", {0x42}},
        {"data/ring.tga", makeTga(200, 150, 3, 17)},
        {"data/table.bin", makeBinary(80000, 19)},
        {"large/mixed.bin", makeLargeMixed(23)},
    };
    // Sorting compares bytes, so 3ds/ precedes data/ and large/.
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

void writeCorpus(const fs::path& root, const std::vector<CorpusFile>& files)
{
    for (const CorpusFile& file : files) {
        const fs::path path = root / file.name;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement; an empty member still creates a
        // zero-byte file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
    }
}

fs::path freshTestDir(const std::string& name)
{
    // The process id keeps concurrent test runs apart. Removing the folder first discards
    // leftovers from an earlier run with the same id and name, so the folder returns empty.
    const fs::path dir = fs::temp_directory_path() / ("packer_test_" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
