// Decode throughput of the unpacker on a compressed member of several MiB
// (text and image-like bytes), beside zlib's inflate of the same bytes
// compressed by zlib at level 9, in the same run. Also the whole extraction
// call (file reading, unpacking, CRC-32) and an audio-mode member.
//
// Prints MB/s of output (1 MB = 10^6 bytes), best of several runs.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/debug_log.h"
#include "archive/unpacker.h"
#include "tests/archive/support/archive_fixture.h"
#include "tools/rar_writer/rar20_encoder.h"

using fixture::Bytes;

namespace {

class MemorySource : public PackedSource {
public:
    explicit MemorySource(const Bytes& bytes) : bytes_(bytes) {}
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override
    {
        uint32_t n = uint32_t(std::min<size_t>(count, bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const Bytes& bytes_;
    size_t pos_ = 0;
};

double bestSeconds(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double mbPerSecond(size_t bytes, double seconds)
{
    return double(bytes) / 1e6 / seconds;
}

struct Figures {
    double unpack, zlib;
};

Figures compare(const char* what, const Bytes& data, const Bytes& packed)
{
    static Unpacker unpacker;
    static Bytes window(kWindowSize);
    Bytes out(data.size());
    uint32_t delivered = 0;
    double unpackSeconds = bestSeconds(7, [&] {
        delivered = 0;
        UnpackJob job;
        job.unpackedSize = uint32_t(data.size());
        job.wanted = true;
        job.output = out.data();
        job.delivered = &delivered;
        MemorySource source(packed);
        unpacker.unpackMember(window.data(), job, source);
    });
    if (delivered != data.size() || out != data) {
        std::fprintf(stderr, "bench_archive: %s did not unpack to its bytes\n", what);
        std::exit(1);
    }

    uLongf zlibSize = compressBound(uLong(data.size()));
    Bytes zlibPacked(zlibSize);
    compress2(zlibPacked.data(), &zlibSize, data.data(), uLong(data.size()), 9);
    zlibPacked.resize(zlibSize);
    Bytes zlibOut(data.size());
    double zlibSeconds = bestSeconds(7, [&] {
        uLongf outSize = uLongf(zlibOut.size());
        uncompress(zlibOut.data(), &outSize, zlibPacked.data(), uLong(zlibPacked.size()));
    });
    if (zlibOut != data) {
        std::fprintf(stderr, "bench_archive: zlib round trip failed\n");
        std::exit(1);
    }

    Figures f{mbPerSecond(data.size(), unpackSeconds), mbPerSecond(data.size(), zlibSeconds)};
    std::printf("%-28s %6.2f MiB  packed %5.1f%% (zlib-9 %5.1f%%)  unpack %7.1f MB/s  zlib inflate %7.1f MB/s  "
                "ratio %.2f\n",
                what, double(data.size()) / 1048576.0, 100.0 * double(packed.size()) / double(data.size()),
                100.0 * double(zlibPacked.size()) / double(data.size()), f.unpack, f.zlib, f.unpack / f.zlib);
    return f;
}

} // namespace

int main()
{
    setDebugLogPath("/dev/null");

    // 6 MiB: text and image-like bytes in stretches of 512 KiB.
    Bytes mixed;
    for (uint32_t part = 0; part < 12; ++part) {
        Bytes piece = part % 2 ? fixture::sampleImage(512 * 1024, part) : fixture::sampleText(512 * 1024, part);
        mixed.insert(mixed.end(), piece.begin(), piece.end());
    }
    Rar20Encoder encoder(3);
    Bytes packed = encoder.encodeMember(mixed.data(), mixed.size(), false);
    const char* mode = encoder.lastMemberWasAudio() ? "text + image (packer: audio)" : "text + image (packer: LZ)";
    Figures main = compare(mode, mixed, packed);

    Bytes text = fixture::sampleText(4 << 20, 77);
    Rar20Encoder textEncoder(5);
    compare("text (packer, -m 5)", text, textEncoder.encodeMember(text.data(), text.size(), false));

    Bytes audio = fixture::sampleAudio(2 << 20, 2, 5);
    fixture::TestEncoder audioEncoder;
    fixture::TestEncoder::Options audioOptions;
    audioOptions.audio = true;
    audioOptions.channels = 2;
    compare("audio mode, 2 channels", audio, audioEncoder.encode(audio, false, audioOptions));

    // The whole call as the show makes it: open, walk, unpack, CRC-32.
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_archive.rar";
    fixture::Member member;
    member.name = "data/mixed.bin";
    member.data = mixed;
    member.packed = packed;
    member.method = archive_format::kMethodStored + 3;
    fixture::ArchiveBuilder().add(member).writeTo(path);
    double callSeconds = bestSeconds(5, [&] {
        uint8_t* out = nullptr;
        uint32_t size = 0;
        if (!extractArchiveMember(&out, &size, "data/mixed.bin", path.c_str(), "")) {
            std::fprintf(stderr, "bench_archive: extraction failed\n");
            std::exit(1);
        }
        std::free(out);
    });
    std::remove(path.c_str());
    std::printf("%-28s %6.2f MiB  extractArchiveMember %7.1f MB/s (file, 1 MiB window, unpack, CRC-32)\n",
                "text + image, whole call", double(mixed.size()) / 1048576.0, mbPerSecond(mixed.size(), callSeconds));
    std::printf("summary: unpack %.1f MB/s, zlib inflate %.1f MB/s, ratio %.2f\n", main.unpack, main.zlib,
                main.unpack / main.zlib);
    return 0;
}
