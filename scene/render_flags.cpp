/*
 * Builds and fills RenderFlags records: create starts from a record with every switch off, turns
 * on each listed switch through enable, then stores both texture pointers without taking
 * ownership; the setters copy values straight into the public fields.
 */
#include "scene/render_flags.h"

std::unique_ptr<RenderFlags> RenderFlags::create(std::initializer_list<Switch> on, Texture* texture,
                                                 Texture* envTexture)
{
    auto flags = std::make_unique<RenderFlags>();
    for (Switch index : on)
        flags->enable(index);
    flags->setTexture(texture);
    flags->setEnvTexture(envTexture);
    return flags;
}

void RenderFlags::enable(unsigned index)
{
    // An index of 12 or more is ignored, so no write goes past the switches array.
    if (index < kSwitchCount)
        switches[index] = true;
}

void RenderFlags::setColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void RenderFlags::setLineColor(float r, float g, float b, float a)
{
    lineColor[0] = r;
    lineColor[1] = g;
    lineColor[2] = b;
    lineColor[3] = a;
}

void RenderFlags::setBillboardSize(float size) { billboardSize = size; }
void RenderFlags::setTexture(Texture* t) { texture = t; }
void RenderFlags::setEnvTexture(Texture* t) { envTexture = t; }
