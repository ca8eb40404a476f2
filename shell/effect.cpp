/*
 * Stores an effect's size and show-time window, and tests a time against that window with
 * exclusive bounds.
 */
#include "shell/effect.h"

bool Effect::load(int width, int height, uint32_t startMs, uint32_t endMs)
{
    this->width = width;
    this->height = height;
    this->startMs = startMs;
    this->endMs = endMs;
    return true;
}

bool Effect::isActive(uint32_t t)
{
    return startMs < t && t < endMs;
}
