/*
 * Turns a Canvas into file bytes: JPEG through TurboJPEG, TGA as an 18-byte header plus reordered
 * pixels, and PNG from zlib-compressed rows in CRC-checked chunks. writeFile stores any of them.
 * Each encoder reads the canvas through bytes() with the channel count it needs. The JPEG and PNG
 * encoders return an empty vector when a library call fails.
 */
#include "tools/assetgen/image_files.h"

#include <cstdio>
#include <turbojpeg.h>
#include <zlib.h>

namespace assetgen {

std::vector<uint8_t> encodeJpeg(const Canvas& picture, int quality)
{
    std::vector<uint8_t> rgb = picture.bytes(3);
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    // With a null buffer and size 0, TurboJPEG allocates the output itself, and the buffer is
    // freed below whether or not compression succeeded.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> result;
    // 4:4:4 keeps thin coloured lines (grids, stripes) clean.
    if (tjCompress2(handle, rgb.data(), picture.width(), 0, picture.height(), TJPF_RGB, &out, &size, TJSAMP_444,
                    quality, TJFLAG_ACCURATEDCT) == 0)
        result.assign(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return result;
}

std::vector<uint8_t> encodeTga(const Canvas& picture)
{
    const int w = picture.width(), h = picture.height();
    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    // Width and height are 16-bit little-endian, so only their low 16 bits are kept.
    out[12] = uint8_t(w & 0xFF);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h & 0xFF);
    out[15] = uint8_t(h >> 8);
    out[16] = 32;
    out[17] = 0x28; // top-left origin, 8 alpha bits
    std::vector<uint8_t> rgba = picture.bytes(4);
    out.reserve(out.size() + rgba.size());
    // TGA stores each pixel as blue, green, red, alpha.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        out.push_back(rgba[i + 2]);
        out.push_back(rgba[i + 1]);
        out.push_back(rgba[i]);
        out.push_back(rgba[i + 3]);
    }
    return out;
}

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Big-endian, as PNG needs: 256 becomes 00 00 01 00.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

void pngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, uint32_t(data.size()));
    size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, which is why typeAt is taken before the
    // type is inserted.
    uLong crc = crc32(0, out.data() + typeAt, uInt(out.size() - typeAt));
    put32(out, uint32_t(crc));
}

} // namespace

std::vector<uint8_t> encodePng(const Canvas& picture, int channels)
{
    const int w = picture.width(), h = picture.height();
    const size_t row = size_t(w) * channels;
    std::vector<uint8_t> pixels = picture.bytes(channels);
    std::vector<uint8_t> raw;
    // Each row gets a leading filter byte, so an 848 x 768 RGB sheet makes 768 x 2545 = 1,954,560
    // bytes.
    raw.reserve(size_t(h) * (row + 1));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0); // filter: none
        raw.insert(raw.end(), pixels.begin() + size_t(y) * row, pixels.begin() + size_t(y + 1) * row);
    }
    // compressBound is zlib's worst case, so compress2 cannot run out of room, and packedSize then
    // holds the real length.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(w));
    put32(header, uint32_t(h));
    // 8 bits, RGB (colour type 2) or RGBA (6), deflate, no filter set, no interlace
    header.insert(header.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    pngChunk(out, "IHDR", header);
    pngChunk(out, "IDAT", packed);
    pngChunk(out, "IEND", {});
    return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, since buffered data may only fail to reach the file when it is
    // closed.
    return std::fclose(f) == 0 && ok;
}

} // namespace assetgen
