#pragma once
// The shared fixture of the scene (effect) tests.
//
// A scene loads its pictures and meshes by member name from "megadata.rar" in
// the working folder and draws into whatever GL context is current. The
// fixture gives it both, as the show does, but small:
//   - a GL context of any size (openContext), set up as the driver's start-up
//     leaves it: GL_TEXTURE_2D enabled, clear colour (0, 0, 0, 0), colour and
//     depth cleared, the extension entry points loaded;
//   - a fresh temporary folder made the working folder (useArchive), holding a
//     "megadata.rar" of stand-in members that the test chooses: pictures of
//     one colour or of any pattern, and 3DS files with the object names a
//     scene asks for. The scene reads them through the real archive reader,
//     JPEG and TGA loaders and 3DS reader;
//   - read-back of the frame (pixels), of GL state (glGet) and of what a draw
//     would rasterize (feedback).
// TearDown closes the context, puts the previous working folder back and
// removes the temporary one. Nothing here knows any particular scene.

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/scene/gl_feedback.h"
#include "tests/support/gl_test.h"
#include "tests/support/test_support.h"
#include "tests/support/three_ds_writer.h"

namespace effecttest {

using Bytes = std::vector<uint8_t>;

// One member of the stand-in archive: its name in the archive (forward
// slashes, "data/spiral_back.jpg") and its bytes.
using Member = std::pair<std::string, Bytes>;

// A colour read back or written, 0..255 a channel.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);
// Every channel within tolerance of the other's.
bool near(Rgb a, Rgb b, int tolerance = 3);

// A texel of a TGA picture.
struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};

// Pictures. A JPEG of one colour comes back within a step or two of it (the
// encoder runs at best quality without subsampling).
Member jpegMember(const std::string& name, Rgb color, int side = 16);
// A 32-bit uncompressed TGA of one colour.
Member tgaMember(const std::string& name, Rgba color, int side = 16);
// A 32-bit uncompressed TGA of any picture: pixel(x, y) with y counted from
// the top row, the row that a screen-space quad draws at the top.
Member tgaMember(const std::string& name, int side, const std::function<Rgba(int x, int y)>& pixel);

// 3DS objects for threeDsMember (tests/support/three_ds_writer.h): the
// coordinates given are the mesh's, as the reader will hold them.
using three_ds::boxObject;
using three_ds::cardObject;
// A 3DS file holding the objects in the given order.
Member threeDsMember(const std::string& name, const std::vector<Bytes>& objects);

using glfeedback::FeedbackVertex;
using glfeedback::Primitive;

class EffectTest : public test_support::GlTest {
protected:
    void TearDown() override;

    // A GL context with a frame of width x height pixels, current on this
    // thread, as the driver's start-up leaves it (see above). A fatal failure
    // when no context can be had: call it through ASSERT_NO_FATAL_FAILURE.
    void openContext(int width, int height);
    // Makes a fresh temporary folder the working folder, with "megadata.rar"
    // holding the members as stored members in the given order. Called again,
    // it replaces the archive in the same folder.
    void useArchive(const std::vector<Member>& members);
    // Empty before the first useArchive.
    std::filesystem::path folder() const { return folder_ ? folder_->path() : std::filesystem::path(); }

    // The frame as RGB, rows bottom first (GL's order), after glFinish.
    Bytes readFrame() const;
    // A pixel of a frame read back, or of the current frame, y from the top.
    Rgb pixelAt(const Bytes& frame, int x, int yFromTop) const;
    Rgb pixel(int x, int yFromTop) const { return pixelAt(readFrame(), x, yFromTop); }
    // How many pixels of the frame satisfy the predicate.
    int countPixels(const Bytes& frame, const std::function<bool(Rgb)>& predicate) const;
    // Fills the colour buffer with one colour (0..1) and puts the clear
    // colour back as it was: a frame to see what a draw adds, keeps or clears.
    static void fillFrame(float r, float g, float b);

    // GL state.
    static bool isEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }
    static float number(GLenum name);
    static std::array<float, 4> floats4(GLenum name);
    static std::array<float, 4> currentColor() { return floats4(GL_CURRENT_COLOR); }

    // What draw would rasterize (nothing is drawn). Fails the test when the
    // feedback buffer overflows.
    static std::vector<Primitive> feedback(const std::function<void()>& draw);
    // The polygons of a feedback result, in order.
    static std::vector<Primitive> polygons(const std::vector<Primitive>& primitives);

    int frameWidth = 0;  // of the open context
    int frameHeight = 0;

private:
    std::unique_ptr<test_support::TempFolder> folder_;
    std::filesystem::path previousFolder_;
};

} // namespace effecttest
