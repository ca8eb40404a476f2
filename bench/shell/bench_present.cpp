// Presenting: how evenly the show window presents frames when the system
// cannot sync to the display (a virtual display), and what a present costs.
// Prints figures; run it on a display (xvfb-run -a build/bin/bench_present).

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "shell/display_window.h"

int main()
{
    using Clock = std::chrono::steady_clock;
    struct Size {
        int width, height, hz;
    };
    for (const Size size : {Size{640, 480, 70}, Size{1024, 768, 60}}) {
        if (!createDisplayWindow(size.width, size.height, size.hz, 32, false)) {
            std::fprintf(stderr, "bench_present: no window (is there a display?)\n");
            return 1;
        }
        constexpr int kFrames = 140;
        std::vector<double> intervals;
        auto previous = Clock::now();
        const auto start = previous;
        for (int i = 0; i < kFrames; ++i) {
            glClearColor(float(i % 2), 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            presentFrame();
            const auto now = Clock::now();
            intervals.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
        }
        const double seconds = std::chrono::duration<double>(previous - start).count();
        std::sort(intervals.begin() + 1, intervals.end());
        std::printf("present %dx%d paced to %d Hz: %.1f frames/s, median interval %.2f ms, worst %.2f ms\n",
                    size.width, size.height, size.hz, kFrames / seconds, intervals[kFrames / 2], intervals.back());
        destroyDisplayWindow();
    }
    return 0;
}
