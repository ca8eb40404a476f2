#include "tools/capture/video_pipe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

// Single quotes for the shell, with any quote inside closed, escaped and reopened.
std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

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
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool VideoPipe::open(const std::string& path, int width, int height, int fps, const std::string& musicPath,
                     uint32_t musicOffsetMs, uint64_t durationMs)
{
    std::ostringstream command;
    command << "ffmpeg -hide_banner -loglevel error -nostdin -y"
            << " -f rawvideo -pix_fmt rgb24 -video_size " << width << 'x' << height << " -framerate " << fps
            << " -i -";
    const bool withMusic = !musicPath.empty() && ::access(musicPath.c_str(), R_OK) == 0;
    if (withMusic)
        command << " -ss " << seconds(musicOffsetMs) << " -t " << seconds(durationMs) << " -i "
                << shellQuoted(musicPath) << " -map 0:v:0 -map 1:a:0 -c:a aac -b:a 192k";
    command << " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -movflags +faststart "
            << shellQuoted(path);
    pipe_ = ::popen(command.str().c_str(), "w");
    return pipe_ != nullptr;
}

bool VideoPipe::write(const uint8_t* rgb, size_t size)
{
    return pipe_ && std::fwrite(rgb, 1, size, pipe_) == size;
}

bool VideoPipe::close()
{
    if (!pipe_)
        return false;
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

VideoPipe::~VideoPipe()
{
    if (pipe_)
        ::pclose(pipe_);
}
