#pragma once
// What the browser port's parts share: the page's settings and the ways the
// program's one thread gives the browser its turn. Only platform/web sees this.
//
// The show runs on the page's main thread. Every wait (a present, a message
// box, the setup dialog, an empty event queue) suspends the program with
// ASYNCIFY and resumes it from the browser's event loop, so the driver's loop
// stays a plain loop. Page events (keys, dialog clicks) are queued by the
// page script (web/page.js) and taken from here; nothing calls into the
// program while it is suspended.

#include <cstdint>

namespace platform::web {

// Suspends until the browser has shown a frame (the next animation frame).
void waitForNextFrame();
// Suspends until the browser has run its pending tasks; quicker than a frame.
void waitForTasks();

// The page's fixed step in frames per show second (its "fps" parameter, as
// the capturer's --fps): the clock then moves 1000 / fps ms per frame of the
// show instead of with real time. 0 when the real clock runs.
int fixedStepFps();

// The clock's part in a present: tells the page the frame is complete at the
// clock's reading (on a fixed step, only the show's own frames: those that
// read the clock), and moves a fixed-step clock on (see web_misc.cpp).
void framePresented();

} // namespace platform::web
