// assetgen: makes all of the show's data from code.
//
//   assetgen make OUTDIR       pictures and meshes under OUTDIR/tree (the archive's
//                              members), OUTDIR/musik.mp3, OUTDIR/musik.xm and
//                              OUTDIR/contact_sheet.png; prints the music's levels
//   assetgen compare ARCHIVE TREE
//                              prints the archive's size beside zlib level 9 of the tree
//   assetgen icon SIZE OUT.png the desktop icon, SIZE x SIZE pixels with alpha
//
// The same bytes come out on every run: nothing depends on the clock or on random state.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/files.h"
#include "tools/assetgen/contact_sheet.h"
#include "tools/assetgen/icon.h"
#include "tools/assetgen/image_files.h"
#include "tools/assetgen/meshes.h"
#include "tools/assetgen/music_files.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/song.h"
#include "tools/assetgen/synth.h"
#include "tools/assetgen/text_painter.h"
#include "tools/common/tool_verbs.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// Quality given to encodeJpeg for every picture whose tga flag is unset.
constexpr int kJpegQuality = 90;

// Writes bytes to root/member after creating its parent directories; an empty byte vector is
// reported and treated as a failed write, just like a failed writeFile.
bool writeMember(const fs::path& root, const std::string& member, const std::vector<uint8_t>& bytes)
{
    const fs::path path = root / member;
    std::error_code ec;
    // The error code is ignored here, so a directory that could not be made is left for the write
    // below to report.
    fs::create_directories(path.parent_path(), ec);
    if (bytes.empty() || !writeFile(path.string(), bytes)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Reads the verb's two arguments from argv[0] and argv[1]. It sizes the archive, then compresses
// every regular file under the tree at level 9, once file by file and once as a single
// concatenated stream. Each size is printed as a percentage of the raw total.
int compareWithZlib(int, char** argv)
{
    const fs::path archive = argv[0];
    const fs::path tree = argv[1];
    std::error_code ec;
    const auto archiveSize = fs::file_size(archive, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", archive.string().c_str());
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(tree, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Directory iteration order is unspecified, so sorting fixes the order in which files are
    // concatenated and keeps the one-stream figure the same from run to run.
    std::sort(files.begin(), files.end());
    // ec is checked after the loop, so a tree that cannot be walked and a tree with no files get
    // the same message.
    if (ec || files.empty()) {
        std::fprintf(stderr, "assetgen: no files under %s\n", tree.string().c_str());
        return 1;
    }
    // Each file on its own, and all of them as one stream (as a solid archive sees them).
    size_t raw = 0, separate = 0;
    std::vector<uint8_t> all;
    for (const fs::path& f : files) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!platform::readWholeFile(f.string().c_str(), bytes, reason)) {
            std::fprintf(stderr, "assetgen: cannot read %s: %s\n", f.string().c_str(), reason.c_str());
            return 1;
        }
        raw += bytes.size();
        // compressBound gives the worst-case output size; compress2 then lowers size to the bytes
        // it actually wrote, and that is what gets summed.
        uLongf size = compressBound(uLong(bytes.size()));
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9);
        separate += size;
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    uLongf solid = compressBound(uLong(all.size()));
    std::vector<uint8_t> out(solid);
    compress2(out.data(), &solid, all.data(), uLong(all.size()), 9);
    std::printf("data: %zu files, %zu bytes\n", files.size(), raw);
    std::printf("  %-28s %9llu bytes (%.1f%%)\n", archive.filename().string().c_str(),
                (unsigned long long)archiveSize, 100.0 * double(archiveSize) / double(raw));
    std::printf("  %-28s %9zu bytes (%.1f%%)\n", "zlib -9, file by file", separate, 100.0 * double(separate) / double(raw));
    std::printf("  %-28s %9lu bytes (%.1f%%)\n", "zlib -9, one stream", (unsigned long)solid, 100.0 * double(solid) / double(raw));
    return 0;
}

// Uses the steady clock only for the timing lines; no elapsed time reaches the written data.
double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Clears OUTDIR/tree, opens the font, and writes pictures, the contact sheet, meshes and music in
// that order, timing each stage. The first failed write returns 1 and leaves the members already
// written in place.
int makeData(int, char** argv)
{
    const fs::path out = argv[0];
    const fs::path tree = out / "tree";
    std::error_code ec;
    fs::remove_all(tree, ec); // no stale members in the archive
    // An error_code call clears ec when it succeeds, so the check below sees only whether
    // create_directories failed.
    fs::create_directories(tree, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot create %s\n", tree.string().c_str());
        return 1;
    }

    // The pictures and the contact sheet both draw text with this painter, so nothing is written
    // without the font.
    TextPainter text(defaultFontPath());
    if (!text.ok()) {
        std::fprintf(stderr, "assetgen: cannot open the font %s\n", defaultFontPath().c_str());
        return 1;
    }

    auto started = std::chrono::steady_clock::now();
    std::vector<Picture> pictures = drawPictures(text);
    for (const Picture& p : pictures)
        if (!writeMember(tree, p.member, p.tga ? encodeTga(p.canvas) : encodeJpeg(p.canvas, kJpegQuality)))
            return 1;
    // The sheet goes to OUTDIR itself rather than the tree, so it is not an archive member.
    if (!writeMember(out, "contact_sheet.png", encodePng(contactSheet(pictures, text))))
        return 1;
    std::printf("pictures: %zu in %.2f s\n", pictures.size(), secondsSince(started));

    started = std::chrono::steady_clock::now();
    size_t faces = 0;
    const std::vector<MeshFile> meshes = buildMeshes();
    for (const MeshFile& m : meshes) {
        if (!writeMember(tree, m.member, encode3ds(m)))
            return 1;
        for (const MeshObject& o : m.objects)
            faces += o.faces.size() / 3;
    }
    std::printf("meshes: %zu files, %zu triangles in %.2f s\n", meshes.size(), faces, secondsSince(started));

    started = std::chrono::steady_clock::now();
    const Song song = composeSong();
    const Rendering music = renderSong(song);
    std::printf("music: %zu notes, %zu jolts, rendered in %.2f s\n", song.notes.size(), song.jolts.size(),
                secondsSince(started));
    std::printf("music: peak %.2f dBFS, loudness %.1f dBFS RMS, 2 s windows from 17 to 157 s between %.1f and %.1f dBFS\n",
                20.0 * std::log10(music.peak), music.rmsDb, music.minWindowDb, music.maxWindowDb);
    started = std::chrono::steady_clock::now();
    // The MP3 comes from the rendered samples, and the XM comes from the composed song itself.
    if (!writeMember(out, "musik.mp3", encodeMp3(music)))
        return 1;
    if (!writeMember(out, "musik.xm", encodeXm(song)))
        return 1;
    std::printf("music: encoded in %.2f s\n", secondsSince(started));
    return 0;
}

// The README's copy of the contact sheet: drawn as `make` draws it, at half size.
int writeDocsSheet(int, char** argv)
{
    // Redraws every picture rather than reading files from a previous make, so it needs no OUTDIR.
    TextPainter text(defaultFontPath());
    if (!text.ok()) {
        std::fprintf(stderr, "assetgen: cannot open the font %s\n", defaultFontPath().c_str());
        return 1;
    }
    const Canvas sheet = contactSheet(drawPictures(text), text);
    const std::vector<uint8_t> half = halfSizeRgb(sheet.bytes(3), sheet.width(), sheet.height());
    // b / 255 comes back as b when the canvas is encoded: the PNG holds these bytes.
    Canvas small(sheet.width() / 2, sheet.height() / 2);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            // Row-major 3-byte pixels: pixel (2, 1) in a 500-wide image starts at (500 + 2) * 3 =
            // 1506.
            const uint8_t* p = &half[(size_t(y) * small.width() + x) * 3];
            small.at(x, y) = rgb(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
        }
    if (!writeFile(argv[0], encodePng(small))) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", argv[0]);
        return 1;
    }
    std::printf("contact sheet: %dx%d -> %s\n", small.width(), small.height(), argv[0]);
    return 0;
}

// Validates SIZE and then writes a SIZE x SIZE RGBA PNG. It returns 2 for a bad size and 1 for a
// failed write.
int writeIcon(int, char** argv)
{
    char* end = nullptr;
    const long size = std::strtol(argv[0], &end, 10);
    // A nonzero *end rejects trailing text such as "64px". An empty argument parses as 0 and fails
    // the range test.
    if (*end || size < 16 || size > 1024) {
        std::fprintf(stderr, "assetgen: the icon's size must be 16 to 1024 pixels, not %s\n", argv[0]);
        return 2;
    }
    // The 4 keeps the alpha channel in the PNG.
    if (!writeFile(argv[1], encodePng(drawIcon(int(size)), 4))) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// In each entry, the last two numbers match how many argv entries its handler reads: one for make
// and sheet, two for compare and icon.
const ToolVerb kVerbs[] = {
    {"make", "OUTDIR", "pictures and meshes under OUTDIR/tree, musik.mp3, musik.xm and contact_sheet.png in OUTDIR",
     makeData, false, 1, 1},
    {"compare", "ARCHIVE TREE", "the archive's size beside zlib level 9 of the files under TREE", compareWithZlib, false,
     2, 2},
    {"sheet", "OUT.png", "the contact sheet at half size, for the README", writeDocsSheet, false, 1, 1},
    {"icon", "SIZE OUT.png", "the desktop icon, SIZE x SIZE pixels with alpha", writeIcon, false, 2, 2},
};

} // namespace

int main(int argc, char** argv)
{
    // Hands the verb table to runToolVerb and returns its result as the exit status.
    return runToolVerb("assetgen", kVerbs, argc, argv);
}
