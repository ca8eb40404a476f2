// Linux side of the Windows sound tests: writes MP3 files made with the
// project's test encoder, the signals they were made from, and what the Linux
// decoder gives for the show's music, so the Windows decoder can be held to
// the same samples.
//
//   make_sound_fixtures OUT_DIR MUSIC_MP3

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mp3_stream.h"
#include "tests/music/mp3_builder.h"
#include "tests/support/stream_reading.h"

namespace {

constexpr int kRate = 44100;

template <typename T>
bool write(const std::string& path, const std::vector<T>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(T)));
    return static_cast<bool>(out);
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) == "--help") {
        std::printf("usage: make_sound_fixtures OUT_DIR MUSIC_MP3\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string out = argv[1];
    std::error_code made;
    std::filesystem::create_directories(out, made);

    // One second of two tones, stereo at the mixer's rate: the loop test's signal.
    const auto tones = testmp3::twoTones(kRate, kRate);
    // A 440 Hz sine, mono at half the rate: conversion to 44100 Hz stereo.
    bool ok = write(out + "/tones.mp3", testmp3::encode(tones, 2, kRate)) && write(out + "/tones.pcm", tones) &&
              write(out + "/mono22050.mp3", testmp3::encode(testmp3::monoTone(22050, 22050), 1, 22050, 64));

    // The show's music through the Linux decoder: the first two seconds, then
    // two seconds either side of the loop's seam.
    const auto music = readAll(argv[2]);
    int error = 0;
    auto stream = platform::Mp3Stream::open(test_support::shareBytes(music), music.size(), kRate, true, error);
    if (!stream) {
        std::fprintf(stderr, "make_sound_fixtures: %s does not decode (error %d)\n", argv[2], error);
        return 1;
    }
    std::vector<int16_t> all;
    std::vector<int16_t> block(2 * 4096);
    size_t pass = 0;
    // One whole pass and two seconds more; the pass length is where the copy repeats.
    while (all.size() / 2 < 180 * kRate) {
        const size_t got = stream->read(block.data(), 4096);
        all.insert(all.end(), block.begin(), block.begin() + 2 * got);
    }
    for (size_t i = 2 * kRate; i + 2 * kRate < all.size() / 2 && !pass; ++i) {
        if (std::equal(all.begin() + 2 * i, all.begin() + 2 * (i + 2 * kRate), all.begin()))
            pass = i;
    }
    const size_t seamFrom = pass - 2 * kRate;
    std::vector<int16_t> start(all.begin(), all.begin() + 2 * 2 * kRate);
    std::vector<int16_t> seam(all.begin() + 2 * seamFrom, all.begin() + 2 * (seamFrom + 4 * kRate));
    ok = ok && pass > 0 && write(out + "/musik_start.pcm", start) && write(out + "/musik_seam.pcm", seam);
    if (!ok) {
        std::fprintf(stderr, "make_sound_fixtures: cannot write the files in %s\n", out.c_str());
        return 1;
    }
    std::printf("make_sound_fixtures: pass of %zu frames; files in %s\n", pass, out.c_str());
    return 0;
}
