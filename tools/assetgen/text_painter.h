// Lettering for the pictures: renders a line of text with FreeType into a coverage
// mask (0..1 per pixel) that a picture then colours as it likes.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<float> coverage; // rows top first

    float at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0.0f;
        return coverage[size_t(y) * width + x];
    }
};

class TextPainter {
public:
    // fontPath: a TrueType file. ok() tells whether it could be opened.
    explicit TextPainter(const std::string& fontPath);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool ok() const { return face_ != nullptr; }

    // Draws `text` (ASCII) with the given pixel height into a mask of width x height
    // pixels, centred horizontally, its baseline at `baseline` (pixels from the top).
    void draw(TextMask& mask, const std::string& text, int pixelHeight, int baseline);

    // Advance width of `text` in pixels at that height.
    int measure(const std::string& text, int pixelHeight);

    // The largest pixel height up to maxHeight at which `text` is at most maxWidth wide.
    int fitHeight(const std::string& text, int maxHeight, int maxWidth);

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
};

// The font the pictures use: DejaVu Sans Bold, from where Debian installs it.
std::string defaultFontPath();

} // namespace assetgen
