#pragma once
// The show's one window and its GL context: created once by the driver, then
// presented once per frame (each present also handles at most one window
// message), and taken down at the end.

#include "platform/window.h"

// Opens the window (fullscreen in the given mode, or windowed with a client
// area of width x height) with a current GL context. False when the class
// cannot be registered (with a message), the mode cannot be switched to, or no
// window with a GL context results.
bool createDisplayWindow(int width, int height, int refreshRate, int bitsPerPixel, bool fullscreen);

// Creates the GL context for the window being created and makes it current;
// nullptr when the pixel format cannot be had or the context cannot be made current.
platform::GlContext createGlContext();

// Shows the frame, then handles at most one waiting window message. Does
// nothing before the window exists.
void presentFrame();

// Back to the desktop mode (also when windowed), then the window and its class go.
void destroyDisplayWindow();

long windowProcedure(platform::WindowHandle window, const platform::Message& message);
