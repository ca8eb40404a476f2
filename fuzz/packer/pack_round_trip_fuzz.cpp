// Round trip of arbitrary bytes through the packer and the archive reader:
// whatever goes in must come back unchanged, in any mode. The first byte picks
// the mode and how the rest is cut into members.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/archive_reader.h"
#include "tools/rar_writer/archive_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    PackSettings settings;
    settings.solid = mode & 1;
    settings.level = 1 + (mode >> 1) % 5;
    if (mode & 0x10)
        settings.password = "fuzz";
    if (mode & 0x20)
        settings.store = true;
    // Up to three members: cut points from the mode byte's top bits.
    const size_t members = 1 + (mode >> 6) % 3;
    std::vector<std::pair<size_t, size_t>> parts;
    for (size_t m = 0, start = 0; m < members; ++m) {
        const size_t end = m + 1 == members ? size : start + (size - start) / 2;
        parts.push_back({start, end - start});
        start = end;
    }

    ArchiveWriter writer(settings);
    std::vector<uint8_t> archive = writer.archiveStart();
    for (size_t m = 0; m < parts.size(); ++m) {
        const std::vector<uint8_t> block =
            writer.memberBlock("m" + std::to_string(m), data + parts[m].first, parts[m].second);
        archive.insert(archive.end(), block.begin(), block.end());
    }

    static const std::string path = "/tmp/pack_round_trip_fuzz_" + std::to_string(getpid()) + ".rar";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
    for (size_t m = 0; m < parts.size(); ++m) {
        uint8_t* out = nullptr;
        uint32_t outSize = 0;
        const std::string name = "m" + std::to_string(m);
        if (extractArchiveMember(&out, &outSize, name.c_str(), path.c_str(), settings.password.c_str()) != 1)
            std::abort();
        if (outSize != parts[m].second || (outSize && std::memcmp(out, data + parts[m].first, outSize) != 0))
            std::abort();
        std::free(out);
    }
    std::remove(path.c_str());
    return 0;
}
