// inspect texture ARCHIVE MEMBER: loads a picture the way the show does and
// prints its size, format and a digest of the texels that reached the GPU.

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/jpeg_texture.h"
#include "image/tga_texture.h"
#include "platform/files.h"
#include "platform/offscreen_context.h"
#include "tools/inspect/sha256.h"

namespace {

// Only the text is lowercased before comparing, so "LOGO.JPG" matches ".jpg". The ending must be
// given in lowercase.
bool endsWith(const char* text, const char* ending)
{
    const size_t length = std::strlen(text), endingLength = std::strlen(ending);
    if (length < endingLength)
        return false;
    for (size_t i = 0; i < endingLength; ++i) {
        char c = text[length - endingLength + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// True when the file is a regular file that starts like an archive the reader takes.
bool archiveReadable(const char* path)
{
    // Only a regular file is opened, so a directory or device fails here.
    FILE* file = platform::openRegularFile(path);
    if (!file)
        return false;
    unsigned char marker[7];
    const size_t count = std::fread(marker, 1, sizeof marker, file);
    std::fclose(file);
    static const unsigned char kRar[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    static const unsigned char kOwn[7] = {'K', 'e', 'l', 'v', 'a', 'n', '!'};
    // A file shorter than seven bytes fails. Otherwise its first seven bytes must equal kRar or
    // kOwn.
    return count == 7 && (!std::memcmp(marker, kRar, 7) || !std::memcmp(marker, kOwn, 7));
}

} // namespace

int inspectTexture(int, char** argv)
{
    const char* archive = argv[0];
    const char* member = argv[1];
    // The format is chosen by the member's extension alone, before the archive is opened.
    const bool jpeg = endsWith(member, ".jpg") || endsWith(member, ".jpeg");
    const bool tga = endsWith(member, ".tga");
    if (!jpeg && !tga) {
        std::fprintf(stderr, "inspect texture: '%s' is neither .jpg nor .tga\n", member);
        return 2;
    }
    // The archive is checked before a GL context is made, so a bad path fails fast with status 1.
    if (!archiveReadable(archive)) {
        std::fprintf(stderr, "inspect texture: cannot read the archive '%s'\n", archive);
        return 1;
    }
    platform::OffscreenContext context;
    // The 16x16 surface only provides a current context, which the texture uploads need.
    if (!context.open(16, 16)) {
        std::fprintf(stderr, "inspect texture: no GL context\n");
        return 1;
    }

    std::unique_ptr<Texture> texture;
    // A JPEG is read back as RGB, while a TGA reports its own format.
    GLenum format = GL_RGB;
    if (jpeg) {
        texture = std::make_unique<JpegTexture>(member, archive);
    } else {
        auto image = std::make_unique<TgaTexture>(member, archive);
        format = image->pixelFormat;
        texture = std::move(image);
    }

    texture->bind();
    GLint width = 0, height = 0;
    // These query level 0 of the texture just bound. A size of zero means nothing was uploaded.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0 || (format != GL_RGB && format != GL_RGBA)) {
        texture->unbind();
        std::printf("no image\n");
        // A missing image still exits with status 0, because "no image" is a valid answer.
        return 0;
    }
    const size_t channels = format == GL_RGBA ? 4 : 3;
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * channels);
    // Packing rows to 1 byte makes the readback exactly width * height * channels, so a 3x2 RGB
    // texture takes 18 bytes and not the 24 that 4-byte rows would need.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    texture->unbind();
    std::printf("%dx%d %s %s\n", width, height, format == GL_RGBA ? "RGBA" : "RGB",
                sha256Hex(texels.data(), texels.size()).c_str());
    return 0;
}
