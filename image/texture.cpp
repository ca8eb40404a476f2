#include "image/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

Texture::Texture()
{
    glGenTextures(1, &name);
}

void Texture::bind()
{
    glBindTexture(GL_TEXTURE_2D, name);
}

void Texture::unbind()
{
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Viewport and projection from the window's size. The aspect is the integer
// quotient on purpose: 1 for every mode at least as wide as high and less than
// twice as wide, so the square at one unit in front of the eye fills the
// window exactly in both directions. A window higher than wide would give 0,
// which is no projection at all: it gets 1.
void Texture::setUpScreenSpace(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int aspect = height > 0 ? width / height : 0;
    if (aspect <= 0)
        aspect = 1;
    const float zNear = 0.1f; // single precision, widened as it is
    gluPerspective(90.0, static_cast<double>(aspect), static_cast<double>(zNear), 10.0);
}

// The 2 x 2 square in the current model-view; texture row 0 at the top.
void Texture::drawSquare(float depth)
{
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0);
    glVertex3f(1, 1, depth);
    glTexCoord2f(0, 0);
    glVertex3f(-1, 1, depth);
    glTexCoord2f(0, 1);
    glVertex3f(-1, -1, depth);
    glTexCoord2f(1, 1);
    glVertex3f(1, -1, depth);
    glEnd();
}

void Texture::drawScreenQuad(int width, int height, float depth)
{
    bind();
    setUpScreenSpace(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    drawSquare(depth);
    glPopMatrix();
    unbind();
}

void Texture::drawQuadAt(float x, float y, float z, int width, int height)
{
    bind();
    setUpScreenSpace(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(x, y, z);
    drawSquare(0);
    glPopMatrix();
    unbind();
}

void Texture::drawOverlay(int width, int height, float depth, float alpha)
{
    glColor4f(1, 1, 1, alpha);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    drawScreenQuad(width, height, depth);
    glDisable(GL_BLEND);
}
