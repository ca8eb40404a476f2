// bench_packer: archive sizes beside zlib level 9, packing speed, and audio
// mode against LZ on TGA pixels.
//
//   bench_packer [FOLDER]   FOLDER defaults to the show's data made by the build

#include <zlib.h>

#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/packer/test_corpus.h"
#include "tools/rar_writer/archive_writer.h"
#include "tools/rar_writer/pack_job.h"

namespace fs = std::filesystem;

namespace {

// Packing speed in CPU time: the machines this runs on are shared, and wall
// time there says more about the neighbours than about the packer.
struct CpuClock {
    // std::clock measures the process's CPU time, converted to seconds.
    static double now() { return double(std::clock()) / CLOCKS_PER_SEC; }
};

// Size of zlib's level-9 output; only the size is kept.
size_t zlibSize(const std::vector<uint8_t>& bytes)
{
    uLongf size = compressBound(bytes.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), bytes.size(), 9);
    return size;
}

size_t totalSize(const std::vector<CorpusFile>& files)
{
    size_t n = 0;
    for (const CorpusFile& f : files)
        n += f.bytes.size();
    return n;
}

// Packs the files in memory; returns the archive size and the seconds taken.
std::pair<size_t, double> pack(const std::vector<CorpusFile>& files, const PackSettings& settings)
{
    const double start = CpuClock::now();
    ArchiveWriter writer(settings);
    // The size counts the archive start plus each member block; the blocks themselves are dropped.
    // Without solid, pass 0 adds nothing and pass 1 adds every file in the given order.
    size_t size = writer.archiveStart().size();
    // Empty files first in a solid archive, as `megadata pack` orders them.
    for (int pass = 0; pass < 2; ++pass)
        for (const CorpusFile& f : files)
            if ((pass == 0) == (settings.solid && f.bytes.empty()))
                size += writer.memberBlock(f.name, f.bytes.data(), f.bytes.size()).size();
    // The time includes building the writer as well as packing every member.
    return {size, CpuClock::now() - start};
}

void compareWithZlib(const char* title, const std::vector<CorpusFile>& files)
{
    const size_t in = totalSize(files);
    std::printf("\n%s: %zu files, %zu bytes\n", title, files.size(), in);
    // zlibFiles sums per-file streams, and zlibStream packs the whole concatenation as one stream.
    size_t zlibFiles = 0;
    std::vector<uint8_t> all;
    for (const CorpusFile& f : files) {
        zlibFiles += zlibSize(f.bytes);
        all.insert(all.end(), f.bytes.begin(), f.bytes.end());
    }
    const size_t zlibStream = zlibSize(all);
    std::printf("  %-28s %10zu bytes  %6.2f%%\n", "zlib -9, file by file", zlibFiles, 100.0 * zlibFiles / in);
    std::printf("  %-28s %10zu bytes  %6.2f%%\n", "zlib -9, one stream", zlibStream, 100.0 * zlibStream / in);
    struct Config {
        const char* name;
        bool solid;
        int level;
    };
    // Levels 1, 3 and 5, each packed once without and once with solid.
    const Config configs[] = {{"archive -m 1", false, 1}, {"archive -m 3", false, 3}, {"archive -m 5", false, 5},
                              {"archive --solid -m 1", true, 1}, {"archive --solid -m 3", true, 3},
                              {"archive --solid -m 5", true, 5}};
    for (const Config& c : configs) {
        PackSettings settings;
        settings.solid = c.solid;
        settings.level = c.level;
        const auto [size, seconds] = pack(files, settings);
        // A solid archive shares history across members, so it is weighed against the single
        // stream; the others against the per-file sum.
        const size_t zlibRef = c.solid ? zlibStream : zlibFiles;
        // Relative size: 900 bytes against zlib's 1000 prints -10.00%. Speed is input MiB over CPU
        // seconds.
        std::printf("  %-28s %10zu bytes  %6.2f%%  %+6.2f%% vs zlib  %6.2f MiB/s\n", c.name, size, 100.0 * size / in,
                    100.0 * (double(size) - double(zlibRef)) / double(zlibRef), in / 1048576.0 / seconds);
    }
}

