// capture: the show rendered without a screen, on a fixed step of show time,
// to numbered PNG frames, to an MP4 with its music, or to a table of frame
// times per scene.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/effect_list.h"
#include "platform/platform.h"
#include "tools/capture/bench_table.h"
#include "tools/capture/png_file.h"
#include "tools/capture/show_capture.h"
#include "tools/capture/video_music.h"
#include "tools/capture/video_pipe.h"
#include "tools/common/tool_verbs.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: capture [--fps N] [--from MS] [--to MS] [--size WxH] [--data DIR] (--png DIR | --mp4 FILE | --bench)\n";

constexpr const char* kHelp =
    "Renders the show without a screen: every frame from show time 0 on a fixed step of 1000/N ms,\n"
    "with the show's own scenes, loading steps and white flashes.\n"
    "\n"
    "  --fps N       frames per show second (default 60)\n"
    "  --from MS     first show time written (earlier frames are rendered, not written; default 0)\n"
    "  --to MS       no frame at or after this show time (default: the end of the show)\n"
    "  --size WxH    frame size in pixels (default 640x480)\n"
    "  --data DIR    folder holding megadata.rar and musik.mp3 (default: the current folder when it\n"
    "                holds megadata.rar, else the build's run folder beside this program)\n"
    "  --png DIR     one PNG per frame: DIR/frame_NNNNNN_TTTTTTms.png\n"
    "  --mp4 FILE    an H.264 video with the music from the matching offset (needs ffmpeg)\n"
    "  --bench       frame times per scene beside those of one full-screen textured quad\n";

// Reports a bad argument through the shared helper under the tool name capture and returns the
// exit status it gives.
int usageError(const char* what) { return ::usageError("capture", what, kUsage); }

// Accepts only a plain decimal that fills the whole text and fits in 32 bits: "40" gives 40, ""
// and "40ms" fail the end check, and "4294967296" fails the range. A leading '-' fails outright,
// so "-0" is not taken as 0.
bool parseNumber(const char* text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || value > 0xFFFFFFFFull || text[0] == '-')
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// fromMs starts at 0; settings keeps the defaults of CaptureSettings until an option overrides
// them.
struct Options {
    CaptureSettings settings;
    uint32_t fromMs = 0;
    std::string dataDir;
    std::string pngDir;
    std::string mp4Path;
    bool bench = false;
};

// 0: parsed; otherwise the exit status (--help: 0 after printing).
int parseOptions(int argc, char** argv, Options& options, bool& help)
{
    help = false;
    int outputs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it; returns false when
        // the option is the last argument.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        uint32_t number = 0;
        if (arg == "--help" || arg == "-h") {
            help = true;
            // Returns at once, so arguments after --help are not checked, and the caller prints
            // the help.
            return 0;
        } else if (arg == "--fps") {
            if (!value(v) || !parseNumber(v, number) || number < 1 || number > 1000)
                return usageError("--fps takes a whole number from 1 to 1000");
            options.settings.fps = static_cast<int>(number);
        } else if (arg == "--from") {
            if (!value(v) || !parseNumber(v, options.fromMs))
                return usageError("--from takes a show time in ms");
        } else if (arg == "--to") {
            if (!value(v) || !parseNumber(v, options.settings.toMs))
                return usageError("--to takes a show time in ms");
        } else if (arg == "--size") {
            int w = 0, h = 0;
            char rest = 0;
            // %c catches anything after the height, so "640x480" gives 2 and passes, while
            // "640x480p" gives 3 and fails.
            if (!value(v) || std::sscanf(v, "%dx%d%c", &w, &h, &rest) != 2 || w < 8 || h < 8 || w > 8192 || h > 8192)
                return usageError("--size takes WIDTHxHEIGHT, each from 8 to 8192");
            options.settings.width = w;
            options.settings.height = h;
        } else if (arg == "--data") {
            if (!value(v))
                return usageError("--data takes a folder");
            options.dataDir = v;
        } else if (arg == "--png") {
            if (!value(v))
                return usageError("--png takes a folder");
            options.pngDir = v;
            // Each output option counts once per appearance, so giving --png twice also fails the
            // exactly-one check.
            ++outputs;
        } else if (arg == "--mp4") {
            if (!value(v))
                return usageError("--mp4 takes a file name");
            options.mp4Path = v;
            ++outputs;
        } else if (arg == "--bench") {
            options.bench = true;
            ++outputs;
        } else {
            return usageError(("unknown argument " + arg).c_str());
        }
    }
    if (outputs != 1)
        return usageError("give exactly one of --png, --mp4 and --bench");
    // Checked after all options are read, so --to may come before --from; equal values fail
    // because --to excludes its own time.
    if (options.fromMs >= options.settings.toMs)
        return usageError("--from must come before --to");
    return 0;
}

