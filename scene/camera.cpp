/*
 * Turns the values recorded by the setters into GL viewing state for one frame: the setters only
 * store numbers and flags, and nothing reaches GL until begin applies them. A frame's 3D drawing
 * goes between begin and end, which must be called as a pair because begin leaves the modelview
 * stack two entries deeper and end pops exactly two.
 */
#include "scene/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {
// Distance of the near clipping plane, fixed for every camera.
constexpr double kNearPlane = 0.1;
}

void Camera::setLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                       float upY, float upZ)
{
    eye.set(eyeX, eyeY, eyeZ);
    centre.set(centreX, centreY, centreZ);
    up.set(upX, upY, upZ);
}

void Camera::setLookAt(const Vector3& newEye, const Vector3& newCentre, const Vector3& newUp)
{
    eye = newEye;
    centre = newCentre;
    up = newUp;
}

void Camera::setViewport(float newWidth, float newHeight)
{
    width = newWidth;
    height = newHeight;
}

void Camera::setFov(float degrees) { fieldOfView = degrees; }
void Camera::setFar(float distance) { farPlane = distance; }

void Camera::setFog(float start, float end, float red, float green, float blue, float alpha)
{
    fogStart = start;
    fogEnd = end;
    fogColor[0] = red;
    fogColor[1] = green;
    fogColor[2] = blue;
    fogColor[3] = alpha;
    fogOn = true;
}

void Camera::enableDepthTest() { depthTestOn = true; }
void Camera::disableDepthTest() { depthTestOn = false; }

void Camera::begin()
{
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Aspect ratio from the stored float sizes, for example 1024 / 768 = 1.333.
    const float aspect = width / height;
    gluPerspective(fieldOfView, aspect, kNearPlane, farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (depthTestOn)
        glEnable(GL_DEPTH_TEST);
    if (fogOn) {
        glFogf(GL_FOG_START, fogStart);
        glFogf(GL_FOG_END, fogEnd);
        glFogf(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, fogColor);
        glEnable(GL_FOG);
    }
    // The first push keeps the identity so end's second pop returns to it; the second push keeps
    // the look-at view for end's first pop to restore after scene transforms.
    glPushMatrix();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    glPushMatrix();
}

void Camera::end()
{
    glPopMatrix();
    glPopMatrix();
    if (fogOn)
        glDisable(GL_FOG);
    if (depthTestOn)
        glDisable(GL_DEPTH_TEST);
}
