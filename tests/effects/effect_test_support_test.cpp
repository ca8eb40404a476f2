// The scene tests' fixture itself: the context is the size asked for and set
// up as the driver's start-up leaves it, and the stand-in members come out of
// the archive through the show's own loaders as described.

#include <GL/gl.h>

#include <memory>

#include "image/jpeg_texture.h"
#include "image/tga_texture.h"
#include "platform/gl_extensions.h"
#include "scene/mesh.h"
#include "scene/model.h"
#include "tests/effects/effect_test_support.h"

using namespace effecttest;

namespace {

class EffectFixture : public EffectTest {};

TEST_F(EffectFixture, ContextHasTheChosenSizeAndTheDriversStartUpState)
{
    // The odd size checks that readFrame packs rows tightly: 33 pixels make 99 bytes a row, and
    // the test expects 33 * 17 * 3 = 1683 bytes in all, with no padding. The context is opened
    // twice in one test.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{64, 48}, {33, 17}}) {
        ASSERT_NO_FATAL_FAILURE(openContext(w, h));
        // GL_VIEWPORT holds x, y, width and height, so elements 2 and 3 are the frame's size.
        const std::array<float, 4> viewport = floats4(GL_VIEWPORT);
        EXPECT_EQ(viewport[2], float(w));
        EXPECT_EQ(viewport[3], float(h));
        EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
        EXPECT_NE(glext::activeTextureARB, nullptr);
        const Bytes frame = readFrame();
        EXPECT_EQ(frame.size(), size_t(w) * h * 3);
        // Start-up clears to (0, 0, 0, 0), so every one of the w * h pixels must read black.
        EXPECT_EQ(countPixels(frame, [](Rgb c) { return c == Rgb{0, 0, 0}; }), w * h);
    }
}

TEST_F(EffectFixture, FillFrameKeepsTheClearColour)
{
    ASSERT_NO_FATAL_FAILURE(openContext(16, 16));
    // A clear colour other than the start-up one, so the check below can see fillFrame put it
    // back.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    fillFrame(1, 0, 0);
    // Tolerance 0: a fill of 1.0 must come back as exactly 255.
    EXPECT_TRUE(near(pixel(3, 3), {255, 0, 0}, 0));
    EXPECT_EQ(floats4(GL_COLOR_CLEAR_VALUE), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1}));
}

TEST_F(EffectFixture, PicturesOfOneColourLoadFromTheArchiveInTheWorkingFolder)
{
    ASSERT_NO_FATAL_FAILURE(openContext(32, 32));
    ASSERT_NO_FATAL_FAILURE(useArchive({jpegMember("data/red.jpg", {200, 10, 20}),
                                        tgaMember("data/half.tga", {10, 220, 30, 128}, 8)}));
    // useArchive has moved the working folder into its temporary folder, where the archive now
    // lies.
    EXPECT_EQ(std::filesystem::current_path(), folder());
    EXPECT_TRUE(std::filesystem::exists("megadata.rar"));

    JpegTexture jpeg("data/red.jpg");
    jpeg.drawScreenQuad(32, 32, 0);
    EXPECT_TRUE(near(pixel(16, 16), {200, 10, 20})) << pixel(16, 16);

    TgaTexture tga("data/half.tga");
    EXPECT_EQ(tga.pixelFormat, unsigned(GL_RGBA));
    glColor4f(1, 1, 1, 1);
    jpeg.drawScreenQuad(32, 32, 0);
    tga.drawOverlay(32, 32, 0, 1); // adds the picture x its alpha
    // The TGA's alpha 128 scales each texel by about 0.5 before it is added: 10 gives 5, 220 gives
    // 110 and 30 gives 15, on top of the JPEG's (200, 10, 20).
    EXPECT_TRUE(near(pixel(16, 16), {200 + 5, 10 + 110, 20 + 15})) << pixel(16, 16);
}

