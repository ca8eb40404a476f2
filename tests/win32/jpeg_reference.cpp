// jpeg_reference (Linux): the fixtures and the expected pixels for the
// Windows JPEG decoder's test.
//
//   jpeg_reference OUTDIR [JPEG...]
//
// Writes into OUTDIR a few JPEGs made here with libjpeg in the layouts worth
// covering (greyscale, progressive, restart intervals, an odd size with
// chroma subsampling, CMYK), copies each JPEG named on the command line, and
// decodes every one of them with the Linux backend (TurboJPEG) into
// NAME.pixels. OUTDIR/reference.txt lists "NAME WIDTH HEIGHT CHANNELS", one
// line per image. The Windows test compares its own decode with these.

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/jpeg.h"

namespace fs = std::filesystem;

namespace {

struct Made {
    const char* name;
    int width, height, components;
    J_COLOR_SPACE space;
    bool progressive;
    int restartRows; // 0: no restart markers
    int quality;
};

// Smooth colour gradients under a sharp grey checkerboard: edges in
// brightness for the transform, colour that changes slowly, as in photographs.
// Decoders upsample subsampled colour in different ways (by interpolation, or
// by a scaled transform), and only at sharp colour edges do those differ by
// more than a few levels.
uint8_t sample(int x, int y, int c, int width, int height)
{
    const int checker = ((x / 8) ^ (y / 8)) & 1 ? 50 : 0;
    const int gradient[] = {x * 180 / width, y * 180 / height, (x + y) * 90 / (width + height)};
    return static_cast<uint8_t>(20 + checker + gradient[c % 3]);
}

bool writeJpeg(const fs::path& path, const Made& made)
{
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(made.width);
    cinfo.image_height = static_cast<JDIMENSION>(made.height);
    cinfo.input_components = made.components;
    cinfo.in_color_space = made.space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, made.quality, TRUE);
    if (made.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = made.restartRows;
    if (made.space == JCS_CMYK)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(made.width) * made.components);
    for (int y = 0; y < made.height; ++y) {
        for (int x = 0; x < made.width; ++x)
            for (int c = 0; c < made.components; ++c)
                row[static_cast<size_t>(x) * made.components + c] = sample(x, y, c, made.width, made.height);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: jpeg_reference OUTDIR [JPEG...]\n"
                             "makes the Windows JPEG test's fixtures and their TurboJPEG decodes in OUTDIR\n");
        return argc < 2 ? 2 : 0;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);

    const Made made[] = {
        {"grey.jpg", 64, 48, 1, JCS_GRAYSCALE, false, 0, 90},
        {"progressive.jpg", 128, 96, 3, JCS_RGB, true, 0, 85},
        {"restarts.jpg", 80, 80, 3, JCS_RGB, false, 1, 90},
        {"odd_size.jpg", 37, 23, 3, JCS_RGB, false, 0, 75},
        {"cmyk.jpg", 32, 32, 4, JCS_CMYK, false, 0, 90},
    };
    std::vector<std::string> names;
    for (const Made& m : made) {
        if (!writeJpeg(out / m.name, m)) {
            std::fprintf(stderr, "jpeg_reference: cannot write %s\n", m.name);
            return 1;
        }
        names.push_back(m.name);
    }
    for (int i = 2; i < argc; ++i) {
        const fs::path from = argv[i];
        std::error_code ec;
        fs::copy_file(from, out / from.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "jpeg_reference: cannot copy %s\n", argv[i]);
            return 1;
        }
        names.push_back(from.filename().string());
    }

    std::ofstream list(out / "reference.txt");
    for (const std::string& name : names) {
        std::vector<uint8_t> bytes;
        std::string reason;
        platform::JpegInfo info;
        if (!platform::readWholeFile((out / name).string().c_str(), bytes, reason) ||
            !platform::readJpegInfo(bytes.data(), bytes.size(), info)) {
            std::fprintf(stderr, "jpeg_reference: %s does not read\n", name.c_str());
            return 1;
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(info.width) * info.height * info.channels);
        if (!platform::decodeJpeg(bytes.data(), bytes.size(), info, pixels.data())) {
            std::fprintf(stderr, "jpeg_reference: %s does not decode\n", name.c_str());
            return 1;
        }
        std::ofstream((out / (name + ".pixels")).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        list << name << ' ' << info.width << ' ' << info.height << ' ' << info.channels << '\n';
    }
    std::printf("jpeg_reference: %zu images in %s\n", names.size(), out.string().c_str());
    return list ? 0 : 1;
}
