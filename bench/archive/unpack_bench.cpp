// Decode throughput of the unpacker beside zlib's inflate of the same bytes
// (compressed by zlib at level 9), in the same run, on three corpora:
//   binary    shared libraries and documentation found on this machine
//             (/usr/lib, /usr/share/doc; name order, 24 MiB at most)
//   text      generated text
//   pictures  image-like bytes and an audio-mode member
// Also the whole extraction call (file reading, unpacking, CRC-32).
//
// Prints MB/s of output (1 MB = 10^6 bytes), best of several runs, and our
// speed over zlib's as a ratio (above 1: faster than zlib).

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Serves a member's packed bytes from memory in order. It keeps only a reference, so the Bytes
// must outlive it; compare makes a new source for each unpack run, inside the lambda.
class MemorySource : public PackedSource {
public:
    explicit MemorySource(const Bytes& bytes) : bytes_(bytes) {}
    uint32_t readPackedData(uint8_t* buffer, uint32_t count) override
    {
        // Hands out whatever is left, up to count. With 10 bytes left and count 4096 it returns
        // 10, then 0 on every later call, and the unpacker reads that 0 as the end of input.
        uint32_t n = uint32_t(std::min<size_t>(count, bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    const Bytes& bytes_;
    size_t pos_ = 0;
};

// Keeps the shortest of runs timings. With runs 0 it returns the 1e9 start value.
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

// Decimal megabytes per second: 4 MiB (4194304 bytes) in 0.01 s gives 419.4 MB/s.
double mbPerSecond(size_t bytes, double seconds)
{
    return double(bytes) / 1e6 / seconds;
}

struct Figures {
    double unpack, zlib;
};

Figures compare(const char* what, const Bytes& data, const Bytes& packed)
{
    // Both are static, so one Unpacker and one kWindowSize window serve every corpus.
    // continueSolid stays false, so each member starts from fresh state rather than an earlier
    // corpus's window.
    static Unpacker unpacker;
    static Bytes window(kWindowSize);
    Bytes out(data.size());
    uint32_t delivered = 0;
    // delivered is zeroed and a new source made on each run, so every run reads the packed bytes
    // from byte 0 and the check after timing sees one run's count.
    auto unpack = [&] {
        delivered = 0;
        UnpackJob job;
        job.unpackedSize = uint32_t(data.size());
        job.wanted = true;
        job.output = out.data();
        job.delivered = &delivered;
        MemorySource source(packed);
        unpacker.unpackMember(window.data(), job, source);
    };

    // compressBound gives the worst-case size; the buffer is then cut to the size compress2
    // reports.
    uLongf zlibSize = compressBound(uLong(data.size()));
    Bytes zlibPacked(zlibSize);
    compress2(zlibPacked.data(), &zlibSize, data.data(), uLong(data.size()), 9);
    zlibPacked.resize(zlibSize);
    Bytes zlibOut(data.size());
    auto inflate = [&] {
        uLongf outSize = uLongf(zlibOut.size());
        uncompress(zlibOut.data(), &outSize, zlibPacked.data(), uLong(zlibPacked.size()));
    };

    // Turn about, so that both see the same share of a busy machine.
    double unpackSeconds = 1e9, zlibSeconds = 1e9;
    // Nine rounds alternate one unpack and one inflate, each keeping its best time, so a burst of
    // load hits both sides alike.
    for (int round = 0; round < 9; ++round) {
        unpackSeconds = std::min(unpackSeconds, bestSeconds(1, unpack));
        zlibSeconds = std::min(zlibSeconds, bestSeconds(1, inflate));
    }
    // Only the last run's output is checked, after all timing. A wrong size or wrong bytes ends
    // the program with status 1.
    if (delivered != data.size() || out != data) {
        std::fprintf(stderr, "bench_archive: %s did not unpack to its bytes\n", what);
        std::exit(1);
    }
    if (zlibOut != data) {
        std::fprintf(stderr, "bench_archive: zlib round trip failed\n");
        std::exit(1);
    }

    // Sizes print in MiB but speeds in MB; a ratio above 1 means the unpacker beat inflate.
    Figures f{mbPerSecond(data.size(), unpackSeconds), mbPerSecond(data.size(), zlibSeconds)};
    std::printf("%-28s %6.2f MiB  packed %5.1f%% (zlib-9 %5.1f%%)  unpack %7.1f MB/s  zlib inflate %7.1f MB/s  "
                "ratio %.2f\n",
                what, double(data.size()) / 1048576.0, 100.0 * double(packed.size()) / double(data.size()),
                100.0 * double(zlibPacked.size()) / double(data.size()), f.unpack, f.zlib, f.unpack / f.zlib);
    return f;
}

// Regular files under root (no links), in name order, until cap bytes are
// taken; each file at most fileCap bytes.
void appendFiles(Bytes& out, const char* root, bool (*wanted)(const std::filesystem::path&), size_t cap,
                 size_t fileCap)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    // Directories that deny permission are skipped. Any other iteration error ends the walk and
    // keeps the files found so far.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Entries whose type cannot be read give false here and are left out; typeError is not
        // looked at.
        if (it->is_regular_file(typeError) && !it->is_symlink(typeError) && wanted(it->path()))
            files.push_back(it->path());
    }
    // Sorting by path gives the same corpus order on every run over the same file tree.
    std::sort(files.begin(), files.end());
    // cap counts from the current size, so a second call appends up to cap more on top of what is
    // already there.
    const size_t limit = out.size() + cap;
    for (const fs::path& file : files) {
        if (out.size() >= limit)
            break;
        std::ifstream in(file, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each file is cut to the least of its size, fileCap and the room left. A 5 MiB library
        // with fileCap 4 MiB and 1 MiB of room keeps 1 MiB, so out never passes limit.
        bytes.resize(std::min({bytes.size(), fileCap, limit - out.size()}));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
}

bool isSharedLibrary(const std::filesystem::path& p)
{
    // Matches ".so" anywhere in the name, so versioned names such as libz.so.1 count too.
    return p.filename().string().find(".so") != std::string::npos;
}

bool anyFile(const std::filesystem::path&) { return true; }

} // namespace

int main()
{
    setDebugLogPath("/dev/null");

    // Binary-heavy: shared libraries, then documentation (much of it gzip'd).
    Bytes binary;
    appendFiles(binary, "/usr/lib/x86_64-linux-gnu", isSharedLibrary, 16u << 20, 4u << 20);
    // Documentation fills whatever is left of 24 MiB after the libraries, which are capped at 16
    // MiB, so the room left never goes below zero.
    appendFiles(binary, "/usr/share/doc", anyFile, (24u << 20) - binary.size(), 1u << 20);
    Figures binaryFigures{0, 0};
    Bytes binaryPacked;
    // When the corpus is skipped, binaryFigures stays at zero; the whole-call run and the summary
    // both test zlib > 0 and skip it.
    if (binary.size() >= (1u << 20)) {
        Rar20Encoder encoder(3);
        binaryPacked = encoder.encodeMember(binary.data(), binary.size(), false);
        binaryFigures = compare("binary: libraries + docs", binary, binaryPacked);
    } else {
        std::printf("binary: fewer than 1 MiB of libraries and docs on this machine; skipped\n");
    }

    Bytes text = fixture::sampleText(4 << 20, 77);
    Rar20Encoder textEncoder(3);
    Figures textFigures = compare("text", text, textEncoder.encodeMember(text.data(), text.size(), false));

    // 6 MiB: text and image-like bytes in stretches of 512 KiB.
    Bytes mixed;
    // Twelve 512 KiB pieces: even parts are text and odd parts image-like.
    for (uint32_t part = 0; part < 12; ++part) {
        Bytes piece = part % 2 ? fixture::sampleImage(512 * 1024, part) : fixture::sampleText(512 * 1024, part);
        mixed.insert(mixed.end(), piece.begin(), piece.end());
    }
    Rar20Encoder encoder(3);
    Bytes packed = encoder.encodeMember(mixed.data(), mixed.size(), false);
    // The label shows which mode the encoder picked for this member.
    compare(encoder.lastMemberWasAudio() ? "text + image (audio)" : "text + image (LZ)", mixed, packed);

    Bytes image = fixture::sampleImage(4 << 20, 11);
    Rar20Encoder imageEncoder(3);
    Bytes imagePacked = imageEncoder.encodeMember(image.data(), image.size(), false);
    Figures pictureFigures = compare(imageEncoder.lastMemberWasAudio() ? "pictures (audio)" : "pictures (LZ)", image,
                                     imagePacked);

    // TestEncoder with audio set forces audio mode on two channels, whatever LZ would cost.
    Bytes audio = fixture::sampleAudio(2 << 20, 2, 5);
    fixture::TestEncoder audioEncoder;
    fixture::TestEncoder::Options audioOptions;
    audioOptions.audio = true;
    audioOptions.channels = 2;
    compare("audio mode, 2 channels", audio, audioEncoder.encode(audio, false, audioOptions));

    // The whole call as the show makes it (open, walk, unpack, CRC-32),
    // beside zlib's inflate of the same bytes measured above.
    auto wholeCall = [](const char* what, const Bytes& data, const Bytes& packed, const Figures& f) {
        // Writes a one-member archive under TMPDIR, or under /tmp when TMPDIR is unset.
        std::string path =
            std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_archive.rar";
        fixture::Member member;
        member.name = "data/member.bin";
        member.data = data;
        member.packed = packed;
        member.method = archive_format::kMethodStored + 3;
        fixture::ArchiveBuilder().add(member).writeTo(path);
        // Five full extractions; each returned buffer is released with std::free, and any failure
        // ends the program with status 1.
        double seconds = bestSeconds(5, [&] {
            uint8_t* out = nullptr;
            uint32_t size = 0;
            if (!extractArchiveMember(&out, &size, "data/member.bin", path.c_str(), "")) {
                std::fprintf(stderr, "bench_archive: extraction failed\n");
                std::exit(1);
            }
            std::free(out);
        });
        std::remove(path.c_str());
        double call = mbPerSecond(data.size(), seconds);
        std::printf("%-28s %6.2f MiB  extractArchiveMember %7.1f MB/s (file, window, unpack, CRC-32)  "
                    "zlib inflate %7.1f MB/s  ratio %.2f\n",
                    what, double(data.size()) / 1048576.0, call, f.zlib, call / f.zlib);
        // The whole-call speed goes in the unpack slot, so summary prints it beside zlib's
        // inflate.
        return Figures{call, f.zlib};
    };
    Figures binaryCall{0, 0};
    if (binaryFigures.zlib > 0)
        binaryCall = wholeCall("binary, whole call", binary, binaryPacked, binaryFigures);

    auto summary = [](const char* what, const Figures& f) {
        if (f.zlib > 0)
            std::printf("summary %-20s unpack %7.1f MB/s  zlib inflate %7.1f MB/s  ratio %.2f\n", what, f.unpack,
                        f.zlib, f.unpack / f.zlib);
    };
    summary("binary", binaryFigures);
    summary("binary (whole call)", binaryCall);
    summary("text", textFigures);
    summary("pictures", pictureFigures);
    return 0;
}
