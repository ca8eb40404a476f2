/*
 * Helpers for the effect tests: they build archive members (JPEG, TGA, 3DS) from solid colours or
 * per-pixel functions and write them as the data archive in a temporary working folder. They also
 * open a GL context set up as the driver starts, and read back, inspect and fill the frame. The
 * first useArchive call moves into the folder; TearDown runs the base teardown, then moves back
 * and drops the folder. readFrame keeps the bottom-first row order of glReadPixels, and pixelAt
 * flips y so callers count rows from the top.
 */
#include "tests/effects/effect_test_support.h"


#include <cstdlib>
#include <fstream>
#include <system_error>

#include "image/data_archive.h"
#include "platform/gl_extensions.h"
#include "tests/image/image_test_support.h"
#include "tests/support/three_ds_writer.h"
#include "tests/support/test_support.h"

namespace effecttest {

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool near(Rgb a, Rgb b, int tolerance)
{
    // Each channel must be within tolerance on its own; a difference of exactly the tolerance
    // still counts as near.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

Member jpegMember(const std::string& name, Rgb color, int side)
{
    // side * side packed RGB pixels of one colour; a side of zero gives an empty pixel buffer.
    Bytes rgb(size_t(side) * side * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = uint8_t(color.r);
        rgb[i + 1] = uint8_t(color.g);
        rgb[i + 2] = uint8_t(color.b);
    }
    return {name, imagetest::makeJpeg(rgb, side, side)};
}

Member tgaMember(const std::string& name, Rgba color, int side)
{
    return tgaMember(name, side, [color](int, int) { return color; });
}

Member tgaMember(const std::string& name, int side, const std::function<Rgba(int x, int y)>& pixel)
{
    // The file's rows go up as they are: its first row is drawn at the top.
    Bytes bgra;
    bgra.reserve(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgba c = pixel(x, y);
            // The TGA pixels are stored blue, green, red, alpha, so each colour is reordered.
            bgra.insert(bgra.end(), {c.b, c.g, c.r, c.a});
        }
    return {name, imagetest::makeTga(side, side, 32, bgra)};
}

Member threeDsMember(const std::string& name, const std::vector<Bytes>& objects) { return {name, three_ds::file(objects)}; }

void EffectTest::TearDown()
{
    test_support::GlTest::TearDown();
    // previousFolder_ is only set by the first useArchive call; clearing it makes a repeated
    // TearDown do nothing, and a failed move back is ignored.
    if (!previousFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(previousFolder_, ignored);
        previousFolder_.clear();
    }
    folder_.reset();
}

void EffectTest::openContext(int width, int height)
{
    ASSERT_NO_FATAL_FAILURE(test_support::GlTest::openContext(width, height));
    frameWidth = width;
    frameHeight = height;
    // The driver's start-up: texturing on, a black cleared frame, then the
    // extension check (the two-unit pass needs glActiveTextureARB).
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_TRUE(loadGlExtensions()) << "multitexture entry points missing";
}

void EffectTest::useArchive(const std::vector<Member>& members)
{
    // Only the first call makes the folder and moves into it; later calls overwrite the same
    // archive file, truncated each time.
    if (!folder_) {
        folder_ = std::make_unique<test_support::TempFolder>();
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_->path());
    }
    const Bytes archive = test_support::buildStoredArchive(members);
    const std::filesystem::path path = *folder_ / kDataArchivePath;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

Bytes EffectTest::readFrame() const
{
    glFinish();
    Bytes frame(size_t(frameWidth) * frameHeight * 3);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    // Alignment 1 packs rows with no padding, so a 63-pixel row is 189 bytes, not 192. The old
    // value is put back so the effects see the pack state unchanged.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    return frame;
}

Rgb EffectTest::pixelAt(const Bytes& frame, int x, int yFromTop) const
{
    // With frameHeight 48, yFromTop 0 reads stored row 47, the top of the picture.
    const uint8_t* p = &frame[(size_t(frameHeight - 1 - yFromTop) * frameWidth + x) * 3];
    return {p[0], p[1], p[2]};
}

int EffectTest::countPixels(const Bytes& frame, const std::function<bool(Rgb)>& predicate) const
{
    int count = 0;
    // The i + 2 bound skips any trailing partial pixel.
    for (size_t i = 0; i + 2 < frame.size(); i += 3)
        if (predicate({frame[i], frame[i + 1], frame[i + 2]}))
            ++count;
    return count;
}

void EffectTest::fillFrame(float r, float g, float b)
{
    // The clear colour is restored so the effect's own clears are not changed by the fill.
    const std::array<float, 4> previous = floats4(GL_COLOR_CLEAR_VALUE);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

float EffectTest::number(GLenum name)
{
    GLfloat value = 0;
    glGetFloatv(name, &value);
    return value;
}

std::array<float, 4> EffectTest::floats4(GLenum name)
{
    std::array<float, 4> values{};
    glGetFloatv(name, values.data());
    return values;
}

std::vector<Primitive> EffectTest::feedback(const std::function<void()>& draw)
{
    GLint count = 0;
    std::vector<Primitive> out = glfeedback::capture(draw, &count);
    // A negative count is reported as a feedback buffer overflow; the primitives captured are
    // still returned.
    EXPECT_GE(count, 0) << "feedback buffer overflow";
    return out;
}

std::vector<Primitive> EffectTest::polygons(const std::vector<Primitive>& primitives)
{
    std::vector<Primitive> out;
    // Only polygon tokens are kept, so the tests count triangles alone.
    for (const Primitive& p : primitives)
        if (p.token == GL_POLYGON_TOKEN)
            out.push_back(p);
    return out;
}

} // namespace effecttest
