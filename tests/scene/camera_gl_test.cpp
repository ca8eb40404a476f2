// Camera::begin and Camera::end on real Mesa: viewport, projection, look-at,
// the modelview stack, and fog and depth testing switched only when on.

#include <cmath>

#include "scene/camera.h"
#include "tests/scene/gl_fixture.h"

namespace {

using CameraGl = GlTest;

std::array<float, 16> matrix(GLenum which)
{
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

Camera showCamera()
{
    Camera camera;
    camera.setViewport(640, 480);
    camera.setFov(45);
    camera.setFar(2500);
    camera.setLookAt(0, 0, -75, 0, 0, 0, 0, 1, 0);
    return camera;
}

TEST_F(CameraGl, ViewportAndPerspectiveFromTheStoredValues)
{
    Camera camera = showCamera();
    camera.begin();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    const auto p = matrix(GL_PROJECTION_MATRIX);
    const double f = 1 / std::tan(22.5 * M_PI / 180); // field of view 45 degrees
    EXPECT_NEAR(p[5], f, 1e-5);
    EXPECT_NEAR(p[5] / p[0], 640.0 / 480.0, 1e-5); // aspect width / height
    // near 0.1, far 2500
    EXPECT_NEAR(p[10], -(2500 + 0.1) / (2500 - 0.1), 1e-5);
    EXPECT_NEAR(p[14], -2 * 2500 * 0.1 / (2500 - 0.1), 1e-5);
    camera.end();

    Camera odd = showCamera();
    odd.setViewport(639.9f, 480.5f); // truncated, not rounded
    odd.begin();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 639);
    EXPECT_EQ(viewport[3], 480);
    odd.end();
}

TEST_F(CameraGl, BeginPushesTwoAroundTheViewAndEndPopsBackToIdentity)
{
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(5, 5, 5); // replaced by the identity in begin
    const int depth = stackDepth();
    Camera camera = showCamera();
    camera.begin();
    EXPECT_EQ(stackDepth(), depth + 2);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // The eye 75 units out on -z looking at the origin: the origin is 75
    // units in front of the viewer.
    const auto m = matrix(GL_MODELVIEW_MATRIX);
    EXPECT_NEAR(m[12], 0, 1e-5);
    EXPECT_NEAR(m[13], 0, 1e-5);
    EXPECT_NEAR(m[14], -75, 1e-4);
    EXPECT_NEAR(m[0], -1, 1e-6); // looking down +z: x is mirrored, up stays up
    EXPECT_NEAR(m[5], 1, 1e-6);
    camera.end();
    EXPECT_EQ(stackDepth(), depth);
    const auto after = matrix(GL_MODELVIEW_MATRIX);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    // The projection stays as begin set it.
    EXPECT_NE(matrix(GL_PROJECTION_MATRIX)[11], 0);
}

TEST_F(CameraGl, DepthTestAndFogAreSwitchedOnlyWhenOn)
{
    // Off: neither is touched, whatever the caller had.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
    Camera plain = showCamera();
    plain.begin();
    plain.end();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    plain.begin();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    plain.end();

    // On: enabled between begin and end, disabled after.
    Camera camera = showCamera();
    camera.enableDepthTest();
    camera.setFog(1, 2, 0.5f, 0.5f, 0.5f, 0.5f);
    camera.setFog(0, 15, 0.25f, 0.5f, 0.75f, 1); // the second values count
    camera.begin();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat value;
    glGetFloatv(GL_FOG_START, &value);
    EXPECT_EQ(value, 0);
    glGetFloatv(GL_FOG_END, &value);
    EXPECT_EQ(value, 15);
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);
    GLfloat colour[4];
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[2], 0.75f);
    camera.end();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_FOG));

    camera.disableDepthTest();
    glEnable(GL_DEPTH_TEST);
    camera.begin();
    camera.end();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(CameraGl, FogDimsDistantGeometryToTheFogColour)
{
    // A white quad 10 units out with fog from 0 to 15 towards black: about a third lit.
    Camera camera;
    camera.setViewport(kSize, kSize);
    camera.setFov(90);
    camera.setFar(100);
    camera.setLookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
    camera.setFog(0, 15, 0, 0, 0, 0);
    camera.begin();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-20, -20, -10);
    glVertex3f(20, -20, -10);
    glVertex3f(20, 20, -10);
    glVertex3f(-20, 20, -10);
    glEnd();
    camera.end();
    EXPECT_NEAR(pixel(32, 32)[0], 255 * 5 / 15, 4);
}

} // namespace
