/*
 * Writes and reads PNG files through stb_image as packed 8-bit RGB, three bytes per pixel with
 * rows top first.
 */
#include "tools/capture/png_file.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

bool writePng(const std::string& path, const uint8_t* rgb, int width, int height)
{
    // The stride is width * 3, so rows carry no padding.
    return stbi_write_png(path.c_str(), width, height, 3, rgb, width * 3) != 0;
}

bool readPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height)
{
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (!pixels)
        return false;
    // With 3 channels requested, stb converts any file to RGB, so a 4x2 image gives 24 bytes.
    rgb.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    stbi_image_free(pixels);
    return true;
}
