#pragma once
// The driver: setup dialog, window, loading screen, the timed main loop over
// the effects, and teardown. One pass per run.

#include <atomic>
#include <cstdint>
#include <vector>

#include "shell/effect.h"

// Raised by the white flash (and by the music's sync commands, from the audio
// thread) for the renders of the next frame.
extern std::atomic<bool> flashFlag;

// Frames since the last flash; counts only after kFlashStartMs.
extern uint32_t flashCounter;

constexpr uint32_t kShowLengthMs = 172000;
constexpr uint32_t kFlashStartMs = 18000; // no flash up to and including this time
constexpr uint32_t kFlashPeriodFrames = 7;

struct EffectWindow {
    uint32_t startMs;
    uint32_t endMs;
};

// The time window of the i-th effect created, show time in ms.
constexpr EffectWindow effectWindows[8] = {
    {0, 17000},     // spiral
    {17000, 25000}, // box-sphere
    {23000, 32000}, // hair vortex
    {30000, 39000}, // twist
    {38000, 46000}, // beam
    {44000, 53000}, // blob and fly
    {51000, 61000}, // torus
    {17000, 27000}, // hexagon, drawn over the others
};

// The effects, owned, in the order they are created, loaded and drawn.
using EffectList = std::vector<Effect*>;
// Creates the effects (only the objects: nothing is loaded yet).
using EffectFactory = EffectList (*)();

// Runs the show with the effects the factory creates; returns 0 on every path.
int runDemo(EffectFactory createEffects);
