/*
 * Feeds raw frames to a spawned ffmpeg process to make an MP4. open builds ffmpeg's argument list,
 * adds the music input only when that file is readable, and starts ffmpeg with a pipe on its
 * standard input. write sends each frame down that pipe. close shuts the pipe so that ffmpeg sees
 * the end of input, then waits for it and reports whether it exited with status 0. Until close,
 * pipe_ and pid_ describe the running process.
 */
#include "tools/capture/video_pipe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Formats milliseconds as seconds with three decimals for ffmpeg's time options, so 1234 gives
// "1.234" and 5 gives "0.005".
std::string seconds(uint64_t ms)
{
    std::ostringstream out;
    out << ms / 1000 << '.';
    const uint64_t rest = ms % 1000;
    out << char('0' + rest / 100) << char('0' + rest / 10 % 10) << char('0' + rest % 10);
    return out.str();
}

} // namespace

bool programOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::istringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry, as in "/usr/bin::/bin", stands for the current directory.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool VideoPipe::open(const std::string& path, int width, int height, int fps, const std::string& musicPath,
                     uint32_t musicOffsetMs, uint64_t durationMs)
{
    // A pipe that is already open is never replaced.
    if (pipe_)
        return false;
    // ffmpeg gets its arguments as they are: no shell reads the paths.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-video_size", std::to_string(width) + 'x' + std::to_string(height),
                                     "-framerate", std::to_string(fps), "-i", "-"};
    // A music file that is missing or unreadable gives a silent video instead of a failure.
    const bool withMusic = !musicPath.empty() && ::access(musicPath.c_str(), R_OK) == 0;
    if (withMusic)
        args.insert(args.end(), {"-ss", seconds(musicOffsetMs), "-t", seconds(durationMs), "-i", musicPath,
                                 "-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-b:a", "192k"});
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart", path});
    // argv points into args' strings, so args must outlive the spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The frames go down a pipe into ffmpeg's standard input; its output and
    // messages go where this program's go.
    int fds[2];
    // O_CLOEXEC keeps ffmpeg from inheriting the write end. If ffmpeg held it, it would never see
    // the end of input.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ::posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // This program ignores SIGPIPE; ffmpeg starts with it as usual.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so SIGPIPE is reset to default for ffmpeg
    // alone.
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The dup2 copy on fd 0 does not carry O_CLOEXEC, so ffmpeg keeps its read end.
    const int error = ::posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), ::environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    // The parent's read end is already closed, so once ffmpeg exits, writes fail instead of
    // blocking.
    if (error != 0) {
        ::close(fds[1]);
        return false;
    }
    pipe_ = ::fdopen(fds[1], "w");
    if (!pipe_) {
        ::close(fds[1]);
        // Closing the write end gives ffmpeg end of input, and reap waits for it so that no zombie
        // remains.
        reap(pid);
        return false;
    }
    pid_ = pid;
    return true;
}

bool VideoPipe::write(const uint8_t* rgb, size_t size)
{
    return pipe_ && std::fwrite(rgb, 1, size, pipe_) == size;
}

bool VideoPipe::close()
{
    if (!pipe_)
        return false;
    const bool flushed = std::fclose(pipe_) == 0; // ffmpeg sees the end of the frames
    pipe_ = nullptr;
    const int status = reap(pid_);
    pid_ = -1;
    // Success needs the flush, a normal exit and status 0. A process ended by a signal counts as a
    // failure.
    return flushed && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int VideoPipe::reap(pid_t pid)
{
    int status = 0;
    // waitpid is retried when a signal interrupts it. Any other error gives -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

VideoPipe::~VideoPipe()
{
    if (pipe_)
        close();
}