TEST_F(EffectFixture, TgaPatternRowZeroIsDrawnAtTheTop)
{
    ASSERT_NO_FATAL_FAILURE(openContext(32, 32));
    // In an 8-pixel picture, rows 0..3 are red and rows 4..7 are blue; stretched over 32 pixels,
    // red covers the top 16 rows and blue the bottom 16.
    ASSERT_NO_FATAL_FAILURE(useArchive({tgaMember("data/top.tga", 8, [](int, int y) {
        return y < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    })}));
    TgaTexture tga("data/top.tga");
    glColor4f(1, 1, 1, 1);
    tga.drawScreenQuad(32, 32, 0);
    EXPECT_EQ(pixel(16, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(16, 29), (Rgb{0, 0, 255}));
}

TEST_F(EffectFixture, MeshesHoldTheNamedObjectsAsDescribed)
{
    ASSERT_NO_FATAL_FAILURE(useArchive(
        {threeDsMember("3ds/two.3ds", {boxObject("Box01", 2), cardObject("Card01", 0.5f)})}));
    Model model;
    model.load("3ds/two.3ds", {"Box01", "Card01"});
    Mesh* box = model.find("Box01");
    Mesh* card = model.find("Card01");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(card, nullptr);
    // boxObject with half side 2 gives 8 corners at ±2 and two triangles a side; the card of half
    // width 0.5 gives 4 corners and 4 faces.
    EXPECT_EQ(box->vertexCount, 8u);
    EXPECT_EQ(box->faceCount, 12u);
    EXPECT_EQ(box->vertices[7].x, 2);
    EXPECT_EQ(box->vertices[7].z, 2); // as described: the writer undoes the reader's negation
    EXPECT_EQ(box->vertices[0].z, -2);
    EXPECT_EQ(card->vertexCount, 4u);
    EXPECT_EQ(card->faceCount, 4u);
    EXPECT_EQ(card->vertices[2].x, 0.5f);
    EXPECT_EQ(card->texCoords[2].v, 1.0f);
}

// Culling tells the windings: head-on, a box shows its near side (two faces)
// to back-face culling and the other five sides (ten faces) to front-face
// culling; a card shows two faces either way, from either side.
TEST_F(EffectFixture, BoxIsWoundOutwardAndCardIsTwoSided)
{
    ASSERT_NO_FATAL_FAILURE(openContext(32, 32));
    ASSERT_NO_FATAL_FAILURE(useArchive({threeDsMember("3ds/m.3ds", {boxObject("Box01"), cardObject("Card01")})}));
    Model model;
    model.load("3ds/m.3ds", {"Box01", "Card01"});
    Mesh* box = model.find("Box01");
    Mesh* card = model.find("Card01");
    ASSERT_TRUE(box && card);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A narrow perspective view; the meshes are pushed to z = -6 below, well inside the range from
    // 0.1 to 100.
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    // Counts the triangles of a mesh that survive the chosen culling after a turn about the y
    // axis.
    auto drawn = [&](Mesh& mesh, GLenum cull, float turn) {
        glLoadIdentity();
        glTranslatef(0, 0, -6);
        glRotatef(turn, 0, 1, 0);
        glEnable(GL_CULL_FACE);
        glCullFace(cull);
        // Culled faces are left out of the feedback, so the number of polygons is the number that
        // would be drawn.
        const auto faces = polygons(feedback([&] {
            glBegin(GL_TRIANGLES);
            for (uint32_t f = 0; f < mesh.faceCount; ++f)
                for (uint32_t v : {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c})
                    glVertex3f(mesh.vertices[v].x, mesh.vertices[v].y, mesh.vertices[v].z);
            glEnd();
        }));
        glDisable(GL_CULL_FACE);
        return faces.size();
    };
    EXPECT_EQ(drawn(*box, GL_BACK, 0), 2u);
    EXPECT_EQ(drawn(*box, GL_FRONT, 0), 10u);
    // Turns of 150 and 200 degrees show the card's other side, and both sides still give two faces
    // under either culling.
    for (float turn : {0.0f, 30.0f, 150.0f, 200.0f})
        for (GLenum cull : {GL_BACK, GL_FRONT})
            EXPECT_EQ(drawn(*card, cull, turn), 2u) << "turn " << turn << " cull " << cull;
}

} // namespace
