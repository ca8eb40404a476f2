// The three screen-space drawing operations on real GL: what they put in the
// frame, read back pixel by pixel, and the GL state each one leaves behind.

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "image/image_texture.h"
#include "image_test_support.h"

using namespace imagetest;

namespace {

// Signed ints, so the differences taken in near can go negative before std::abs.
struct Rgb {
    int r, g, b;
};

// Rows in the read-back frame run bottom-up at 3 bytes a pixel, so the top-based y is flipped. For
// example, yFromTop 0 at height 480 reads row 479.
Rgb pixelAt(const Bytes& frame, int width, int height, int x, int yFromTop)
{
    const uint8_t* p = &frame[(size_t(height - 1 - yFromTop) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

bool near(Rgb a, Rgb b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string str(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

Bytes solid(int side, Rgb c)
{
    Bytes rgb(size_t(side) * side * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = uint8_t(c.r);
        rgb[i + 1] = uint8_t(c.g);
        rgb[i + 2] = uint8_t(c.b);
    }
    return rgb;
}

// 64 x 64: a red border 16 texels wide around a green middle.
Bytes bordered()
{
    // Blue is already 0 from the red fill, so only red and green need changing in the middle.
    Bytes rgb = solid(64, {255, 0, 0});
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
            uint8_t* p = &rgb[(size_t(y) * 64 + x) * 3];
            p[0] = 0;
            p[1] = 255;
        }
    return rgb;
}

// 64 x 64 in four quadrants, buffer order (row 0 first): red, green / blue, yellow.
Bytes quadrants()
{
    Bytes rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Buffer row 0 holds the top pair. The upright check below expects red top-left, so
            // texture row 0 must land at the top of the window.
            const Rgb c = y < 32 ? (x < 32 ? Rgb{255, 0, 0} : Rgb{0, 255, 0})
                                 : (x < 32 ? Rgb{0, 0, 255} : Rgb{255, 255, 0});
            uint8_t* p = &rgb[(size_t(y) * 64 + x) * 3];
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
        }
    return rgb;
}

class ScreenDrawing : public GlTest {
protected:
    Bytes frame() { return readFrame(kWidth, kHeight); }
    Rgb at(const Bytes& f, int x, int yFromTop) { return pixelAt(f, kWidth, kHeight, x, yFromTop); }

    // Counts pixels of the frame that differ from c by more than the tolerance.
    int countOther(const Bytes& f, Rgb c, int tolerance = 2)
    {
        // Scans every pixel of the kWidth x kHeight frame.
        int other = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                other += !near(at(f, x, y), c, tolerance);
        return other;
    }
};

TEST_F(ScreenDrawing, ScreenQuadAtDepthZeroFillsTheWindowUprightAndTintedByTheCurrentColour)
{
    ImageTexture white;
    white.uploadRgb(solid(4, {255, 255, 255}).data(), 4, 4);
    white.drawScreenQuad(kWidth, kHeight, 0);
    // Aspect 640 / 480 is 1 in integer division: a 1.333 aspect would leave
    // black columns at both sides.
    EXPECT_EQ(countOther(frame(), {255, 255, 255}), 0);

    ImageTexture quads;
    quads.uploadRgb(quadrants().data(), 64, 64);
    // Each probe sits at the centre of one window quarter (x 160 or 480, y 120 or 360), well away
    // from the quadrant seams where filtering blends colours.
    quads.drawScreenQuad(kWidth, kHeight, 0);
    const Bytes f = frame();
    EXPECT_TRUE(near(at(f, 160, 120), {255, 0, 0})) << "top left " << str(at(f, 160, 120));
    EXPECT_TRUE(near(at(f, 480, 120), {0, 255, 0})) << "top right " << str(at(f, 480, 120));
    EXPECT_TRUE(near(at(f, 160, 360), {0, 0, 255})) << "bottom left " << str(at(f, 160, 360));
    EXPECT_TRUE(near(at(f, 480, 360), {255, 255, 0})) << "bottom right " << str(at(f, 480, 360));

    // The current colour multiplies the texels: 0.5 * 255 = 127.5, expected as 128, with green 255
    // and blue 0.
    glColor4f(0.5f, 1, 0, 1);
    white.drawScreenQuad(kWidth, kHeight, 0);
    EXPECT_EQ(countOther(frame(), {128, 255, 0}), 0);
}

TEST_F(ScreenDrawing, PositiveDepthOverflowsTheWindowNegativeDepthShrinksTowardsTheCentre)
{
    ImageTexture texture;
    texture.uploadRgb(bordered().data(), 64, 64);

    texture.drawScreenQuad(kWidth, kHeight, 0);
    Bytes f = frame();
    // The border is 16 of 64 texels, a quarter of the width, which is 160 of 640 pixels. So x 40
    // lies in the red and x 320 in the green.
    EXPECT_TRUE(near(at(f, 40, 240), {255, 0, 0})) << str(at(f, 40, 240));
    EXPECT_TRUE(near(at(f, 320, 240), {0, 255, 0})) << str(at(f, 320, 240));

    // Half a unit from the eye: twice the window's size, so only the middle
    // half of the picture shows, and every pixel is covered.
    glClear(GL_COLOR_BUFFER_BIT);
    texture.drawScreenQuad(kWidth, kHeight, 0.5f);
    f = frame();
    // Only texels 16..48 fill the window now, which is exactly the green middle, so even x 40 and
    // y 30 are green.
    EXPECT_TRUE(near(at(f, 40, 240), {0, 255, 0})) << str(at(f, 40, 240));
    EXPECT_TRUE(near(at(f, 320, 30), {0, 255, 0})) << str(at(f, 320, 30));
    int black = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            black += near(at(f, x, y), {0, 0, 0}, 0);
    EXPECT_EQ(black, 0);

    // Two units from the eye: half the window's size, centred (x 160..480, y 120..360).
    glClear(GL_COLOR_BUFFER_BIT);
    texture.drawScreenQuad(kWidth, kHeight, -1);
    f = frame();
    EXPECT_TRUE(near(at(f, 100, 240), {0, 0, 0}, 0)) << str(at(f, 100, 240));
    EXPECT_TRUE(near(at(f, 320, 100), {0, 0, 0}, 0)) << str(at(f, 320, 100));
    // The quad spans x 160..480, 320 pixels wide, and its border is a quarter of that, 80 pixels.
    // So x 170 is in the red and x 320 in the green.
    EXPECT_TRUE(near(at(f, 170, 240), {255, 0, 0})) << str(at(f, 170, 240));
    EXPECT_TRUE(near(at(f, 320, 240), {0, 255, 0})) << str(at(f, 320, 240));
    // (470, 350) is just inside the bottom-right corner of the quad, and (490, 370) is just
    // outside it.
    EXPECT_TRUE(near(at(f, 470, 350), {255, 0, 0})) << str(at(f, 470, 350));
    EXPECT_TRUE(near(at(f, 490, 370), {0, 0, 0}, 0)) << str(at(f, 490, 370));
}

TEST_F(ScreenDrawing, QuadAtIsATwoByTwoSquareCentredOnItsPoint)
{
    ImageTexture white;
    white.uploadRgb(solid(4, {255, 255, 255}).data(), 4, 4);
    // Two units away the 90-degree view spans -2..2 both ways, so the square
    // over x 0..2, y -1..1 covers pixels x 320..640, y 120..360.
    white.drawQuadAt(1, 0, -2, kWidth, kHeight);
    const Bytes f = frame();
    struct Probe {
        int x, y;
        bool covered;
    };
    // Probes 10 pixels inside and outside each edge of x 320..640, y 120..360, plus one point well
    // to the left.
    const Probe probes[] = {
        {330, 240, true}, {630, 240, true}, {480, 130, true}, {480, 350, true},
        {310, 240, false}, {480, 110, false}, {480, 370, false}, {160, 240, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(near(at(f, p.x, p.y), {255, 255, 255}), p.covered) << p.x << "," << p.y << " " << str(at(f, p.x, p.y));
    int covered = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            covered += !near(at(f, x, y), {0, 0, 0}, 0);
    // The quad should cover 320 * 240 = 76800 pixels. The slack of 2 * (320 + 240) = 1120 allows
    // about one pixel of rasterisation error along each edge.
    EXPECT_NEAR(covered, 320 * 240, 2 * (320 + 240));
}

TEST_F(ScreenDrawing, OverlayAddsTheImageScaledByAlphaOntoTheFrame)
{
    struct Case {
        const char* what;
        Rgb frameBefore;
        Rgb image;
        float alpha;
        Rgb expected;
    };
    // Expected colour is frame + alpha * image, clamped to 255. For example, 50 + 0.5 * 150 = 125
    // and 200 + 100 = 300, which clamps to 255.
    const Case cases[] = {
        {"alpha 0 leaves the frame", {51, 102, 153}, {100, 150, 200}, 0.0f, {51, 102, 153}},
        {"alpha 1 over black shows the image", {0, 0, 0}, {100, 150, 200}, 1.0f, {100, 150, 200}},
        {"alpha 0.5 adds half the image", {50, 50, 50}, {100, 150, 200}, 0.5f, {100, 125, 150}},
        {"the sum saturates", {200, 200, 200}, {100, 150, 200}, 1.0f, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        ImageTexture texture;
        texture.uploadRgb(solid(8, c.image).data(), 8, 8);
        // Clearing to frameBefore gives the overlay a known frame to add onto.
        glClearColor(c.frameBefore.r / 255.0f, c.frameBefore.g / 255.0f, c.frameBefore.b / 255.0f, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        texture.drawOverlay(kWidth, kHeight, 0, c.alpha);
        const Bytes f = frame();
        EXPECT_EQ(countOther(f, c.expected), 0) << c.what << ": centre " << str(at(f, 320, 240));
    }
}

// What a caller finds after each drawing call, whatever it had set before.
TEST_F(ScreenDrawing, EachCallLeavesTheStateItsCallersRelyOn)
{
    enum Call { ScreenQuad, QuadAt, Overlay };
    struct Size {
        int width, height, aspect;
    };
    // Integer aspect: 1 for 640 x 480 (not 1.333), 2 for 1280 x 480, and 1
    // for a window higher than wide (the quotient 0 is no projection).
    const Size sizes[] = {{640, 480, 1}, {800, 600, 1}, {1920, 1080, 1}, {1280, 480, 2}, {480, 640, 1}};
    ImageTexture texture;
    texture.uploadRgb(solid(4, {255, 255, 255}).data(), 4, 4);
    ImageTexture other;
    other.uploadRgb(solid(4, {0, 0, 0}).data(), 4, 4);

    for (Call call : {ScreenQuad, QuadAt, Overlay}) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(testing::Message() << "call " << call << ", " << size.width << " x " << size.height);
            // Whatever an earlier draw may have left.
            glViewport(5, 6, 7, 8);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-3, 3, -3, 3, -3, 3);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glTranslatef(4, 5, 6);
            glRotatef(30, 0, 1, 0);
            glMatrixMode(GL_TEXTURE);
            glBindTexture(GL_TEXTURE_2D, other.name);
            glColor4f(0.25f, 0.5f, 0.75f, 1);
            glBlendFunc(GL_ONE, GL_ZERO);
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_LIGHTING);

            switch (call) {
            case ScreenQuad: texture.drawScreenQuad(size.width, size.height, 0); break;
            case QuadAt: texture.drawQuadAt(0.5f, 0.5f, -3, size.width, size.height); break;
            case Overlay: texture.drawOverlay(size.width, size.height, 0, 0.375f); break;
            }

            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            // The viewport must cover the full size passed in, starting at 0, 0.
            EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
                      (std::array<GLint, 4>{0, 0, size.width, size.height}));

            // gluPerspective(90, aspect, 0.1f, 10): cot 45 = 1.
            const double zNear = double(0.1f), zFar = 10;
            // Expected perspective matrix in column-major order. With zNear 0.1 and zFar 10,
            // element 10 is 10.1 / -9.9 ≈ -1.0202 and element 14 is 2 / -9.9 ≈ -0.2020. zNear goes
            // through float first so it matches a float argument.
            double expected[16] = {};
            expected[0] = 1.0 / size.aspect;
            expected[5] = 1;
            expected[10] = (zFar + zNear) / (zNear - zFar);
            expected[11] = -1;
            expected[14] = 2 * zFar * zNear / (zNear - zFar);
            GLdouble projection[16], modelview[16];
            glGetDoublev(GL_PROJECTION_MATRIX, projection);
            glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
            for (int i = 0; i < 16; ++i) {
                EXPECT_NEAR(projection[i], expected[i], 1e-6) << "projection element " << i;
                // Indices 0, 5, 10 and 15 are the diagonal, so i % 5 == 0 tests for the identity
                // matrix.
                EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0) << "model-view element " << i;
            }
            // Each variable starts at a value the checks reject, so a query that writes nothing
            // makes the check fail.
            GLint mode = 0, bound = -1, depthTest = 0, lighting = 1, texturing = 0;
            glGetIntegerv(GL_MATRIX_MODE, &mode);
            EXPECT_EQ(mode, GL_MODELVIEW);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            EXPECT_EQ(bound, 0);
            GLfloat envMode = 0;
            glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
            EXPECT_EQ(envMode, GLfloat(GL_MODULATE));
            glGetIntegerv(GL_DEPTH_TEST, &depthTest);
            glGetIntegerv(GL_LIGHTING, &lighting);
            glGetIntegerv(GL_TEXTURE_2D, &texturing);
            EXPECT_TRUE(depthTest) << "depth testing is the caller's";
            EXPECT_FALSE(lighting);
            EXPECT_TRUE(texturing);

            GLfloat colour[4];
            glGetFloatv(GL_CURRENT_COLOR, colour);
            GLint source = 0, destination = 0;
            glGetIntegerv(GL_BLEND_SRC, &source);
            glGetIntegerv(GL_BLEND_DST, &destination);
            // Only the overlay changes colour and blend factors: it leaves white with the
            // overlay's alpha and a SRC_ALPHA/ONE blend, yet leaves blending off. The other calls
            // keep the caller's colour and factors.
            if (call == Overlay) {
                EXPECT_EQ((std::array<GLfloat, 4>{colour[0], colour[1], colour[2], colour[3]}),
                          (std::array<GLfloat, 4>{1, 1, 1, 0.375f}));
                EXPECT_EQ(source, GL_SRC_ALPHA);
                EXPECT_EQ(destination, GL_ONE);
                EXPECT_FALSE(glIsEnabled(GL_BLEND));
            } else {
                EXPECT_EQ((std::array<GLfloat, 4>{colour[0], colour[1], colour[2], colour[3]}),
                          (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1}));
                EXPECT_EQ(source, GL_ONE);
                EXPECT_EQ(destination, GL_ZERO);
            }
            glDisable(GL_DEPTH_TEST);
            // This one error check covers the setup, the draw and every query of the iteration.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
}

TEST_F(ScreenDrawing, QuadsAreDepthTestedWhenTheCallerHasDepthTestingOn)
{
    ImageTexture white;
    white.uploadRgb(solid(4, {255, 255, 255}).data(), 4, 4);
    ImageTexture red;
    red.uploadRgb(solid(4, {255, 0, 0}).data(), 4, 4);
    // With GL_LESS the white quad at depth 0 is nearer than the red one at -1, so every red
    // fragment fails the test where the two overlap.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    white.drawScreenQuad(kWidth, kHeight, 0);
    // Farther away: hidden behind the white square where they overlap.
    red.drawScreenQuad(kWidth, kHeight, -1);
    // The red quad covers only the centre half, all of it over white, so the whole frame must stay
    // white.
    EXPECT_EQ(countOther(frame(), {255, 255, 255}), 0);
}

} // namespace
