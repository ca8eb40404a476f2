#pragma once
// Frames into an MP4 through the ffmpeg program: raw RGB frames go down a pipe,
// ffmpeg encodes them (H.264, yuv420p) and muxes the music from the matching offset.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

// True when an executable of that name is on PATH.
bool programOnPath(const char* name);

class VideoPipe {
public:
    // Starts ffmpeg writing path. musicPath may be empty or missing (a silent
    // video); otherwise the audio starts at musicOffsetMs and lasts durationMs.
    bool open(const std::string& path, int width, int height, int fps, const std::string& musicPath,
              uint32_t musicOffsetMs, uint64_t durationMs);
    // One frame, RGB, rows top first. False once ffmpeg has stopped taking frames.
    bool write(const uint8_t* rgb, size_t size);
    // Waits for ffmpeg; true when it finished without error.
    bool close();
    ~VideoPipe();

private:
    // Waits for the process; its wait status, or -1.
    static int reap(pid_t pid);

    std::FILE* pipe_ = nullptr; // ffmpeg's standard input
    pid_t pid_ = -1;
};
