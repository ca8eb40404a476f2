#pragma once
// The show's process-wide state, in one object: what the setup dialog chose,
// the flash, and the viewer's request to quit. The driver owns the timeline;
// the window procedure sets quitRequested; the music's Zxx sink writes
// flashFlag from the audio thread, so that one field is atomic.

#include <atomic>
#include <cstdint>

#include "shell/run_settings.h"

struct DriverState {
    RunSettings runSettings;            // filled by the setup dialog, read-only afterwards
    std::atomic<bool> flashFlag{false}; // true for the renders of the frame after a white flash (or a Z00)
    uint32_t flashCounter = 0;          // frames since the last flash; counts only after kFlashStartMs
    bool quitRequested = false;         // Escape or a close request; the main loop ends on it

    // Back to the state a process starts with: default settings, no flash, no quit.
    void reset();
    // The flash as a process starts with it: flag down, counter 0. The start-up
    // does this, so a second run in one process (the capturer's) starts alike.
    void resetFlash();
};

static_assert(std::atomic<bool>::is_always_lock_free, "the audio thread writes flashFlag without a lock");

// The one state of this process.
DriverState& driverState();
