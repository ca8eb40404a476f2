#pragma once
// Start and end of the platform as a whole.

namespace platform {

// Leaves fullscreen and closes the system's video, sound and timers. The
// program calls it on every way out, also on failure paths that skip the
// show's own teardown; it is registered with atexit too, and safe to call twice.
void shutdown();

} // namespace platform
