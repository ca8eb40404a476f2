#pragma once
// Files for the packer's tests, made here from fixed seeds so every run packs
// the same bytes: text, binary, mesh-like and image-like data, TGA pictures,
// JPEG-like files, an empty file and one over 1 MiB.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CorpusFile {
    std::string name; // member name, forward slashes
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> makeText(size_t size, uint32_t seed);
std::vector<uint8_t> makeBinary(size_t size, uint32_t seed);
std::vector<uint8_t> makeMesh(int gridSize, uint32_t seed);      // chunks of float vertices and indices
std::vector<uint8_t> makeRawImage(int width, int height, uint32_t seed);
std::vector<uint8_t> makeTga(int width, int height, int bytesPerPixel, uint32_t seed);
std::vector<uint8_t> makeJpegLike(size_t size, uint32_t seed);    // markers around noise
// Over 1 MiB: text, noise, pixels, and a stretch repeated from far back.
std::vector<uint8_t> makeLargeMixed(uint32_t seed);

// The whole corpus, sorted by name.
std::vector<CorpusFile> makeCorpus();

// Six members (a.tga ... f.txt) that in a solid archive switch between audio
// mode, LZ and back, so tables and modes change across member boundaries.
std::vector<CorpusFile> makeModeSwitchCorpus();

// Writes files under root, creating folders.
void writeCorpus(const std::filesystem::path& root, const std::vector<CorpusFile>& files);

// A fresh, empty folder for one test.
std::filesystem::path freshTestDir(const std::string& name);
