#pragma once
// The show without a screen: the driver's start-up and frames on an offscreen
// GL context, with show time advancing on a fixed step instead of the tick
// count. Every frame from 0 is rendered (the scenes keep per-frame
// state: class-wide values, positions, copy counts), so the same data and the
// same GL driver give the same frames on every run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/demo_driver.h"

struct CaptureSettings {
    int fps = 60;         // frames per show second; frame k is at t = k * 1000 / fps ms (rounded down)
    int width = 640;      // pixels
    int height = 480;     // pixels
    uint32_t toMs = ~0u;  // no frame at or after this show time; default: as the show, which ends
                          // after the first frame at or past kShowLengthMs
};

struct CapturedFrame {
    uint32_t index;  // frames since show time 0
    uint32_t t;      // show time, ms
    uint32_t dt;     // ms since the previous frame (the first frame's dt is its t)
    double renderMs; // wall time of the frame's renders, the flash and glFinish
};

// Show time of frame k at the given rate.
uint32_t captureFrameTime(uint64_t index, int fps);

// Number of frames the capture renders (from frame 0) under these settings.
uint64_t captureFrameCount(const CaptureSettings& settings);

class ShowCapture {
public:
    // Opens the offscreen context and runs the show's start-up (startShow) on
    // it with the effects the factory creates. False with a one-line reason in
    // error() (no GL context, missing extensions, an effect's load failed).
    bool open(const CaptureSettings& settings, EffectFactory createEffects);

    // Renders every frame in order, calling onFrame after each one; onFrame
    // may read the frame back (readFrame) and returns false to stop early.
    void run(const std::function<bool(const CapturedFrame&)>& onFrame);

    // The frame just rendered as RGB bytes, rows top first.
    std::vector<uint8_t> readFrame() const;

    // Wall time (ms) of one full-screen textured quad, drawn as the scenes
    // draw their backgrounds and finished, for comparing frame times with.
    double timeReferenceQuad();

    // Destroys the effects and the loading picture, then the context.
    void close();
    ~ShowCapture() { close(); }

    const std::string& error() const { return error_; }

private:
    CaptureSettings settings_;
    struct Resources;
    Resources* resources_ = nullptr;
    std::string error_;
};