// The pixels of a TGA member in LZ mode and in audio mode.
void compareAudioWithLz(const std::vector<CorpusFile>& tgas)
{
    std::printf("\nTGA pixels, audio mode against LZ (level 3, one member each):\n");
    size_t lzTotal = 0, audioTotal = 0, in = 0;
    double lzSeconds = 0, audioSeconds = 0;
    for (const CorpusFile& f : tgas) {
        // Only encodeMember is timed, not building the encoder; each mode's seconds add up over
        // all files.
        auto encode = [&](Rar20Encoder::Modes modes, double& seconds) {
            Rar20Encoder encoder(3, modes);
            const double start = CpuClock::now();
            const size_t size = encoder.encodeMember(f.bytes.data(), f.bytes.size(), false).size();
            seconds += CpuClock::now() - start;
            return size;
        };
        const size_t lz = encode(Rar20Encoder::Modes::LzOnly, lzSeconds);
        const size_t audio = encode(Rar20Encoder::Modes::AudioOnly, audioSeconds);
        // A negative percentage means audio mode came out smaller than LZ for this file.
        std::printf("  %-28s %9zu bytes: LZ %9zu, audio %9zu (%+.1f%%)\n", f.name.c_str(), f.bytes.size(), lz, audio,
                    100.0 * (double(audio) - double(lz)) / double(lz));
        lzTotal += lz;
        audioTotal += audio;
        in += f.bytes.size();
    }
    // Both speeds divide all TGA input bytes by the summed CPU seconds of their mode.
    std::printf("  %-28s %9zu bytes: LZ %9zu, audio %9zu (%+.1f%%); LZ %.2f MiB/s, LZ + audio %.2f MiB/s\n", "all",
                in, lzTotal, audioTotal, 100.0 * (double(audioTotal) - double(lzTotal)) / double(lzTotal),
                in / 1048576.0 / lzSeconds, in / 1048576.0 / audioSeconds);
}

std::vector<CorpusFile> readFolder(const fs::path& root)
{
    std::vector<CorpusFile> files;
    std::vector<PackInput> inputs;
    std::string error;
    // collectPackInputs picks the files and their member names. On failure the list stays empty,
    // which main reports as missing show data.
    if (!collectPackInputs({root.string()}, {}, inputs, error))
        return files;
    for (const PackInput& input : inputs) {
        std::ifstream in(input.path, std::ios::binary);
        files.push_back({input.name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    // The folder comes from the first argument, or otherwise from SHOW_ASSET_TREE.
    const fs::path showData = argc > 1 ? fs::path(argv[1]) : fs::path(SHOW_ASSET_TREE);
    std::printf("bench_packer: archive sizes against zlib level 9, packing speed (CPU time), audio mode against LZ\n");

    const std::vector<CorpusFile> mixed = makeCorpus();
    compareWithZlib("mixed corpus (text, binary, mesh, image, TGA, JPEG-like, empty, 1.1 MiB mixed)", mixed);

    // TGAs come from the mixed corpus by name suffix, plus a generated 512x512x3 one; show-data
    // TGAs are added later under a "show " prefix.
    std::vector<CorpusFile> tgas;
    for (const CorpusFile& f : mixed)
        if (f.name.ends_with(".tga"))
            tgas.push_back(f);
    tgas.push_back({"photo-like 512x512x3.tga", makeTga(512, 512, 3, 41)});

    const std::vector<CorpusFile> show = readFolder(showData);
    // With no show data only the mixed corpus and the TGA comparison run.
    if (show.empty()) {
        std::printf("\n(no show data at %s: build the show_data target first)\n", showData.c_str());
    } else {
        compareWithZlib(("show data " + showData.string()).c_str(), show);
        for (const CorpusFile& f : show)
            if (f.name.ends_with(".tga"))
                tgas.push_back({"show " + f.name, f.bytes});
    }
    compareAudioWithLz(tgas);
    return 0;
}
