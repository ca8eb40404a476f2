#pragma once
// The base of the show's timed scenes. The driver creates each effect, loads
// it once with its time window, asks it every frame whether it is active and,
// when it is, has it draw; it destroys the effects through this base.

#include <cstdint>

class Effect {
public:
    virtual ~Effect() = default;

    // Stores the drawing area and the time window (show time, ms). Derived
    // classes store the same values first, then load their textures and scene
    // objects with the GL context current; false stops the show.
    virtual bool load(int width, int height, uint32_t startMs, uint32_t endMs);

    // True exactly when startMs < t < endMs: both bounds are exclusive.
    virtual bool isActive(uint32_t t);

    // Draws one frame at show time t; dt is the time since the driver's
    // previous frame (not this effect's), flash is true on the frame after a
    // white flash.
    virtual void render(uint32_t t, uint32_t dt, bool flash) = 0;

protected:
    // Valid once load has run.
    int width = 0;        // pixels
    int height = 0;       // pixels
    uint32_t startMs = 0; // show time
    uint32_t endMs = 0;   // show time
};