// The folder the show plays from: given, or the current one when it holds the
// archive, or the build's run folder beside this program.
std::string findDataDir(const std::string& given, const char* argv0)
{
    std::error_code error;
    // A given folder is returned as it is; main checks it for the archive.
    if (!given.empty())
        return given;
    if (fs::is_regular_file("megadata.rar", error))
        return ".";
    // The run folder sits beside the program's own folder: for /opt/show/bin/capture it is
    // /opt/show/run. If /proc cannot be read, argv[0] made absolute is used as the program path.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        self = fs::absolute(argv0, error);
    const fs::path run = self.parent_path().parent_path() / "run";
    if (fs::is_regular_file(run / "megadata.rar", error))
        return run.string();
    // Returns an empty string when neither place holds the archive.
    return "";
}

// Progress on stderr: a bar redrawn in place on a terminal, a plain line every
// tenth of the work otherwise.
class Progress {
public:
    explicit Progress(uint64_t total) : total_(total), start_(std::chrono::steady_clock::now()), tty_(::isatty(2)) {}

    void update(uint64_t done)
    {
        const double elapsed = seconds();
        // With no work at all, the tenth is 10 and the bar shows full.
        const int tenth = total_ ? static_cast<int>(done * 10 / total_) : 10;
        if (tty_) {
            // On a terminal the line is redrawn at most ten times a second, plus once for the
            // final frame; elsewhere a line is printed only when done crosses into a new tenth.
            if (elapsed - lastDraw_ < 0.1 && done != total_)
                return;
            lastDraw_ = elapsed;
        } else if (tenth == lastTenth_) {
            return;
        }
        lastTenth_ = tenth;
        // Example: 300 of 1200 frames after 10 s is 30 fps, and 900 / 30 = 30 s left, shown as
        // 0:30.
        const double rate = elapsed > 0 ? done / elapsed : 0;
        const double left = rate > 0 ? (total_ - done) / rate : 0;
        constexpr int kBar = 30;
        const int filled = total_ ? static_cast<int>(done * kBar / total_) : kBar;
        // The bar prints as many characters of the 30-mark string as are filled, then pads with
        // spaces to kBar; a leading carriage return lets the terminal form overwrite the previous
        // line.
        std::fprintf(stderr, "%s[%.*s%*s] %llu/%llu frames  %.1f fps  %d:%02d left%s", tty_ ? "\r" : "", filled,
                     "##############################", kBar - filled, "", static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total_), rate, static_cast<int>(left) / 60,
                     static_cast<int>(left) % 60, tty_ ? "" : "\n");
    }
    void finish()
    {
        if (tty_)
            std::fputc('\n', stderr);
    }
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    uint64_t total_;
    std::chrono::steady_clock::time_point start_;
    bool tty_;
    double lastDraw_ = -1;
    int lastTenth_ = -1;
};

struct Timing {
    double median = 0;
    double worst = 0;
};

// Sorts its own copy. The median is the upper middle for even counts, so {1, 2, 3, 4} gives 3, and
// an empty list gives zeros.
Timing summarise(std::vector<double> times)
{
    Timing out;
    if (times.empty())
        return out;
    std::sort(times.begin(), times.end());
    out.median = times[times.size() / 2];
    out.worst = times.back();
    return out;
}

struct BenchRow {
    std::string name;
    EffectWindow window;
    std::vector<double> frameMs;
};

