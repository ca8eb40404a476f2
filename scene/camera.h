#pragma once
// The per-scene viewing setup: viewport, perspective projection (near plane
// 0.1), optional linear fog, optional depth testing and the look-at view.
// Built once when an effect loads; begin and end bracket the 3D drawing of a
// frame. Effects that move the viewpoint call setLookAt before begin.

#include "scene/vector3.h"

class Camera {
public:
    void setLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                   float upY, float upZ);
    void setLookAt(const Vector3& eye, const Vector3& centre, const Vector3& up);
    void setViewport(float width, float height); // pixels
    void setFov(float degrees);                   // vertical
    void setFar(float distance);
    // Stores the fog values and switches fog on; there is no way to switch it off.
    void setFog(float start, float end, float red, float green, float blue, float alpha);
    void enableDepthTest();
    void disableDepthTest();

    // Viewport (0, 0, width, height) truncated to integers; projection =
    // perspective(fov, width / height, 0.1, far); modelview = identity; depth
    // test and fog enabled when on (untouched when off); then push, look-at,
    // push: the modelview stack is two entries deeper until end.
    void begin();
    // Two pops; fog and depth test disabled when on (untouched when off). The
    // projection and viewport stay as begin set them.
    void end();

    Vector3 eye;
    Vector3 centre;
    Vector3 up;
    float width = 0;       // pixels
    float height = 0;      // pixels
    float fieldOfView = 0; // vertical, degrees
    float farPlane = 0;    // distance of the far clipping plane
    bool fogOn = false;
    bool depthTestOn = false;
    float fogStart = 0;
    float fogEnd = 0;
    float fogColor[4] = {}; // red, green, blue, alpha
};