void printBench(ShowCapture& capture, std::vector<BenchRow>& rows, const Options& options)
{
    const CaptureSettings& s = options.settings;
    std::printf("capture --bench at %dx%d, %d fps; frame time = the frame's renders, the flash and glFinish\n",
                s.width, s.height, s.fps);
    std::printf("%-18s %-13s %7s %10s %9s %7s | %10s %9s %7s | %6s\n", "scene", "window ms", "frames", "median ms",
                "worst ms", "fps", "quad med", "worst", "fps", "ratio");
    for (BenchRow& row : rows) {
        // Rows whose window caught no written frame are left out of the table.
        if (row.frameMs.empty())
            continue;
        // The reference: as many quads as the scene had frames (at most 300),
        // after the run, so the show's own frames are not disturbed.
        std::vector<double> quadMs;
        // Quads are timed only after the run, one per scene frame up to 300, so 1200 scene frames
        // get 300 quads.
        const size_t quads = std::min<size_t>(row.frameMs.size(), 300);
        for (size_t i = 0; i < quads; ++i)
            quadMs.push_back(capture.timeReferenceQuad());
        const Timing scene = summarise(row.frameMs);
        const Timing quad = summarise(quadMs);
        const std::string window = std::to_string(row.window.startMs) + "-" + std::to_string(row.window.endMs);
        std::printf("%-18s %-13s %7zu %10.2f %9.2f %7s | %10.2f %9.2f %7s | %6s\n", row.name.c_str(), window.c_str(),
                    row.frameMs.size(), scene.median, scene.worst, benchFps(scene.median).c_str(), quad.median,
                    quad.worst, benchFps(quad.median).c_str(), benchRatio(scene.median, quad.median).c_str());
    }
}

bool writePngFrame(const std::string& dir, const CapturedFrame& frame, const std::vector<uint8_t>& rgb,
                   const CaptureSettings& s)
{
    char name[64];
    // Index and time are zero-padded to six digits: frame 42 at 700 ms is
    // frame_000042_000700ms.png inside dir.
    std::snprintf(name, sizeof name, "/frame_%06u_%06ums.png", frame.index, frame.t);
    return writePng(dir + name, rgb.data(), s.width, s.height);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN); // a video encoder that stops is seen as a failed write
    // Registered before parsing, so platform::shutdown runs on every exit, including the early
    // error returns.
    std::atexit(platform::shutdown);
    Options options;
    bool help = false;
    if (const int status = parseOptions(argc, argv, options, help))
        return status;
    if (help) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    if (!options.mp4Path.empty() && !programOnPath("ffmpeg")) {
        std::fprintf(stderr, "capture: --mp4 needs the ffmpeg program, which is not installed (Debian package ffmpeg)\n");
        return 1;
    }
    // Output paths are taken relative to where capture was started.
    std::error_code error;
    if (!options.pngDir.empty()) {
        fs::create_directories(options.pngDir, error);
        if (!fs::is_directory(options.pngDir, error)) {
            std::fprintf(stderr, "capture: cannot make the folder %s\n", options.pngDir.c_str());
            return 1;
        }
        // Made absolute here because main moves into the data folder below; a relative path would
        // otherwise resolve inside it.
        options.pngDir = fs::absolute(options.pngDir).string();
    }
    if (!options.mp4Path.empty())
        options.mp4Path = fs::absolute(options.mp4Path).string();
    const std::string dataDir = findDataDir(options.dataDir, argv[0]);
    if (dataDir.empty() || !fs::is_regular_file(fs::path(dataDir) / "megadata.rar", error)) {
        std::fprintf(stderr, "capture: no megadata.rar in %s: run it from the show's data folder or give --data DIR\n",
                     dataDir.empty() ? "the current folder or the build's run folder" : dataDir.c_str());
        return 1;
    }
    // From here on, relative names such as musik.mp3 below resolve inside the data folder.
    fs::current_path(dataDir, error);
    if (error) {
        std::fprintf(stderr, "capture: cannot enter %s: %s\n", dataDir.c_str(), error.message().c_str());
        return 1;
    }

    CaptureSettings& s = options.settings;
    ShowCapture capture;
    if (!capture.open(s, createShowEffects)) {
        std::fprintf(stderr, "capture: %s\n", capture.error().c_str());
        return 1;
    }
    const uint64_t total = captureFrameCount(s);
    uint64_t firstWritten = total;
    // Every frame from 0 is still rendered. This loop finds the first frame whose time reaches
    // fromMs, or gives total when none does.
    for (uint64_t k = 0; k < total; ++k)
        if (captureFrameTime(k, s.fps) >= options.fromMs) {
            firstWritten = k;
            break;
        }
    const uint64_t toWrite = total - firstWritten;
    // Zero when --from falls after the last frame's time.
    if (toWrite == 0) {
        std::fprintf(stderr, "capture: no frame of the show falls between %u and %u ms\n", options.fromMs, s.toMs);
        return 1;
    }

    // Music that is missing or is not music gives a video without sound, said
    // once here, before any frame is rendered.
    std::string music = "musik.mp3", problem;
    if (!options.mp4Path.empty() && !musicPlayable(music, problem)) {
        std::fprintf(stderr, "capture: %s %s: the video has no sound\n", music.c_str(), problem.c_str());
        music.clear();
    }
    VideoPipe video;
    if (!options.mp4Path.empty() &&
        !video.open(options.mp4Path, s.width, s.height, s.fps, music, captureFrameTime(firstWritten, s.fps),
                    toWrite * 1000 / static_cast<uint64_t>(s.fps))) {
        std::fprintf(stderr, "capture: cannot start ffmpeg\n");
        return 1;
    }

    std::vector<BenchRow> rows;
    if (options.bench) {
        for (const EffectRow& row : showEffectRows())
            rows.push_back({row.name, row.window, {}});
        // An extra row beside the show's scenes, with its own window running to the show's end.
        rows.push_back({"(nothing draws)", {61000, kShowLengthMs}, {}});
    }

    Progress progress(total);
    uint64_t written = 0;
    bool failed = false;
    capture.run([&](const CapturedFrame& frame) {
        // Frames before firstWritten are rendered but neither timed nor written.
        if (frame.index >= firstWritten) {
            if (options.bench) {
                for (BenchRow& row : rows)
                    if (row.window.startMs < frame.t && frame.t < row.window.endMs)
                        row.frameMs.push_back(frame.renderMs);
            } else {
                const std::vector<uint8_t> rgb = capture.readFrame();
                // Without a PNG folder, the only other non-bench output is the MP4, so the frame
                // goes to ffmpeg.
                const bool ok = options.pngDir.empty() ? video.write(rgb.data(), rgb.size())
                                                       : writePngFrame(options.pngDir, frame, rgb, s);
                if (!ok) {
                    std::fprintf(stderr, "\ncapture: writing frame %u failed%s\n", frame.index,
                                 options.pngDir.empty() ? " (ffmpeg stopped)" : "");
                    failed = true;
                    // Sets failed so main exits with 1 after the run, and returns false to the run
                    // loop.
                    return false;
                }
            }
            ++written;
        }
        // Progress counts every rendered frame, written or not, against total.
        progress.update(frame.index + 1);
        return true;
    });
    progress.finish();
    // The pipe is closed even after a failed write, but a second message is printed only when no
    // failure has been reported yet.
    if (!options.mp4Path.empty() && !video.close() && !failed) {
        std::fprintf(stderr, "capture: ffmpeg failed on %s\n", options.mp4Path.c_str());
        failed = true;
    }
    if (failed)
        return 1;
    if (options.bench)
        printBench(capture, rows, options);
    const double elapsed = progress.seconds();
    const char* target = options.bench ? "frame times" : options.pngDir.empty() ? options.mp4Path.c_str() : options.pngDir.c_str();
    std::fprintf(stderr, "capture: %llu frames rendered, %llu written (show time %u to %u ms) at %dx%d in %.1f s (%.1f fps) -> %s\n",
                 static_cast<unsigned long long>(total), static_cast<unsigned long long>(written),
                 captureFrameTime(firstWritten, s.fps), captureFrameTime(total - 1, s.fps), s.width, s.height, elapsed,
                 elapsed > 0 ? total / elapsed : 0.0, target);
    return 0;
}
